// Shared set-up of the browser tests: the real executable in its browser front, a fresh data
// folder for each start, and Debian's Chromium headless shell driven through playwright-core.
//
// (1) Every process started here is killed when its test ends, and at the latest when this
//     process exits, so a failing test leaves no server behind.
// (2) Each start gets its own temporary data and documents folders, removed when it stops.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { request } from 'node:http';
import { availableParallelism, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));

/** The executable under test: TARVOMELIN_BIN, else the build folder beside the sources. */
export const BIN = process.env.TARVOMELIN_BIN || resolve(here, '../../build/tarvomelin');

/** One token for the whole run of this test file, so every request can be checked against it. */
export const TOKEN = randomBytes(16).toString('hex');

// Debian's headless shell: the same engine as its Chromium without the full browser around it,
// which made the whole suite half again as slow.
export const CHROMIUM = '/usr/bin/chromium-headless-shell';
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/**
 * A walk's limit of time on this machine. The limits are set for eight cores: on fewer (a run
 * held to two by taskset) the suite still runs eight files at once, and each walk takes longer
 * in proportion, so its limit grows with it rather than cutting a slow walk off as a failed one.
 */
export function limite(ms) {
  return Math.round(ms * Math.max(1, 8 / availableParallelism()));
}

const START_TIMEOUT_MS = 20_000;
const STOP_TIMEOUT_MS = 5_000;

const running = new Set();
process.on('exit', () => {
  for (const child of running) child.kill('SIGKILL');
});

/** A fresh temporary folder; the caller removes it. */
export function tempDir(prefix) {
  return mkdtemp(join(tmpdir(), `tarvomelin-${prefix}-`));
}

export function requireBinary() {
  if (!existsSync(BIN)) {
    throw new Error(`the executable ${BIN} does not exist: build it or set TARVOMELIN_BIN`);
  }
}

/**
 * Starts `BIN --serve --port 0` and waits for the address it prints.
 * Returns { origin, port, url, token, pid, stderr(), ended(), stop() }; `url` is the address as printed,
 * with the token in the fragment; `pid` is the program's process. Throws, after killing the
 * process, when no address appears within START_TIMEOUT_MS or the process ends first.
 */
export async function startServer({ env = {} } = {}) {
  requireBinary();
  const dataDir = await tempDir('data');
  const documentsDir = await tempDir('docs');
  const child = spawn(BIN, ['--serve', '--port', '0'], {
    env: {
      ...process.env,
      TARVOMELIN_DATA_DIR: dataDir,
      TARVOMELIN_DOCUMENTS_DIR: documentsDir,
      TARVOMELIN_TOKEN: TOKEN,
      TARVOMELIN_TEST_HOOKS: '1',
      // The price-list catalogue and ISTAT on a closed loopback port: no test reaches outside
      // the machine.
      TARVOMELIN_CATALOGO_URL: 'https://127.0.0.1:9/catalogo.json',
      TARVOMELIN_ISTAT_URL: 'https://127.0.0.1:9',
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  running.add(child);
  const exited = new Promise((resolveExit) => child.once('exit', resolveExit));
  let stdout = '';
  let stderr = '';
  child.stderr.setEncoding('utf8').on('data', (text) => (stderr += text));

  async function stop() {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), STOP_TIMEOUT_MS);
      await exited;
      clearTimeout(timer);
    }
    running.delete(child);
    await rm(dataDir, { recursive: true, force: true });
    await rm(documentsDir, { recursive: true, force: true });
  }

  try {
    const match = await new Promise((resolveMatch, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`no address printed within ${START_TIMEOUT_MS} ms`)),
        START_TIMEOUT_MS,
      );
      child.stdout.setEncoding('utf8').on('data', (text) => {
        stdout += text;
        // Only a whole line counts: a chunk may end in the middle of the token.
        const found = /http:\/\/127\.0\.0\.1:(\d+)\/#token=(\S+)\r?\n/.exec(stdout);
        if (found) {
          clearTimeout(timer);
          resolveMatch(found);
        }
      });
      child.once('error', (e) => {
        clearTimeout(timer);
        reject(e);
      });
      child.once('exit', (code, signal) => {
        clearTimeout(timer);
        reject(new Error(`the program ended before printing its address (code ${code}, signal ${signal})`));
      });
    });
    const port = Number(match[1]);
    return {
      port,
      origin: `http://127.0.0.1:${port}`,
      url: `http://127.0.0.1:${port}/#token=${match[2]}`,
      token: match[2],
      pid: child.pid,
      stderr: () => stderr,
      // How the program ended when it did so by itself, else null.
      ended: () =>
        child.exitCode === null && child.signalCode === null
          ? null
          : `code ${child.exitCode}, signal ${child.signalCode}`,
      stop,
    };
  } catch (e) {
    await stop();
    throw new Error(`${e.message}\nstdout:\n${stdout}\nstderr:\n${stderr}`);
  }
}

/** Debian's Chromium headless shell; never a browser downloaded by Playwright. */
export function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    chromiumSandbox: false,
    args: CHROMIUM_ARGS,
    timeout: 30_000,
  });
}

/**
 * A raw HTTP request to the server, with full control of the headers (Host included, which
 * fetch does not let a caller set). Resolves with { status, headers, text, json }; `json` is
 * the parsed body or undefined when the body is not JSON.
 */
export function httpRequest(port, path, { method = 'POST', headers = {}, body, timeout = 60_000 } = {}) {
  return new Promise((resolveReply, reject) => {
    const payload = body === undefined ? undefined : Buffer.from(body);
    const req = request(
      {
        host: '127.0.0.1',
        port,
        path,
        method,
        headers: payload ? { 'Content-Length': payload.length, ...headers } : headers,
        // Long enough for a heavy command (a safety copy, a restore) on a slow, busy machine; a
        // program that truly hangs is still caught, and each test has its own limit besides.
        timeout,
        // A fresh connection each time: a kept-alive one may be closed by the server, for being
        // idle, at the very moment it is reused, and the request then fails with "socket hang up".
        agent: false,
      },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          const text = Buffer.concat(chunks).toString('utf8');
          let json;
          try {
            json = JSON.parse(text);
          } catch {
            json = undefined;
          }
          resolveReply({ status: res.statusCode, headers: res.headers, text, json });
        });
        res.on('error', reject);
      },
    );
    req.on('timeout', () => req.destroy(new Error(`no answer to ${method} ${path}`)));
    req.on('error', reject);
    req.end(payload);
  });
}

/** POST /ipc/<cmd> with the right token and Host, as the page would send it. */
export function postIpc(server, cmd, args = {}, { timeout } = {}) {
  return httpRequest(server.port, `/ipc/${encodeURIComponent(cmd)}`, {
    timeout,
    headers: {
      Host: `127.0.0.1:${server.port}`,
      'Content-Type': 'application/json',
      'X-Tarvomelin-Token': server.token,
    },
    body: JSON.stringify(args),
  });
}

/** The answer of a command, or a thrown error with its message. */
export async function ipc(server, cmd, args = {}) {
  const reply = await postIpc(server, cmd, args);
  if (!reply.json || 'err' in reply.json) throw new Error(`${cmd}: ${reply.text}`);
  return reply.json.ok;
}

/**
 * Opens the printed address in a new page and collects the page's console errors and uncaught
 * exceptions in `problems`.
 */
export async function openPage(browser, server) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`exception: ${e.message}`));
  await page.goto(server.url);
  return { context, page, problems };
}
