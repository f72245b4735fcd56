// Safety copies and restores killed with SIGKILL at several moments: the program started again
// finds the database whole (and, after a restore, in one of its two states), every archive
// in the copies folder whole, and no file half-written. The database and the archives are read back by Python, not by the
// program.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, openSync, readdirSync, readFileSync, ftruncateSync, writeFileSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { BIN, TOKEN, ipc, limite, postIpc, requireBinary, tempDir } from './harness.mjs';
import { attendiChe } from './pagina.mjs';

const cartelle = [];
// The programs still running: a walk that fails half-way leaves none behind to hold this file open.
const vivi = new Set();
after(async () => {
  for (const child of vivi) child.kill('SIGKILL');
  for (const c of cartelle) await rm(c, { recursive: true, force: true });
});

// Python is run without blocking: the two walks share this process, and a walk's request waiting
// behind the other's long script would be closed by the program as an idle connection.
const run = promisify(execFile);
const python = async (...args) => (await run('/usr/bin/python3', args, { encoding: 'utf8', maxBuffer: 1 << 20 })).stdout.trim();

/** The program on `dataDir`, with its child process for the kill. */
async function avvia(dataDir, documentsDir) {
  requireBinary();
  const child = spawn(BIN, ['--serve', '--port', '0'], {
    env: { ...process.env, TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir, TARVOMELIN_TOKEN: TOKEN },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  vivi.add(child);
  child.once('exit', () => vivi.delete(child));
  const port = await new Promise((risolvi, rifiuta) => {
    let out = '';
    child.stdout.setEncoding('utf8').on('data', (t) => {
      out += t;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\/#token=\S+\r?\n/.exec(out);
      if (m) risolvi(Number(m[1]));
    });
    child.once('exit', () => rifiuta(new Error('the program ended')));
  });
  const uscito = new Promise((r) => child.once('exit', r));
  return { server: { port, token: TOKEN }, uccidi: async () => (child.kill('SIGKILL'), await uscito), ferma: async () => (child.kill('SIGTERM'), await uscito) };
}

const sql = (db, query) =>
  python('-c', 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); print("\\n".join(str(r[0]) for r in c.execute(sys.argv[2])))', db, query);

// The two walks have folders and programs of their own, so they run side by side.
describe('killed restores and copies', { concurrency: true }, () => {
  test('a restore killed at any moment leaves the database before or after, never between', { timeout: limite(600_000) }, async () => {
    const dataDir = await tempDir('kill-data');
    const documentsDir = await tempDir('kill-docs');
    cartelle.push(dataDir, documentsDir);
    const db = join(dataDir, 'tarvomelin.sqlite');

    let p = await avvia(dataDir, documentsDir);
    await ipc(p.server, 'create_project', { input: { name: 'Prima' } });
    await p.ferma();
    // Enough rows that the replacement takes a while.
    await python('-c', `
import sqlite3,sys
c=sqlite3.connect(sys.argv[1])
c.execute("INSERT INTO prezzari (id,nome,created_at,editable) VALUES ('grande','Grande','x',1)")
c.executemany("INSERT INTO voci_prezzo (id,prezzario_id,descrizione,prezzo) VALUES (?,?,?,?)", (("v%d"%i,'grande','Voce %d'%i,1.5) for i in range(60000)))
c.commit()`, db);
    p = await avvia(dataDir, documentsDir);
    const copia = await ipc(p.server, 'copia_sicurezza_ora');
    const progetti = await ipc(p.server, 'list_projects', { includeArchived: true });
    await ipc(p.server, 'delete_project', { id: progetti[0].id });
    await ipc(p.server, 'create_project', { input: { name: 'Dopo' } });
    await p.ferma();

    const stati = new Set();
    for (const attesa of [0, 30, 80, 150, 300, 600, 1200]) {
      p = await avvia(dataDir, documentsDir);
      void postIpc(p.server, 'ripristina_copia_sicurezza', { percorso: copia.file }).catch(() => undefined);
      await new Promise((r) => setTimeout(r, attesa));
      await p.uccidi();
      assert.equal(await sql(db, 'PRAGMA integrity_check'), 'ok', `after ${attesa} ms`);
      const nomi = await sql(db, 'SELECT group_concat(name) FROM projects');
      const voci = Number(await sql(db, "SELECT COUNT(*) FROM voci_prezzo WHERE prezzario_id='grande'"));
      assert.ok(
        (nomi === 'Dopo' || nomi === 'Prima') && voci === 60000,
        `after ${attesa} ms: projects ${nomi}, items ${voci}`,
      );
      stati.add(nomi);
      const copieDir = join(documentsDir, 'Tarvomelin', 'Copie di sicurezza');
      for (const n of (existsSync(copieDir) ? readdirSync(copieDir) : []).filter((x) => x.startsWith('prima-del-ripristino.'))) {
        assert.doesNotThrow(() => JSON.parse(readFileSync(join(copieDir, n), 'utf8')), `after ${attesa} ms: ${n}`);
      }
      // Back to the state before, for the next attempt.
      if (nomi === 'Prima') {
        p = await avvia(dataDir, documentsDir);
        const [x] = await ipc(p.server, 'list_projects', { includeArchived: true });
        await ipc(p.server, 'delete_project', { id: x.id });
        await ipc(p.server, 'create_project', { input: { name: 'Dopo' } });
        await p.ferma();
      }
    }
    assert.ok(stati.has('Dopo'), 'some kill came before the commit');
  });

  test('a restore killed while it copies content files leaves none half-written after the next start', { timeout: limite(120_000) }, async () => {
    const dataDir = await tempDir('killcont-data');
    const documentsDir = await tempDir('killcont-docs');
    const ricevuta = await tempDir('killcont-copia');
    cartelle.push(dataDir, documentsDir, ricevuta);
    // A copy from elsewhere: large content files (sparse, so made at once) beside an archive.
    mkdirSync(join(ricevuta, 'contenuti'));
    const nomi = [1, 2, 3].map((n) => `allegato-grande-${n}.pdf`);
    for (const nome of nomi) {
      const fd = openSync(join(ricevuta, 'contenuti', nome), 'w');
      ftruncateSync(fd, 150 << 20);
      closeSync(fd);
    }
    const archivio = join(ricevuta, 'r.tmelarchivio');
    writeFileSync(archivio, JSON.stringify({ format: 'tarvomelin-archivio', version: 1, contenuti: nomi, tabelle: {} }));
    // The user's own files in the same folder, one named close to the program's temporary names.
    const immagini = join(dataDir, 'images');
    mkdirSync(immagini, { recursive: true });
    const mie = ['foto.png', 'foto.png.tmp-0a1b2c3d'];
    for (const nome of mie) writeFileSync(join(immagini, nome), 'mia');
    const parziali = () => readdirSync(immagini).filter((n) => /^\..+\.tmp-[0-9a-f]{8}$/.test(n));

    let p = await avvia(dataDir, documentsDir);
    void postIpc(p.server, 'ripristina_copia_sicurezza', { percorso: archivio }).catch(() => undefined);
    // Killed the moment a content file is being written.
    const fino = Date.now() + 30_000;
    while (parziali().length === 0 && Date.now() < fino) await new Promise((r) => setTimeout(r, 1));
    await p.uccidi();
    assert.ok(parziali().length > 0, 'the kill came while a content file was being copied');

    p = await avvia(dataDir, documentsDir);
    await attendiChe(async () => parziali(), (x) => x.length === 0, 'half-written files after the start');
    await p.ferma();
    for (const nome of mie) assert.equal(readFileSync(join(immagini, nome), 'utf8'), 'mia', nome);
  });

  test('a copy killed at any moment leaves the database intact and no archive cut short', { timeout: limite(600_000) }, async () => {
    const dataDir = await tempDir('killcopy-data');
    const documentsDir = await tempDir('killcopy-docs');
    cartelle.push(dataDir, documentsDir);
    const db = join(dataDir, 'tarvomelin.sqlite');
    let p = await avvia(dataDir, documentsDir);
    await ipc(p.server, 'create_project', { input: { name: 'Copiato' } });
    await p.ferma();
    await python('-c', `
import sqlite3,sys
c=sqlite3.connect(sys.argv[1])
c.execute("INSERT INTO prezzari (id,nome,created_at,editable) VALUES ('grande','Grande','x',1)")
c.executemany("INSERT INTO voci_prezzo (id,prezzario_id,descrizione,prezzo) VALUES (?,?,?,?)", (("v%d"%i,'grande','Voce %d'%i,1.5) for i in range(100000)))
c.commit()`, db);
    const copie = join(documentsDir, 'Tarvomelin', 'Copie di sicurezza');
    for (const attesa of [0, 40, 120, 300, 700]) {
      p = await avvia(dataDir, documentsDir);
      void postIpc(p.server, 'copia_sicurezza_ora').catch(() => undefined);
      await new Promise((r) => setTimeout(r, attesa));
      await p.uccidi();
      assert.equal(await sql(db, 'PRAGMA integrity_check'), 'ok', `after ${attesa} ms`);
      assert.equal(await sql(db, 'SELECT group_concat(name) FROM projects'), 'Copiato');
      for (const nome of existsSync(copie) ? readdirSync(copie).filter((n) => n.endsWith('.tmelarchivio')) : []) {
        const testo = await python('-c', 'import json,sys; a=json.load(open(sys.argv[1])); print(a["format"], len(a["tabelle"]["voci_prezzo"]))', join(copie, nome));
        assert.equal(testo, 'tarvomelin-archivio 100000', `${nome} after ${attesa} ms`);
      }
    }
  });
});
