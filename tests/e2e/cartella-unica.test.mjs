// One program per data folder, and no temporary file left where the program wrote: a second
// program started on a folder in use says so, in the first one's language, and leaves at once,
// touching nothing, while the first one's restore stays whole; a program killed while it wrote a
// document leaves nothing behind once started again.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, utimesSync, writeFileSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { BIN, TOKEN, ipc, limite, postIpc, requireBinary, tempDir } from './harness.mjs';
import { attendiChe } from './pagina.mjs';

const cartelle = [];
const vivi = new Set();
after(async () => {
  for (const child of vivi) child.kill('SIGKILL');
  for (const c of cartelle) await rm(c, { recursive: true, force: true });
});

function lancia(dataDir, documentsDir) {
  requireBinary();
  const child = spawn(BIN, ['--serve', '--port', '0'], {
    env: { ...process.env, TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir, TARVOMELIN_TOKEN: TOKEN },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  vivi.add(child);
  let out = '';
  child.stdout.setEncoding('utf8').on('data', (t) => (out += t));
  child.stderr.setEncoding('utf8').on('data', (t) => (out += t));
  const uscito = new Promise((r) => child.once('exit', (code) => (vivi.delete(child), r(code))));
  return { child, uscito, testo: () => out };
}

/** The program on `dataDir`, once it serves. */
async function avvia(dataDir, documentsDir) {
  const p = lancia(dataDir, documentsDir);
  const port = await new Promise((risolvi, rifiuta) => {
    p.child.stdout.on('data', () => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\/#token=\S+\r?\n/.exec(p.testo());
      if (m) risolvi(Number(m[1]));
    });
    p.uscito.then(() => rifiuta(new Error(`the program ended: ${p.testo()}`)));
  });
  return {
    server: { port, token: TOKEN },
    uccidi: async () => (p.child.kill('SIGKILL'), await p.uscito),
    ferma: async () => (p.child.kill('SIGTERM'), await p.uscito),
  };
}

// A file of the shape the program gives what it is writing, last changed a minute ago.
function inCorsoDaUnMinuto(path) {
  writeFileSync(path, 'scritto a metà');
  const prima = new Date(Date.now() - 60_000);
  utimesSync(path, prima, prima);
}

describe('one program per data folder', { concurrency: true }, () => {
  test('a second program on the same folder leaves at once, and the first one restores whole', { timeout: limite(120_000) }, async () => {
    const dataDir = await tempDir('unica-data');
    const documentsDir = await tempDir('unica-docs');
    const esterna = await tempDir('unica-file');
    cartelle.push(dataDir, documentsDir, esterna);
    const primo = await avvia(dataDir, documentsDir);
    // The first one speaks German: the second one says it in German too, without the database.
    await ipc(primo.server, 'imposta_lingua_ui', { lingua: 'de' });
    writeFileSync(join(esterna, 'verbale.pdf'), '%PDF-1.4 verbale di consegna');
    const progetto = await ipc(primo.server, 'create_project', { input: { name: 'Cantiere' } });
    const allegato = await ipc(primo.server, 'add_allegato', { projectId: progetto.id, srcPath: join(esterna, 'verbale.pdf') });
    const copia = await ipc(primo.server, 'copia_sicurezza_ora');
    await ipc(primo.server, 'delete_project', { id: progetto.id });
    assert.ok(!existsSync(join(dataDir, 'allegati', allegato.file)), 'deleting the project removed its file');
    // What a second program's start-up sweep would take for a left-over of its own.
    const inCorso = join(dataDir, 'allegati', `.${allegato.file}.tmp-0123abcd`);
    inCorsoDaUnMinuto(inCorso);

    // The restore and the second start at the same moment.
    const ripristino = postIpc(primo.server, 'ripristina_copia_sicurezza', { percorso: copia.file });
    const inizio = Date.now();
    const secondo = lancia(dataDir, documentsDir);
    const codice = await Promise.race([secondo.uscito, new Promise((r) => setTimeout(() => r('still running'), 5_000))]);
    assert.notEqual(codice, 'still running', 'the second program left within 5 s');
    assert.notEqual(codice, 0);
    assert.ok(Date.now() - inizio < 5_000);
    assert.match(secondo.testo(), /Tarvomelin ist für diesen Ordner bereits geöffnet/);
    assert.doesNotMatch(secondo.testo(), /http:\/\/127\.0\.0\.1/, 'it served nothing');

    const risposta = await ripristino;
    assert.ok(risposta.json && 'ok' in risposta.json, risposta.text);
    const riepilogo = risposta.json.ok;
    assert.equal(riepilogo.progetti, 1);
    assert.equal(riepilogo.contenuti, 1);
    assert.equal(riepilogo.mancanti, 0);
    assert.deepEqual(riepilogo.nonPresi, []);
    assert.equal(readFileSync(join(dataDir, 'allegati', allegato.file), 'utf8'), '%PDF-1.4 verbale di consegna');
    assert.ok(existsSync(inCorso), 'the second program removed nothing');
    const [ripristinato] = await ipc(primo.server, 'list_allegati', { projectId: progetto.id });
    assert.equal(ripristinato.file, allegato.file);
    await primo.ferma();

    // The folder is free again once the first one has gone.
    const terzo = await avvia(dataDir, documentsDir);
    assert.equal((await ipc(terzo.server, 'list_projects', { includeArchived: true })).length, 1);
    await terzo.ferma();
  });

  test('a program killed while it wrote a document leaves no temporary file once started again', { timeout: limite(120_000) }, async () => {
    const dataDir = await tempDir('sweep-data');
    const documentsDir = await tempDir('sweep-docs');
    const consegne = await tempDir('sweep-consegne');
    cartelle.push(dataDir, documentsDir, consegne);
    let p = await avvia(dataDir, documentsDir);
    const progetto = await ipc(p.server, 'create_project', { input: { name: 'Consegna' } });
    // An export into a folder of the user's, and another one cut short by the kill.
    await ipc(p.server, 'export_project_backup', { projectId: progetto.id, outPath: join(consegne, 'consegna.tmelproj') });
    await p.uccidi();
    const lasciato = join(consegne, '.computo.pdf.tmp-0123abcd');
    inCorsoDaUnMinuto(lasciato);
    const dellUtente = join(consegne, '.appunti.tmp-zz');
    inCorsoDaUnMinuto(dellUtente);
    mkdirSync(join(consegne, 'sotto'));
    const inSottocartella = join(consegne, 'sotto', '.altro.pdf.tmp-89abcdef');
    inCorsoDaUnMinuto(inSottocartella);

    p = await avvia(dataDir, documentsDir);
    await attendiChe(() => existsSync(lasciato), (c) => c === false, 'the left-over temporary file is gone');
    assert.ok(existsSync(dellUtente), "a file of the user's stays");
    assert.ok(existsSync(inSottocartella), 'subfolders are not swept');
    assert.ok(existsSync(join(consegne, 'consegna.tmelproj')));
    await p.ferma();
  });
});
