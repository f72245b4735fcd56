// Safety copies through the browser front: the copies folder, a copy into a chosen folder read
// back by Python's json, its card, the automatic copy and the path checks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { join } from 'node:path';

import { ipc, postIpc, startServer, tempDir } from './harness.mjs';
import { creaProgetto } from './pagina.mjs';

// The archive as Python's json reads it: member names in file order, a few members, and the
// names of the projects it carries.
function leggiConPython(file) {
  const script = `
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    a = json.load(f)
print(json.dumps({
    "membri": list(a),
    "tabelle": list(a["tabelle"]),
    "format": a["format"],
    "version": a["version"],
    "progetti": [p["name"] for p in a["tabelle"]["projects"]],
}))`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { encoding: 'utf8' }));
}

const errore = async (server, cmd, args) => (await postIpc(server, cmd, args)).json?.err;

test('safety copies: folder, a copy read back, its card and the automatic copy', async () => {
  const dataDir = await tempDir('data-copie');
  const documentsDir = await tempDir('docs-copie');
  const scelta = await tempDir('scelta-copie');
  const log = join(dataDir, 'open.log');
  const server = await startServer({
    env: {
      TARVOMELIN_DATA_DIR: dataDir,
      TARVOMELIN_DOCUMENTS_DIR: documentsDir,
      TARVOMELIN_TEST_OPEN_LOG: log,
    },
  });
  try {
    const copie = join(documentsDir, 'Tarvomelin', 'Copie di sicurezza');
    assert.equal(await ipc(server, 'cartella_copie_sicurezza'), copie);
    assert.ok(statSync(copie).isDirectory());
    assert.equal(await ipc(server, 'apri_cartella_copie'), null);
    assert.equal(readFileSync(log, 'utf8'), `${copie}\n`);

    await creaProgetto(server, { name: 'Scuola «Verdi»' });
    const sommario = await ipc(server, 'copia_sicurezza_in', { cartella: scelta });
    assert.deepEqual(Object.keys(sommario), ['file', 'progetti', 'prezzariPropri', 'contenuti', 'mancanti', 'byte']);
    assert.match(sommario.file, /\/archivio-\d{4}-\d\d-\d\d-\d{4}\.tmelarchivio$/);
    assert.equal(sommario.progetti, 1);
    assert.equal(sommario.byte, statSync(sommario.file).size);
    const testo = readFileSync(sommario.file, 'utf8');
    assert.ok(!/\n/.test(testo), 'the archive is one compact line');
    const archivio = leggiConPython(sommario.file);
    assert.deepEqual(archivio.membri, ['app_version', 'contenuti', 'creato_il', 'format', 'impostazioni', 'tabelle', 'version']);
    assert.deepEqual(archivio.tabelle, [...archivio.tabelle].sort());
    assert.equal(archivio.format, 'tarvomelin-archivio');
    assert.equal(archivio.version, 1);
    assert.deepEqual(archivio.progetti, ['Scuola «Verdi»']);

    const scheda = await ipc(server, 'scheda_copia_sicurezza', { percorso: sommario.file });
    assert.deepEqual(Object.keys(scheda), ['file', 'nome', 'creatoIl', 'appVersion', 'progetti', 'prezzariPropri', 'byte', 'emessiMancanti']);
    assert.deepEqual(scheda.emessiMancanti, []);
    assert.equal(scheda.progetti, 1);
    assert.equal(scheda.byte, sommario.byte);

    // The automatic copy: one when none exists, then nothing more the same day.
    const automatica = await ipc(server, 'copia_sicurezza_se_serve');
    assert.ok(automatica && existsSync(automatica.file));
    assert.equal(await ipc(server, 'copia_sicurezza_se_serve'), null);
    const elenco = await ipc(server, 'elenco_copie_sicurezza');
    assert.deepEqual(elenco.map((c) => c.file), [automatica.file]);
    assert.deepEqual(readdirSync(copie).filter((n) => n.endsWith('.tmelarchivio')).length, 1);

    // Relative paths are refused before anything is read or written.
    assert.equal(await errore(server, 'copia_sicurezza_in', { cartella: 'rel' }), 'errore: percorso non assoluto: rel');
    assert.equal(
      await errore(server, 'scheda_copia_sicurezza', { percorso: 'x.tmelarchivio' }),
      'errore: percorso non assoluto: x.tmelarchivio',
    );
  } finally {
    await server.stop();
    for (const d of [dataDir, documentsDir, scelta]) await rm(d, { recursive: true, force: true });
  }
});
