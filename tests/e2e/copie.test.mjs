// The safety-copies card of the preferences in Chromium against the real program: the folder,
// the list with its sizes and dates, a copy now, and the restore with its confirmation.
import assert from 'node:assert/strict';
import { readdir, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite, tempDir } from './harness.mjs';
import { attendiChe, caricaPagina, conProva, testo, vaiNelDialogo } from './pagina.mjs';

/** An archive file of exactly `byte` bytes that the list reads as a copy. */
function archivio(byte, creato) {
  const base = { app_version: '0.9', creato_il: creato, format: 'tarvomelin-archivio', tabelle: { projects: [] }, z: '' };
  const vuoto = JSON.stringify(base).length;
  return JSON.stringify({ ...base, z: 'x'.repeat(byte - vuoto) });
}

describe('safety-copies card', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('folder, copy now, sizes, restore cancelled and confirmed', async () => {
    const tmp = await tempDir('tmp-copie');
    const log = join(tmp, 'aperti.log');
    await conProva(browser, { nome: 'copie', env: { TARVOMELIN_TEST_OPEN_LOG: log } }, async ({ page, server, dataDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Copia' } });
      await caricaPagina(page, server);
      // The automatic copy of the start: waited for and removed, so the card starts with none.
      const cartella = await ipc(server, 'cartella_copie_sicurezza');
      let automatiche = [];
      for (let i = 0; i < 100 && automatiche.length === 0; ++i) {
        automatiche = (await readdir(cartella)).filter((n) => n.endsWith('.tmelarchivio'));
        if (automatiche.length === 0) await page.waitForTimeout(100);
      }
      for (const n of automatiche) await rm(join(cartella, n));
      await page.click('[data-vista=preferenze]');
      const carte = await page.locator('section.pref-card').evaluateAll((s) => s.map((c) => c.dataset.card));
      const dove = carte.indexOf('copie');
      assert.deepEqual([carte[dove - 1], carte[dove + 1]], ['tol', 'stampa']);
      const card = page.locator('[data-card=copie]');
      await card.getByText(testo('pref.copie.vuoto')).waitFor();
      await card.locator('code', { hasText: cartella }).waitFor();
      await card.getByRole('button', { name: testo('pref.copie.apri') }).click();
      for (let i = 0; i < 50 && !(await readFile(log, 'utf8').catch(() => '')).includes(cartella); ++i)
        await page.waitForTimeout(100);
      assert.match(await readFile(log, 'utf8'), new RegExp(cartella.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));

      await card.getByRole('button', { name: testo('pref.copie.ora') }).click();
      const fatta = page.locator('.toast-success', { hasText: /^Copia fatta: 1 progetto, \d[\d.]* KB\.$/ });
      await fatta.waitFor();
      await card.locator('tbody tr').first().waitFor();
      assert.equal(await card.locator('tbody tr').count(), 1);

      // Sizes and an unreadable date, from archives of known length.
      await writeFile(join(cartella, 'b-meno.tmelarchivio'), archivio(1_048_575, '2026-12-01T08:30:00Z'));
      await writeFile(join(cartella, 'b-mega.tmelarchivio'), archivio(1_048_576, 'non una data'));
      await writeFile(join(cartella, 'b-cento.tmelarchivio'), archivio(100, ''));
      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.click('[data-vista=preferenze]');
      await card.locator('tbody tr').nth(3).waitFor();
      const righe = await card.locator('tbody tr').evaluateAll((rs) => rs.map((r) => [...r.cells].slice(0, 4).map((c) => c.textContent)));
      const per = (peso) => righe.find((r) => r[2] === peso);
      assert.ok(per('1.024 KB'), JSON.stringify(righe));
      assert.equal(per('1,0 MB')[0], '—');
      assert.equal(per('100 B')[0], '—');
      assert.equal(per('1.024 KB')[3], '0.9');

      // Restoring the real copy: cancelled, nothing happens; confirmed, the project is back.
      await ipc(server, 'delete_project', { id: p.id });
      const riga = card.locator('tbody tr').filter({ hasText: '1.1.3' });
      await riga.getByRole('button', { name: testo('pref.copie.ripristina') }).click();
      const dialogo = page.locator('.modal', { hasText: /Rimettere dentro la copia del .+\?/ });
      await dialogo.getByText(testo('pref.ripr.corpo1')).waitFor();
      await dialogo.getByText(testo('pref.ripr.corpo2')).waitFor();
      await dialogo.getByText(testo('pref.ripr.listiniNo')).waitFor();
      await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
      await dialogo.waitFor({ state: 'detached' });
      assert.deepEqual(await ipc(server, 'list_projects', { includeArchived: true }), []);

      await riga.getByRole('button', { name: testo('pref.copie.ripristina') }).click();
      await page.locator('.modal').getByRole('button', { name: testo('pref.ripr.ok') }).click();
      await page.locator('.toast-success', { hasText: testo('pref.ripr.fatto.uno', 1) }).waitFor();
      assert.deepEqual((await ipc(server, 'list_projects', { includeArchived: true })).map((x) => x.name), ['Scuola Copia']);

      // With three catalogue lists installed the confirmation counts them; a copy whose files are
      // missing is restored with the error toast that says so.
      execFileSync('/usr/bin/python3', ['-c', `
import sqlite3,sys
c=sqlite3.connect(sys.argv[1])
c.executemany("INSERT INTO prezzari (id,nome,created_at,listino_id) VALUES (?,?,'x',?)", [('k1','Uno','L1'),('k2','Due','L2'),('k3','Tre','L3')])
c.commit()`, join(dataDir, 'tarvomelin.sqlite')]);
      const vera = JSON.parse(await readFile(join(cartella, (await readdir(cartella)).find((n) => n.startsWith('archivio-'))), 'utf8'));
      await writeFile(join(cartella, 'c-manca.tmelarchivio'), JSON.stringify({ ...vera, contenuti: ['manca.png'] }));
      // A copy from someone else whose content file is a link to a file outside it.
      await writeFile(join(tmp, 'fuori.txt'), 'segreto');
      await symlink(join(tmp, 'fuori.txt'), join(cartella, 'contenuti', 'doc.txt'));
      await writeFile(join(cartella, 'b-rifiuta.tmelarchivio'), JSON.stringify({ ...vera, contenuti: ['doc.txt', 'manca.png'] }));
      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.click('[data-vista=preferenze]');
      // Newest name first: the protective copy, then these two.
      await card.locator('tbody tr').nth(6).waitFor();
      const rigaManca = card.locator('tbody tr').nth(1);
      await rigaManca.getByRole('button', { name: testo('pref.copie.ripristina') }).click();
      const chiede = page.locator('.modal');
      await chiede.getByText(testo('pref.ripr.listini.molti', 3)).waitFor();
      await chiede.getByRole('button', { name: testo('pref.ripr.ok') }).click();
      await page.locator('.toast-error', { hasText: testo('pref.ripr.progetti.uno', 1) + testo('pref.ripr.mancanti.uno', 1) }).waitFor();
      const nonPresi = card.locator('.pref-copie-non-presi li');
      assert.deepEqual(await nonPresi.allTextContents(), [`manca.png: ${testo('pref.ripr.motivo.assente')}`]);

      // A file refused is named with its reason, and "not in the copy" is not said of it. The
      // restore just made kept its own protective copy, newest of all, beside the earlier one.
      await card.locator('tbody tr').nth(7).waitFor();
      await card.locator('tbody tr').nth(3).getByRole('button', { name: testo('pref.copie.ripristina') }).click();
      await page.locator('.modal').getByRole('button', { name: testo('pref.ripr.ok') }).click();
      await page.locator('.toast-error', { hasText: testo('pref.ripr.progetti.uno', 1) + testo('pref.ripr.nonPresi.molti', 2) }).waitFor();
      await attendiChe(
        () => nonPresi.allTextContents(),
        (x) => x.length === 2 && x[0] === `doc.txt: ${testo('pref.ripr.motivo.simbolico')}`,
        'the files not taken',
      );
      assert.deepEqual(await nonPresi.allTextContents(), [
        `doc.txt: ${testo('pref.ripr.motivo.simbolico')}`,
        `manca.png: ${testo('pref.ripr.motivo.assente')}`,
      ]);
    });
  });

  test('an older file holding a value no restore takes: the start says the copy failed, the card names the row', async () => {
    await conProva(browser, { nome: 'copie-limiti' }, async ({ page, server, dataDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'File vecchio' } });
      // Written as an older program could: no command takes a quantity above 10^15 any more.
      execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), `
        INSERT INTO computi (id, project_id, titolo) VALUES ('c-vecchio', '${p.id}', 'Computo');
        INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario)
          VALUES ('r-vecchia', 'c-vecchio', 'Scavo', 1e16, 1);`]);
      const motivo = 'la copia non si potrebbe ripristinare: tabella righe_computo, colonna qty, riga 1: numero fuori dai limiti';
      const fallita = `L'ultima copia automatica non è riuscita: ${motivo}`;
      await caricaPagina(page, server);
      await page.locator('.toast-error', { hasText: fallita }).waitFor();
      const cartella = await ipc(server, 'cartella_copie_sicurezza');
      await page.click('[data-vista=preferenze]');
      const card = page.locator('[data-card=copie]');
      await card.locator('.pref-copie-fallita', { hasText: fallita }).waitFor();
      await card.getByRole('button', { name: testo('pref.copie.ora') }).click();
      await page.locator('.toast-error', { hasText: `errore: ${motivo}` }).waitFor();
      assert.deepEqual((await readdir(cartella)).filter((n) => n.endsWith('.tmelarchivio')), [], 'no copy was answered ok');
      await card.getByText(testo('pref.copie.vuoto')).waitFor();

      // Mended, the copy goes through and the card stops saying it failed.
      execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), "UPDATE righe_computo SET qty = 2 WHERE id = 'r-vecchia'"]);
      await card.getByRole('button', { name: testo('pref.copie.ora') }).click();
      await page.locator('.toast-success', { hasText: /^Copia fatta: 1 progetto/ }).waitFor();
      assert.equal(await card.locator('.pref-copie-fallita').count(), 0);
    });
  });

  test('copy elsewhere read back; a chosen file that is not a copy, or is too new, restores nothing', async () => {
    const altrove = await tempDir('tmp-altrove');
    try {
      await conProva(browser, { nome: 'copie-file' }, async ({ page, server }) => {
        await ipc(server, 'create_project', { input: { name: 'Ponte Altrove' } });
        await ipc(server, 'copia_sicurezza_ora');
        const cartella = await ipc(server, 'cartella_copie_sicurezza');
        await caricaPagina(page, server);
        await page.click('[data-vista=preferenze]');
        const card = page.locator('[data-card=copie]');
        await card.locator('tbody tr').first().waitFor();
        assert.deepEqual(await card.locator('thead th').allTextContents(), [
          testo('pref.copie.col.quando'), testo('pref.copie.col.progetti'), testo('pref.copie.col.peso'), testo('pref.copie.col.versione'), '',
        ]);

        // The page's chooser, titled as asked, opened on `dove`.
        const dialogo = page.locator('.modal.file-browser');
        const sceglie = async (bottone, titolo, dove) => {
          await card.getByRole('button', { name: testo(bottone) }).click();
          await dialogo.waitFor();
          await dialogo.getByText(testo(titolo)).waitFor();
          await vaiNelDialogo(dialogo, dove);
          await page.waitForFunction((d) => document.querySelector('.fb-percorso')?.value === d, dove);
        };

        await sceglie('pref.copie.altrove', 'pref.copie.scegliDove', altrove);
        await dialogo.locator('.modal-piede .btn-primary').click();
        await page.locator('.toast-success', { hasText: /^Copia salvata: 1 progetto, \d[\d.]* KB\.$/ }).waitFor();
        const salvate = (await readdir(altrove)).filter((n) => n.endsWith('.tmelarchivio'));
        assert.equal(salvate.length, 1);
        const salvata = join(altrove, salvate[0]);
        const letta = JSON.parse(execFileSync('/usr/bin/python3', ['-c', `
import json,sys
a=json.load(open(sys.argv[1],encoding="utf-8"))
print(json.dumps([a["format"],a["version"],[p["name"] for p in a["tabelle"]["projects"]]]))`, salvata], { encoding: 'utf8' }));
        assert.deepEqual(letta, ['tarvomelin-archivio', 1, ['Ponte Altrove']]);

        // Neither file is put back: the archive keeps its project and no protective copy is made.
        const intatto = async () => {
          assert.deepEqual((await ipc(server, 'list_projects', { includeArchived: true })).map((x) => x.name), ['Ponte Altrove']);
          assert.ok(!(await readdir(cartella)).some((n) => n.startsWith('prima-del-ripristino.')));
        };
        await writeFile(join(altrove, 'progetto.tmelarchivio'), JSON.stringify({ format: 'tarvomelin-progetto', tables: {} }));
        await writeFile(join(altrove, 'altro.txt'), 'non una copia');
        await sceglie('pref.copie.daFile', 'pref.copie.scegliFile', altrove);
        await dialogo.locator('.fb-voce', { hasText: 'progetto.tmelarchivio' }).waitFor();
        assert.equal(await dialogo.locator('.fb-voce', { hasText: 'altro.txt' }).count(), 0);
        await dialogo.locator('.fb-voce', { hasText: 'progetto.tmelarchivio' }).click();
        await dialogo.locator('.modal-piede .btn-primary').click();
        await page.locator('.toast-error', { hasText: 'questo file non è una copia di sicurezza di Tarvomelin' }).waitFor();
        assert.equal(await page.locator('.modal').count(), 0, 'no confirmation is asked');
        await intatto();

        const nuova = JSON.parse(await readFile(salvata, 'utf8'));
        await writeFile(join(altrove, 'nuova.tmelarchivio'), JSON.stringify({ ...nuova, version: 2, tabelle: { projects: [] } }));
        await sceglie('pref.copie.daFile', 'pref.copie.scegliFile', altrove);
        await dialogo.locator('.fb-voce', { hasText: 'nuova.tmelarchivio' }).click();
        await dialogo.locator('.modal-piede .btn-primary').click();
        await page.locator('.modal', { hasText: /Rimettere dentro la copia del .+\?/ }).getByRole('button', { name: testo('pref.ripr.ok') }).click();
        await page
          .locator('.toast-error', {
            hasText: "questa copia viene da una versione più nuova di Tarvomelin (formato 2): aggiorna l'app per ripristinarla",
          })
          .waitFor();
        await intatto();
      });
    } finally {
      await rm(altrove, { recursive: true, force: true });
    }
  });
});
