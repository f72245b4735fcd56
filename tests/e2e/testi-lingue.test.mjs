// Texts in the user's language and in the project's, in Chromium against the real program. In
// French the space before a colon, plurals by count (a row of one, a notice of one day or of
// twenty), sizes in octets, the question before a saved file replaces another and two bills'
// files that never share a name; in Italian the project's
// VAT on a new invoice, the visto's chosen date, the same question and codes in their order. In
// German the breadcrumb's label, the schedule's month names and the visto's date come from the
// dictionaries and the interface's order of dates. In English, a project whose documents are
// Italian gets its first bill, its quadro economico's sums and its documents' file names in
// Italian, and in German once the user has switched its documents language.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile, stat, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, testoIn, vaiNelDialogo } from './pagina.mjs';

/**
 * Saves through the page's file dialog, opened by `bottone`, under the name it proposes, over a
 * file already there: the dialog asks in `lingua`; cancelled, the file is untouched; asked again
 * and confirmed, it is replaced. Answers the name proposed.
 */
async function sostituisciDalDialogo(page, documentsDir, bottone, lingua) {
  const dialogo = page.locator('.modal.file-browser');
  await bottone.click();
  const nome = await dialogo.locator('input[name=nomeFile]').inputValue();
  const file = join(documentsDir, nome);
  await writeFile(file, 'vecchio');
  // The listing read before the file was there: the folder is read again by going into it.
  await vaiNelDialogo(dialogo, documentsDir);
  await dialogo.locator('.fb-voce', { hasText: nome }).waitFor();
  await dialogo.locator('input[name=nomeFile]').fill(nome);
  await dialogo.locator('.modal-piede .btn-primary').click();
  await dialogo.locator('.fb-sostituire', { hasText: testoIn(lingua, 'comp.file.sostituire', nome) }).waitFor();
  assert.equal(await dialogo.locator('.modal-piede .btn-primary').textContent(), testoIn(lingua, 'comp.file.sostituisci'));
  await dialogo.locator('.modal-piede .btn', { hasText: testoIn(lingua, 'com.annulla') }).click();
  await dialogo.waitFor({ state: 'detached' });
  assert.equal(await readFile(file, 'utf8'), 'vecchio');

  await bottone.click();
  await dialogo.locator('.modal-piede .btn-primary').click();
  await dialogo.locator('.fb-sostituire').waitFor();
  await dialogo.locator('.modal-piede .btn-primary').click();
  await dialogo.waitFor({ state: 'detached' });
  await attendiChe(async () => (await stat(file)).size, (n) => n > 100, `${nome} replaced`);
  return nome;
}


describe('texts in the interface language and in the documents language', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('in German: the breadcrumb label, the schedule months and the visto date', async () => {
    const archivio = { 'tarvomelin.lingua': 'de' };
    await conProva(browser, { nome: 'testi-de', archivio, viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Schule' } });
      const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Arbeiten' } });
      const r = await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: 'Aushub', qty: 1, prezzoUnitario: 1000 } });
      await ipc(server, 'crono_testata', { computoId: c.id, consegna: '2025-01-06', tempoUtileGg: 100, scala: 'mesi' });
      await ipc(server, 'crono_riga', {
        computoId: c.id, rigaId: r.id, durataGg: 40, inizioTipo: 'consegna', inizioData: null, verso: null, genere: null, scartoGg: 0,
      });
      await ipc(server, 'set_computo_semplificata', { id: c.id, semplificata: true });
      const f = await ipc(server, 'create_fattura', { computoId: c.id });
      await ipc(server, 'update_fattura', {
        id: f.id,
        input: { numero: '1', data: null, emittente: 'Bau GmbH', descrizione: '', imponibile: 500, iva: 22, visto: true, dataVisto: '2025-03-05', note: '' },
      });

      await apriProgetto(page, server, 'Schule', 'crono');
      assert.equal(await page.locator('nav.briciole').getAttribute('aria-label'), testoIn('de', 'nav.briciole'));
      const mesi = page.locator('table.crono-tabella .crono-periodi').first().locator('.crono-periodo > div:not(.crono-anno)');
      const nomi = await attendiChe(() => mesi.allTextContents(), (l) => l.length >= 4, 'the schedule shows its months');
      assert.deepEqual(nomi.slice(0, 4), [1, 2, 3, 4].map((m) => testoIn('de', `crono.mese.${m}`)));
      assert.equal(nomi[2], 'März');

      await page.locator('.navbar [data-scheda=contabilita]').click();
      const visto = page.locator('[data-fatture] tbody tr .fatture-visto input[name=dataVisto]');
      await attendiChe(() => visto.inputValue(), (v) => v === '05.03.2025', 'the visto date as German writes it');
    });
  });

  test('in English, the texts written into an Italian project are Italian, then German after a switch', async () => {
    const archivio = { 'tarvomelin.lingua': 'en' };
    await conProva(browser, { nome: 'testi-doc', archivio }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Lingua' } });
      await ipc(server, 'update_project', { id: p.id, input: { name: 'Scuola Lingua', docLang: 'it' } });
      const progetto = async () => (await ipc(server, 'list_projects', { includeArchived: true })).find((x) => x.id === p.id);

      // The first bill, made when the project opens, is titled in Italian.
      await apriProgetto(page, server, 'Scuola Lingua', 'computo');
      const [c] = await attendiChe(() => ipc(server, 'list_computi', { projectId: p.id }), (l) => l.length === 1, 'first bill');
      assert.equal(c.titolo, testoIn('it', 'prog.computo.titoloNuovo'));
      await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: 'Scavo', qty: 1, prezzoUnitario: 1000, iva: 10 } });

      // The sums of the quadro economico: a new sum and the VAT sum of the works.
      const descrizioni = async () => (await ipc(server, 'quadro_economico', { projectId: p.id })).somme.map((s) => s.descrizione);
      const aggiungi = async (chiave, attese) => {
        await page.getByRole('button', { name: testoIn('en', chiave) }).click();
        return attendiChe(descrizioni, (d) => d.length === attese, `${chiave} stored`);
      };
      await page.locator('.navbar [data-scheda=qe]').click();
      await aggiungi('qe.btn.somma', 1);
      assert.deepEqual(await aggiungi('qe.btn.iva', 2), [testoIn('it', 'qe.somma.nuova'), testoIn('it', 'qe.riga.ivaLavori', 10)]);

      // The file name the documents tab proposes.
      const nomeProposto = async () => {
        await page.locator('.navbar [data-scheda=elaborati]').click();
        await page.locator('button[name=computo-pdf]').click();
        const dialogo = page.locator('.modal.file-browser');
        const nome = await dialogo.locator('input[name=nomeFile]').inputValue();
        await dialogo.locator('.modal-piede .btn', { hasText: testoIn('en', 'com.annulla') }).click();
        await dialogo.waitFor({ state: 'detached' });
        return nome;
      };
      assert.equal(await nomeProposto(), `${testoIn('it', 'elab.computo.tit')} - Scuola Lingua.pdf`);

      // The user switches the project's documents to German: what follows is German.
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      await page.locator('select[name=docLang]').selectOption('de');
      await page.locator('[data-testid=stato-salvataggio][data-stato=salvato]').waitFor();
      assert.equal((await progetto()).docLang, 'de');
      await page.locator('.navbar [data-scheda=qe]').click();
      assert.equal((await aggiungi('qe.btn.somma', 3))[2], testoIn('de', 'qe.somma.nuova'));
      assert.equal(await nomeProposto(), `${testoIn('de', 'elab.computo.tit')} - Scuola Lingua.pdf`);
      await page.locator('.navbar [data-scheda=computo]').click();
      await page.getByRole('button', { name: testoIn('en', 'computo.rail.computi') }).click();
      await page.getByRole('button', { name: testoIn('en', 'prog.computi.nuovo') }).click();
      const computi = await attendiChe(() => ipc(server, 'list_computi', { projectId: p.id }), (l) => l.length === 2, 'new bill');
      assert.equal(computi[1].titolo, testoIn('de', 'prog.computo.titoloNuovo'));
    });
  });

  test('in French: the colon, plurals by count, sizes, the replace question and the bills\' file names', async () => {
    const archivio = { 'tarvomelin.lingua': 'fr' };
    const fr = (chiave, ...args) => testoIn('fr', chiave, ...args);
    await conProva(browser, { nome: 'testi-fr', archivio, viewport: { width: 1280, height: 800 } }, async ({ server, page, dataDir, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'École' } });
      await ipc(server, 'update_project', { id: p.id, input: { name: 'École', avvioProcedura: '2024-03-01', docLang: 'it' } });
      const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: testoIn('it', 'elab.computo.tit') } });
      await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: 'Fouille', qty: 1, prezzoUnitario: 100 } });

      // One row of one without a category: the singular; the totals' labels with their colon.
      await apriProgetto(page, server, 'École', 'computo');
      await page.locator('.avviso', { hasText: fr('computo.tol.senza.uno', 1, 1) }).waitFor();
      const etichetta = fr('com.etichetta', fr('computo.tot.imponibile'));
      assert.match(etichetta, /^Montant HT\u00a0:$/);
      await page.getByText(etichetta).first().waitFor();

      // The project's bill and the single bill of the same title propose two names.
      await page.locator('.navbar [data-scheda=elaborati]').click();
      const dialogo = page.locator('.modal.file-browser');
      const proposto = async (bottone) => {
        await page.locator(bottone).click();
        const nome = await dialogo.locator('input[name=nomeFile]').inputValue();
        await dialogo.locator('.modal-piede .btn', { hasText: fr('com.annulla') }).click();
        await dialogo.waitFor({ state: 'detached' });
        return nome;
      };
      const delProgetto = await proposto('button[name=computo-pdf]');
      assert.equal(delProgetto, `${testoIn('it', 'elab.computo.tit')} - École.pdf`);
      assert.equal(
        await proposto('[data-carta=computoSingolo] button[name=computoSingolo-pdf]'),
        `${testoIn('it', 'elab.file.computoSingolo', testoIn('it', 'elab.computo.tit'), 'École')}.pdf`,
      );

      // Saving over a file asks first, in French.
      const nome = await sostituisciDalDialogo(page, documentsDir, page.locator('button[name=computo-pdf]'), 'fr');
      assert.equal(nome, delProgetto);

      // The register of issued documents gives sizes in octets, with the French decimal mark.
      execFileSync('sqlite3', [
        join(dataDir, 'tarvomelin.sqlite'),
        `INSERT INTO documenti_emessi (id, project_id, computo_id, tipo, nome_file, sha256, byte, created_at) VALUES ('d1','${p.id}',NULL,'Libretto','L.pdf','${'a'.repeat(64)}',3250586,'2026-03-02T10:00:00Z'),` +
          `('d2','${p.id}',NULL,'Conto','C.pdf','${'b'.repeat(64)}',587,'2026-03-01T10:00:00Z')`,
      ]);
      await page.locator('[data-sotto=emessi]').click();
      const righe = page.locator('.emessi-tabella tbody tr');
      await righe.nth(1).waitFor();
      assert.deepEqual(await righe.evaluateAll((r) => r.map((x) => x.cells[3].textContent)), ['3,1\u00a0Mo', '587\u00a0o']);

      // A notice of one day reads in the singular, one of twenty in the plural.
      for (const [nome, inizio] of [['Un jour', '2025-03-02'], ['Vingt jours', '2025-03-21']]) {
        await ipc(server, 'create_subappalto', { projectId: p.id });
        const { id, projectId, posizione, ...dati } = (await ipc(server, 'list_subappalti', { projectId: p.id })).at(-1);
        await ipc(server, 'update_subappalto', { id, input: { ...dati, subappaltatore: nome, dataTrasmissione: '2025-03-01', dataInizio: inizio } });
      }
      await page.locator('.navbar [data-scheda=subappalti]').click();
      await page.locator('.ctx-elenco li', { hasText: 'Un jour' }).click();
      await page.locator('.avviso-danger', { hasText: fr('sub.preavviso.corto.uno', 1) }).waitFor();
      await page.locator('.ctx-elenco li', { hasText: 'Vingt jours' }).click();
      await page.locator('.avviso-sage', { hasText: fr('sub.preavviso.ok.molti', 20) }).waitFor();
      assert.deepEqual(
        [fr('sub.preavviso.corto.uno', 1), fr('sub.preavviso.ok.molti', 20)],
        ['Préavis de seulement 1 jour', 'Préavis de 20 jours\u00a0: respecté'],
      );
    });
  });

  test('in Italian: the project\'s VAT on a new invoice, the visto\'s date, the replace question and codes in order', async () => {
    await conProva(browser, { nome: 'testi-it', viewport: { width: 1280, height: 800 } }, async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await ipc(server, 'update_project', { id: p.id, input: { name: 'Scuola', ivaDefault: 10, docLang: 'it' } });
      const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
      await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: 'Scavo', qty: 1, prezzoUnitario: 1000 } });
      await ipc(server, 'set_computo_semplificata', { id: c.id, semplificata: true });
      const libreria = await ipc(server, 'create_libreria', { nome: 'Listino Codici' });
      for (const codice of ['3.01.10', '3.01.2', '3.01.1', '3.01'])
        await ipc(server, 'create_voce', { prezzarioId: libreria.id, input: { codice, descrizione: `Voce ${codice}`, prezzo: 1 } });

      // A new invoice proposes the project's 10 %; ticked, its visto is dated today, and any
      // other day can be chosen.
      await apriProgetto(page, server, 'Scuola', 'contabilita');
      await page.getByRole('button', { name: testoIn('it', 'fatt.nuova') }).click();
      const riga = page.locator('[data-fatture] tbody tr[data-fattura]').first();
      assert.equal(await riga.locator('input[name=iva]').inputValue(), '10,00');
      await riga.locator('input[name=visto]').check();
      const data = riga.locator('input[name=dataVisto]');
      const oggi = new Date();
      const due = (n) => String(n).padStart(2, '0');
      const iso = `${oggi.getFullYear()}-${due(oggi.getMonth() + 1)}-${due(oggi.getDate())}`;
      assert.equal(await data.inputValue(), `${due(oggi.getDate())}/${due(oggi.getMonth() + 1)}/${oggi.getFullYear()}`);
      const fattura = async () => (await ipc(server, 'list_fatture', { computoId: c.id }))[0];
      await attendiChe(fattura, (f) => f.visto && f.dataVisto === iso, 'the visto dated today');
      await data.fill('05/03/2025');
      await data.press('Tab');
      await attendiChe(fattura, (f) => f.dataVisto === '2025-03-05', 'the visto dated as chosen');
      assert.equal((await fattura()).iva, 10);

      // Saving over a file asks first, in Italian.
      await page.locator('.navbar [data-scheda=elaborati]').click();
      await sostituisciDalDialogo(page, documentsDir, page.locator('[data-carta=computoSingolo] button[name=computoSingolo-pdf]'), 'it');

      // A price list's codes, piece by piece as numbers.
      await page.locator('.briciola-link').click();
      await page.locator('.navbar [data-vista=prezzari]').click();
      await page.locator(`tr[data-prezzario="${libreria.id}"] button[name=sfoglia]`).click();
      const codici = page.locator('tr[data-voce] input[name=codice]');
      await attendiChe(() => codici.count(), (n) => n === 4, 'the four items');
      assert.deepEqual(await codici.evaluateAll((l) => l.map((e) => e.value)), ['3.01', '3.01.1', '3.01.2', '3.01.10']);
    });
  });
});
