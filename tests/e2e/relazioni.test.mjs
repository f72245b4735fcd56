// The technical reports' commands through the browser front: positions, the rewriting and the
// deletion, and the two documents laid out from blocks written as the request carries them.
import assert from 'node:assert/strict';
import { readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { httpRequest, ipc, limite, postIpc, startServer, tempDir } from './harness.mjs';

describe('technical reports through the front', { timeout: limite(120_000) }, () => {
  let server;
  let out;
  before(async () => {
    server = await startServer();
    out = await tempDir('rel-out');
  });
  after(async () => {
    await server?.stop();
    await rm(out, { recursive: true, force: true });
  });

  test('positions, update and delete, the rich documents and their refusals', async () => {
    const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
    const ids = [];
    for (const titolo of ['A', 'B', 'C']) ids.push((await ipc(server, 'create_relazione', { projectId: p.id, titolo })).id);
    assert.equal(await ipc(server, 'delete_relazione', { id: ids[2] }), null);
    assert.equal((await ipc(server, 'create_relazione', { projectId: p.id, titolo: 'D' })).posizione, 2);
    assert.equal(await ipc(server, 'update_relazione', { id: ids[0], titolo: 'Relazione sulla Straße', corpo: '' }), null);
    const missing = await postIpc(server, 'update_relazione', { id: ids[2], titolo: 'X', corpo: 'Y' });
    assert.match(missing.text, /risorsa non trovata: relazione /);
    const lista = await ipc(server, 'list_relazioni', { projectId: p.id });
    assert.deepEqual(lista.map((r) => [r.titolo, r.posizione]), [['Relazione sulla Straße', 0], ['B', 1], ['D', 2]]);

    const blocks = [
      { kind: 'paragraph', style: 'h1', runs: [{ text: 'Premessa' }] },
      { kind: 'paragraph', list: 'number', runs: [{ text: 'uno', bold: true }] },
      { kind: 'table', rows: [['a', 'b'], ['c']] },
    ];
    for (const [command, file, magic] of [
      ['export_relazione_rich_pdf', 'r.pdf', '%PDF-'],
      ['export_relazione_rich_docx', 'r.docx', 'PK'],
    ]) {
      assert.equal(await ipc(server, command, { relazioneId: ids[0], outPath: join(out, file), blocks }), null);
      const bytes = await readFile(join(out, file));
      assert.equal(bytes.subarray(0, magic.length).toString(), magic);
      // A key given twice inside the blocks is refused naming the argument; nothing is written.
      const raw = `{"relazioneId":"${ids[0]}","outPath":${JSON.stringify(join(out, 'x-' + file))},` +
        '"blocks":[{"kind":"paragraph","kind":"image"}]}';
      const twice = await httpRequest(server.port, `/ipc/${command}`, {
        headers: {
          Host: `127.0.0.1:${server.port}`,
          'Content-Type': 'application/json',
          'X-Tarvomelin-Token': server.token,
        },
        body: raw,
      });
      assert.match(twice.text, new RegExp(`invalid args \`blocks\` for command \`${command}\``));
      await assert.rejects(readFile(join(out, 'x-' + file)));
    }
  });
});
