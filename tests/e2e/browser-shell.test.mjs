// The browser front's shell services: the page draws dialogs and opens addresses itself, and the
// server lists folders of this machine for the page's own file dialogs.
import assert from 'node:assert/strict';
import { mkdir, rm, symlink, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { httpRequest, limite, startServer, tempDir } from './harness.mjs';

function shell(server, op, args = {}) {
  return httpRequest(server.port, `/shell/${op}`, {
    headers: { Host: `127.0.0.1:${server.port}`, 'Content-Type': 'application/json', 'X-Tarvomelin-Token': server.token },
    body: JSON.stringify(args),
  }).then((r) => r.json);
}

describe('browser front shell services', { timeout: limite(60_000) }, () => {
  let server;
  let folder;
  before(async () => {
    server = await startServer();
    folder = await tempDir('list-dir');
    await mkdir(join(folder, 'Zeta'));
    await mkdir(join(folder, 'alfa'));
    await writeFile(join(folder, 'computo.xpwe'), 'x');
    await writeFile(join(folder, 'Bozza.pdf'), 'x');
    await writeFile(join(folder, '.nascosto'), 'x');
    await symlink(join(folder, 'alfa'), join(folder, 'collegamento'));
  });
  after(async () => {
    await server?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  test('dialogs, messages, closing and addresses are left to the page', async () => {
    for (const op of ['open_dialog', 'save_dialog', 'message', 'close_window']) {
      assert.deepEqual(await shell(server, op, { title: 'x', message: 'y' }), { ok: { browser: true } }, op);
    }
    assert.deepEqual(await shell(server, 'open_url', { url: 'https://example.org/a' }), { ok: { browser: true } });
    assert.deepEqual(await shell(server, 'open_url', { url: 'TEL:+390401234' }), { ok: { browser: true } });
    for (const url of ['javascript:alert(1)', 'file:///etc/passwd', 'https://example.org/a b']) {
      const refused = await shell(server, 'open_url', { url });
      assert.match(refused.err, /indirizzo non ammesso/, url);
    }
  });

  test('list_dir lists a folder, folders first, without hidden names unless asked', async () => {
    const { ok } = await shell(server, 'list_dir', { path: join(folder, 'alfa', '..') });
    assert.equal(ok.path, folder);
    assert.equal(ok.parent, dirname(folder));
    assert.deepEqual(ok.entries, [
      { name: 'alfa', dir: true },
      { name: 'collegamento', dir: true },
      { name: 'Zeta', dir: true },
      { name: 'Bozza.pdf', dir: false },
      { name: 'computo.xpwe', dir: false },
    ]);
    assert.equal(ok.truncated, false);
    const all = await shell(server, 'list_dir', { path: folder, hidden: true });
    assert.ok(all.ok.entries.some((e) => e.name === '.nascosto'));

    const root = await shell(server, 'list_dir', { path: '/' });
    assert.equal(root.ok.parent, null);
    const home = await shell(server, 'list_dir', {});
    assert.ok(home.ok.path.startsWith('/'), 'no path lists the Documents folder');

    assert.match((await shell(server, 'list_dir', { path: 'relativo' })).err, /percorso non assoluto/);
    assert.match((await shell(server, 'list_dir', { path: join(folder, 'manca') })).err, /cartella inesistente/);
    assert.match((await shell(server, 'list_dir', { path: join(folder, 'Bozza.pdf') })).err, /non è una cartella/);
    assert.match((await shell(server, 'list_dir', { path: 3 })).err, /atteso un testo/);
  });

  test('opening a missing path is refused with its reason', async () => {
    assert.match((await shell(server, 'open_path', { path: join(folder, 'manca.pdf') })).err, /inesistente/);
    assert.match((await shell(server, 'reveal', {})).err, /argomento `path` mancante/);
  });
});
