// Texts in the user's language and in the project's, in Chromium against the real program. In
// German the breadcrumb's label, the schedule's month names and the visto's date come from the
// dictionaries and the interface's order of dates. In English, a project whose documents are
// Italian gets its first bill, its quadro economico's sums and its documents' file names in
// Italian, and in German once the user has switched its documents language.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, testoIn } from './pagina.mjs';


describe('texts in the interface language and in the documents language', { timeout: 300_000 }, () => {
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
      await page.locator('[data-fatture] tbody tr .fatture-visto', { hasText: '05.03.2025' }).waitFor();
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
});
