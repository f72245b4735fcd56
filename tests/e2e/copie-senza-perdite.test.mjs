// Safety copies and project backups that lose nothing, through the browser front: a refused
// restore keeps the protective copy and the data folders, the logo and the ISTAT indices travel
// with a copy to a fresh program, and a backup carries the project's safety plan and
// subcontracts. Archives and backups are read back with Python's json.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, writeFileSync, mkdirSync, rmSync, statSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { join } from 'node:path';

import { ipc, postIpc, startServer, tempDir } from './harness.mjs';

// `expr` evaluated by Python on the JSON file `file`, loaded as `a`.
function python(file, expr) {
  const script = `import json, sys\nwith open(sys.argv[1], encoding="utf-8") as f:\n    a = json.load(f)\nprint(json.dumps(${expr}))`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { encoding: 'utf8' }));
}

const errore = async (server, cmd, args) => (await postIpc(server, cmd, args)).json?.err;
const elenco = (dir) => { try { return readdirSync(dir).sort(); } catch { return []; } };
// The protective copies of the restores, each under a name of its own, oldest first.
const protettive = (dir) => elenco(dir).filter((n) => n.startsWith('prima-del-ripristino.') && n.endsWith('.tmelarchivio'))
  .map((n) => join(dir, n)).sort((a, b) => statSync(a).mtimeMs - statSync(b).mtimeMs);

// A tiny PNG, 1 × 1 pixel.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

async function conProgramma(nome, corpo) {
  const dataDir = await tempDir(`data-${nome}`);
  const documentsDir = await tempDir(`docs-${nome}`);
  const server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir } });
  try {
    await corpo({ server, dataDir, documentsDir });
  } finally {
    await server.stop();
    for (const d of [dataDir, documentsDir]) await rm(d, { recursive: true, force: true });
  }
}

test('a refused restore keeps the way back; a good one still saves the state before it', async () => {
  const scelta = await tempDir('scelta-rifiuti');
  try {
    await conProgramma('rifiuti', async ({ server, dataDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Stato B' } });
      const { file } = await ipc(server, 'copia_sicurezza_in', { cartella: scelta });
      await ipc(server, 'update_project', { id: p.id, input: { name: 'Stato A' } });
      await ipc(server, 'ripristina_copia_sicurezza', { percorso: file });
      const copie = await ipc(server, 'cartella_copie_sicurezza');
      const [protettiva] = protettive(copie);
      const viaDelRitorno = readFileSync(protettiva);
      assert.deepEqual(python(protettiva, '[p["name"] for p in a["tabelle"]["projects"]]'), ['Stato A']);

      const nuova = Buffer.from('una foto nuova');
      const nomeFoto = `${createHash('sha256').update(nuova).digest('hex')}.png`;
      mkdirSync(join(scelta, 'contenuti'), { recursive: true });
      writeFileSync(join(scelta, 'contenuti', nomeFoto), nuova);
      const buona = JSON.parse(readFileSync(file, 'utf8'));
      const prima = { images: elenco(join(dataDir, 'images')), allegati: elenco(join(dataDir, 'allegati')) };
      const casi = [
        [(t) => t.projects.push(t.projects[0]), /^esiste già un elemento identico: l'operazione creerebbe un doppione$/],
        [(t) => { const r = { ...t.projects[0], id: 'q' }; delete r.created_at; t.projects.push(r); },
          /^errore: la copia non è leggibile: tabella projects, colonna created_at, riga 2: /],
        [(t) => t.computi.push({ id: 'c', project_id: 'assente', titolo: 'T' }), /^errore: la copia non è leggibile: tabella computi, riga \d+: rimanda a dati che non sono nella copia$/],
      ];
      for (const [guasta, atteso] of casi) {
        const archivio = structuredClone(buona);
        guasta(archivio.tabelle);
        archivio.contenuti.push(nomeFoto);
        const rifiutata = join(scelta, 'rifiutata.tmelarchivio');
        writeFileSync(rifiutata, JSON.stringify(archivio));
        assert.match(await errore(server, 'ripristina_copia_sicurezza', { percorso: rifiutata }), atteso);
        assert.ok(readFileSync(protettiva).equals(viaDelRitorno), String(atteso));
        assert.deepEqual((await ipc(server, 'list_projects', { includeArchived: true })).map((x) => x.name), ['Stato B']);
        assert.deepEqual({ images: elenco(join(dataDir, 'images')), allegati: elenco(join(dataDir, 'allegati')) }, prima);
      }

      await ipc(server, 'update_project', { id: p.id, input: { name: 'Stato C' } });
      await ipc(server, 'ripristina_copia_sicurezza', { percorso: file });
      // Beside the earlier one, which it never replaces.
      const nuove = protettive(copie);
      assert.equal(nuove.length, 2);
      assert.ok(readFileSync(protettiva).equals(viaDelRitorno));
      assert.deepEqual(python(nuove[1], '[p["name"] for p in a["tabelle"]["projects"]]'), ['Stato C']);
    });
  } finally {
    rmSync(scelta, { recursive: true, force: true });
  }
});

test('the logo and the ISTAT indices travel with a copy to a fresh program', async () => {
  const scelta = await tempDir('scelta-logo');
  try {
    let file, logo;
    await conProgramma('logo-da', async ({ server, dataDir }) => {
      logo = await ipc(server, 'save_image', { dataUrl: `data:image/png;base64,${PNG.toString('base64')}` });
      await ipc(server, 'set_impresa', { profilo: { ragioneSociale: 'Edil Rossi', logo } });
      await ipc(server, 'indici_tol_a_mano', { mese: '2026-06', tol: 4, valore: 109.9 });
      const sommario = await ipc(server, 'copia_sicurezza_in', { cartella: scelta });
      file = sommario.file;
      assert.equal(sommario.mancanti, 0);
      assert.deepEqual(python(file, 'a["contenuti"]'), [logo]);
      assert.ok(readFileSync(join(scelta, 'contenuti', logo)).equals(readFileSync(join(dataDir, 'images', logo))));
      assert.deepEqual(python(file, '[[r["mese"], r["tol"], r["valore"], r["fonte"]] for r in a["tabelle"]["indici_tol"]]'), [
        ['2026-06', 4, 109.9, 'mano'],
      ]);
      rmSync(join(dataDir, 'images', logo));
      const altra = await tempDir('altra-logo');
      assert.equal((await ipc(server, 'copia_sicurezza_in', { cartella: altra })).mancanti, 1);
      rmSync(altra, { recursive: true, force: true });
    });

    await conProgramma('logo-a', async ({ server, dataDir, documentsDir }) => {
      const sommario = await ipc(server, 'ripristina_copia_sicurezza', { percorso: file });
      assert.equal(sommario.mancanti, 0);
      assert.ok(readFileSync(join(dataDir, 'images', logo)).equals(readFileSync(join(scelta, 'contenuti', logo))));
      assert.equal(typeof (await ipc(server, 'read_image', { name: logo })), 'string');
      const mese = await ipc(server, 'indici_tol_mese', { mese: '2026-06' });
      assert.deepEqual(mese.valori.map((v) => [v.tol, v.valore, v.fonte]), [[4, 109.9, 'mano']]);

      // A quote printed here shows the logo: one picture in its PDF.
      const p = await ipc(server, 'create_project', { input: { name: 'Villa' } });
      const prev = await ipc(server, 'create_preventivo', { projectId: p.id });
      await ipc(server, 'create_preventivo_voce', { preventivoId: prev.id, input: { descrizione: 'Scavo', qty: 2, prezzo: 100 } });
      const pdf = join(documentsDir, 'preventivo.pdf');
      await ipc(server, 'export_preventivo_pdf', { preventivoId: prev.id, outPath: pdf });
      const righe = execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' }).trim().split('\n').slice(2);
      assert.equal(righe.filter((r) => r.trim().split(/\s+/)[2] === 'image').length, 1, righe.join('\n'));

      // A value typed after the copy goes with a restore of it; an archive without the table
      // leaves the values there.
      await ipc(server, 'indici_tol_a_mano', { mese: '2026-07', tol: 4, valore: 110.2 });
      await ipc(server, 'ripristina_copia_sicurezza', { percorso: file });
      assert.deepEqual((await ipc(server, 'indici_tol_mese', { mese: '2026-07' })).valori, []);
      await ipc(server, 'indici_tol_a_mano', { mese: '2026-07', tol: 4, valore: 110.2 });
      const vecchia = JSON.parse(readFileSync(file, 'utf8'));
      delete vecchia.tabelle.indici_tol;
      const senza = join(scelta, 'senza-indici.tmelarchivio');
      writeFileSync(senza, JSON.stringify(vecchia));
      await ipc(server, 'ripristina_copia_sicurezza', { percorso: senza });
      assert.deepEqual((await ipc(server, 'indici_tol_mese', { mese: '2026-07' })).valori.map((v) => v.valore), [110.2]);
    });
  } finally {
    rmSync(scelta, { recursive: true, force: true });
  }
});

test('a project backup carries its safety plan and subcontracts', async () => {
  await conProgramma('backup-nove', async ({ server, dataDir, documentsDir }) => {
    const p = await ipc(server, 'create_project', { input: { name: 'Villa' } });
    await ipc(server, 'set_dati_psc', { projectId: p.id, input: { piuImprese: true, costoOrario: 32.5, oreGiorno: 8, note: '' } });
    const sub = await ipc(server, 'create_subappalto', { projectId: p.id });
    await ipc(server, 'update_subappalto', {
      id: sub.id,
      input: { subappaltatore: 'Bianchi', piccolaImpresa: false, inadempimento: false, suRichiesta: false, contrattoEstremi: '', dataTrasmissione: null, dataInizio: null, autorizzazione: '', note: '' },
    });
    const out = join(documentsDir, 'villa.tmelproj');
    assert.equal(await ipc(server, 'export_project_backup', { projectId: p.id, outPath: out }), null);
    const nove = ['cronoprogrammi', 'crono_righe', 'psc', 'subappalti', 'subappalto_voci', 'condominio_unita', 'riparti', 'riparto_unita', 'detrazione'];
    const tabelle = python(out, 'list(a["tables"])');
    for (const t of nove) assert.ok(tabelle.includes(t), t);
    assert.deepEqual(python(out, '[a["format"], a["version"], a["tables"]["psc"][0]["costo_orario"]]'), ['tarvomelin-project-backup', 1, 32.5]);

    const nuovo = await ipc(server, 'import_project_backup', { inPath: out });
    assert.notEqual(nuovo.id, p.id);
    assert.deepEqual(await ipc(server, 'dati_psc', { projectId: nuovo.id }), await ipc(server, 'dati_psc', { projectId: p.id }));
    assert.deepEqual((await ipc(server, 'list_subappalti', { projectId: nuovo.id })).map((s) => s.subappaltatore), ['Bianchi']);
    assert.deepEqual((await ipc(server, 'list_subappalti', { projectId: p.id })).map((s) => s.subappaltatore), ['Bianchi']);

    // A backup written before these tables travelled imports as ever.
    const vecchio = JSON.parse(readFileSync(out, 'utf8'));
    for (const t of nove) delete vecchio.tables[t];
    const senza = join(documentsDir, 'vecchio.tmelproj');
    writeFileSync(senza, JSON.stringify(vecchio));
    const importato = await ipc(server, 'import_project_backup', { inPath: senza });
    assert.deepEqual(await ipc(server, 'list_subappalti', { projectId: importato.id }), []);
  });
});
