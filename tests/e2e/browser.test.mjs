// The browser front, end to end: the real executable serving the built interface to Debian's
// Chromium on 127.0.0.1.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { connect } from 'node:net';
import { dirname, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TOKEN, httpRequest, launchBrowser, limite, openPage, postIpc, startServer } from './harness.mjs';
import { emitUntil } from './pagina.mjs';

const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; " +
  "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'";

const i18nDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../i18n');
const dictionary = (lingua) => JSON.parse(readFileSync(`${i18nDir}/${lingua}.json`, 'utf8'));

const directives = (policy) =>
  new Set(policy.split(';').map((d) => d.trim().replace(/\s+/g, ' ')).filter(Boolean));

describe('browser front', { timeout: limite(180_000) }, () => {
  let server;
  let browser;

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  test('prints the fixed token in its address', () => {
    assert.equal(server.token, TOKEN);
  });

  test('the page loads, shows the version and keeps the token out of the address bar', async () => {
    const direct = await httpRequest(server.port, '/shell/version', {
      headers: { Host: `127.0.0.1:${server.port}`, 'Content-Type': 'application/json', 'X-Tarvomelin-Token': TOKEN },
      body: '{}',
    });
    assert.equal(direct.status, 200, direct.text);
    assert.deepEqual(direct.json, { ok: '1.1.3' });

    const { context, page, problems } = await openPage(browser, server);
    try {
      await page.locator('[data-testid=versione]', { hasText: '1.1.3' }).waitFor();
      assert.equal(await page.title(), 'Tarvomelin');
      assert.equal(await page.locator('header h1').textContent(), 'Tarvomelin');
      assert.equal(page.url(), `${server.origin}/`, 'the token is removed from the address');
      assert.equal(await page.evaluate(() => sessionStorage.getItem('tarvomelin.token')), TOKEN);

      // A reload has no token in the address: the calls must use the one kept for the tab.
      await page.reload();
      await page.locator('[data-testid=versione]', { hasText: '1.1.3' }).waitFor();
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('serves the page and every built file with its type', async () => {
    const index = await httpRequest(server.port, '/', { method: 'GET', headers: { Host: `127.0.0.1:${server.port}` } });
    assert.equal(index.status, 200);
    assert.match(index.headers['content-type'], /^text\/html/);
    const files = [...index.text.matchAll(/(?:src|href)="\.?\/?([^"]+)"/g)].map((m) => m[1]);
    const types = { js: /javascript/, css: /^text\/css/, png: /^image\/png/ };
    assert.ok(files.some((f) => /^assets\/index-.*\.js$/.test(f)), `main script among ${files}`);
    assert.ok(files.some((f) => /^assets\/index-.*\.css$/.test(f)), `style sheet among ${files}`);
    assert.ok(files.includes('favicon.png'), `icon among ${files}`);
    for (const file of files) {
      const reply = await httpRequest(server.port, `/${file}`, { method: 'GET', headers: { Host: `127.0.0.1:${server.port}` } });
      assert.equal(reply.status, 200, file);
      assert.match(reply.headers['content-type'] ?? '', types[file.split('.').pop()], file);
    }
  });

  test('the content-security policy is sent and blocks inline scripts and eval', async () => {
    const index = await httpRequest(server.port, '/', { method: 'GET', headers: { Host: `127.0.0.1:${server.port}` } });
    const header = index.headers['content-security-policy'];
    assert.ok(header, 'the page is served with a content-security-policy header');
    assert.deepEqual(directives(header), new Set([...directives(POLICY), "frame-ancestors 'none'"]));

    const { context, page } = await openPage(browser, server);
    try {
      const meta = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
      assert.equal(meta, POLICY);
      const outcome = await page.evaluate(
        () =>
          new Promise((done) => {
            const violations = [];
            document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
            const script = document.createElement('script');
            script.textContent = 'window.__inlineRan = true;';
            document.head.appendChild(script);
            // Code from a string must run later, from the page's own task: the debugging
            // protocol that runs this function is itself exempt from the policy's eval rule.
            setTimeout('window.__evalRan = true;', 0);
            setTimeout(
              () => done({ inlineRan: window.__inlineRan === true, evalRan: window.__evalRan === true, violations }),
              300,
            );
          }),
      );
      assert.equal(outcome.inlineRan, false, 'the inline script ran');
      assert.equal(outcome.evalRan, false, 'code from a string ran');
      assert.ok(
        outcome.violations.some((d) => d.startsWith('script-src')),
        `a script-src violation is reported (got ${JSON.stringify(outcome.violations)})`,
      );
    } finally {
      await context.close();
    }
  });

  test('an unknown command is rejected with a text that names it', async () => {
    const direct = await postIpc(server, 'comando_inesistente');
    assert.equal(direct.status, 200, direct.text);
    assert.equal(typeof direct.json?.err, 'string', direct.text);
    assert.match(direct.json.err, /comando_inesistente/, 'the not-found text names the command');
  });

  test('requests without the token, for another host or from another origin are refused', async () => {
    const host = `127.0.0.1:${server.port}`;
    const cases = [
      { what: 'no token', path: '/ipc/comando_inesistente', headers: { Host: host } },
      { what: 'a wrong token', path: '/ipc/comando_inesistente', headers: { Host: host, 'X-Tarvomelin-Token': `${TOKEN}x` } },
      { what: 'an empty token', path: '/ipc/comando_inesistente', headers: { Host: host, 'X-Tarvomelin-Token': '' } },
      { what: 'a foreign Host', path: '/ipc/comando_inesistente', headers: { Host: 'example.com', 'X-Tarvomelin-Token': TOKEN } },
      {
        what: 'a Host with another port',
        path: '/ipc/comando_inesistente',
        headers: { Host: `127.0.0.1:${server.port + 1}`, 'X-Tarvomelin-Token': TOKEN },
      },
      { what: 'a shell call without token', path: '/shell/version', headers: { Host: host } },
      {
        what: 'a call from another site',
        path: '/ipc/comando_inesistente',
        headers: { Host: host, 'X-Tarvomelin-Token': TOKEN, Origin: 'http://example.com' },
      },
      {
        what: 'a call from the same address on another port',
        path: '/ipc/comando_inesistente',
        headers: { Host: host, 'X-Tarvomelin-Token': TOKEN, Origin: `http://127.0.0.1:${server.port + 1}` },
      },
      {
        what: 'a call the browser marks as cross-site',
        path: '/ipc/comando_inesistente',
        headers: { Host: host, 'X-Tarvomelin-Token': TOKEN, 'Sec-Fetch-Site': 'cross-site' },
      },
    ];
    for (const c of cases) {
      const reply = await httpRequest(server.port, c.path, {
        headers: { 'Content-Type': 'application/json', ...c.headers },
        body: '{}',
      });
      assert.equal(reply.status, 403, `${c.what}: got ${reply.status} ${reply.text}`);
      assert.equal(typeof reply.json?.err, 'string', `${c.what}: the refusal is an envelope, got ${reply.text}`);
    }
  });

  test('a request body over 512 MiB is refused at once with a clear message', async () => {
    // Only the length is announced: the server must answer before reading a byte of the body.
    const reply = await new Promise((resolveReply, reject) => {
      const socket = connect(server.port, '127.0.0.1');
      let text = '';
      socket.setTimeout(10_000, () => reject(new Error('no answer')));
      socket.on('data', (chunk) => (text += chunk));
      socket.on('end', () => resolveReply(text));
      socket.on('error', reject);
      socket.write(
        `POST /ipc/comando_inesistente HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\n` +
          `X-Tarvomelin-Token: ${TOKEN}\r\nContent-Type: application/json\r\n` +
          `Content-Length: ${512 * 1024 * 1024 + 1}\r\nConnection: close\r\n\r\n`,
      );
    });
    assert.match(reply, /^HTTP\/1\.1 413/);
    assert.match(reply, /la richiesta supera il limite di 512 MiB/);
  });

  test('events raised by the server reach the handlers in the page', async () => {
    const { context, page, problems } = await openPage(browser, server);
    try {
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await emitUntil(server, 'show-about', null, page.locator('[data-testid=about]'));
      await page.mouse.click(10, 10);
      await page.locator('[data-testid=about]').waitFor({ state: 'detached' });
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('each dictionary other than Italian is loaded only when it is first needed', async () => {
    const { context, page, problems } = await openPage(browser, server);
    try {
      const fetched = [];
      page.on('request', (r) => fetched.push(new URL(r.url()).pathname));
      await page.locator('[data-testid=versione]', { hasText: '1.1.3' }).waitFor();
      assert.deepEqual(fetched.filter((p) => /\/assets\/(en|fr|de|sl)-/.test(p)), [], 'no dictionary before it is asked for');

      for (const lingua of ['en', 'fr', 'de', 'sl', 'it']) {
        await page.selectOption('select[name=linguaInterfaccia]', lingua);
        await page.waitForFunction((l) => document.documentElement.lang === l, lingua);
        const shown = await page.textContent('[data-vista=prezzari]');
        assert.equal(shown, dictionary(lingua)['nav.prezzari'] ?? dictionary('it')['nav.prezzari'] ?? 'nav.prezzari', lingua);
        if (lingua !== 'it') {
          assert.ok(fetched.some((p) => p.startsWith(`/assets/${lingua}-`)), `${lingua} came from its own chunk`);
        }
      }
      // Asked for again, a dictionary comes from memory.
      await page.selectOption('select[name=linguaInterfaccia]', 'en');
      await page.waitForFunction(() => document.documentElement.lang === 'en');
      assert.equal(fetched.filter((p) => p.startsWith('/assets/en-')).length, 1, 'English was fetched once');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
