// Fields that never lose what they held, in English, German and Italian: the price list's year,
// the project's month of award, and the bill's numbers written with the other language's marks
// or with more decimals than shown. Each walk types what a user types and reads back what the
// program stored.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, avviaProva, caricaPagina, nuovaPagina, progettoConComputo, testoIn, trattieniIlPrimo } from './pagina.mjs';

const LINGUE = ['en', 'de', 'it'];

const piano = (s) => s.replace(/[\u00a0\u202f]/g, ' ');

describe('fields that keep what they held, in three languages', { timeout: limite(600_000) }, () => {
  let browser;
  let prova;

  before(async () => {
    browser = await launchBrowser();
    prova = await avviaProva(browser, { nome: 'campi' });
  });

  after(async () => {
    await prova?.chiudi();
    await browser?.close();
  });

  /** Runs `corpo(page, lingua)` in a fresh page of the interface in each language. */
  async function inOgniLingua(corpo) {
    for (const lingua of LINGUE) {
      const problems = [];
      const { context, page } = await nuovaPagina(browser, { archivio: { 'tarvomelin.lingua': lingua }, problems });
      try {
        await corpo(page, lingua);
        assert.deepEqual(problems, [], lingua);
      } finally {
        await context.close();
      }
    }
  }

  const erroreVisto = (page, testo) => page.locator('.toast.toast-error', { hasText: testo }).first().waitFor({ timeout: 10_000 });

  test('a price list’s year takes whole years 1900–2100 or none, and a refused one is kept', async () => {
    const { server } = prova;
    await inOgniLingua(async (page, lingua) => {
      const p = await ipc(server, 'create_libreria', { nome: `Listino ${lingua}` });
      await ipc(server, 'update_prezzario_meta', { id: p.id, meta: { nome: p.nome, fonte: null, anno: 2026, regione: null } });
      const salvataggi = [];
      page.on('request', (r) => {
        if (r.url().endsWith('/ipc/update_prezzario_meta')) salvataggi.push(r.postDataJSON().meta);
      });
      await caricaPagina(page, server);
      await page.click('[data-vista=prezzari]');
      const riga = page.locator(`tr[data-prezzario="${p.id}"]`);
      await riga.locator('button[name=modifica]').click();
      const dlg = page.locator('.modal');
      const anno = dlg.locator('input[name=anno]');
      const salva = dlg.getByRole('button', { name: testoIn(lingua, 'com.salva') });
      const mezzo = lingua === 'en' ? '2026.5' : '2026,5';
      const casi = [
        ['abc', testoIn(lingua, 'com.numeroNonValido', 'abc')],
        [mezzo, testoIn(lingua, 'com.numeroIntero', mezzo)],
        ['-5', testoIn(lingua, 'com.numeroFuoriIntervallo', '-5', '1900–2100')],
        ['24', testoIn(lingua, 'com.numeroFuoriIntervallo', '24', '1900–2100')],
        ['99999', testoIn(lingua, 'com.numeroFuoriIntervallo', '99999', '1900–2100')],
      ];
      // Typed and saved with one press: the field refuses, the year stays, nothing is saved.
      for (const [scritto, rifiuto] of casi) {
        await anno.fill(scritto);
        await salva.click();
        await erroreVisto(page, rifiuto);
        await attendiChe(() => anno.inputValue(), (v) => v === '2026', `${lingua} "${scritto}": the field shows the year kept`);
        assert.equal(await dlg.count(), 1, `${lingua} "${scritto}": the dialog stays open`);
      }
      // Left with Tab and then saved: nothing changed, so nothing is sent and nothing said saved.
      await anno.fill('abc');
      await anno.press('Tab');
      await salva.click();
      await dlg.waitFor({ state: 'detached' });
      // A year it takes is saved.
      await riga.locator('button[name=modifica]').click();
      await anno.fill('2027');
      await salva.click();
      await page.locator('.toast.toast-success', { hasText: testoIn(lingua, 'prz.meta.salvato') }).waitFor();
      const stored = async () => (await ipc(server, 'list_prezzari')).find((x) => x.id === p.id).anno;
      await attendiChe(stored, (a) => a === 2027, `${lingua}: the year typed was not stored`);
      assert.deepEqual(salvataggi.map((m) => m.anno), [2027], `${lingua}: the only save sent`);
    });
  });

  test('the month of award is read as the language writes it, stored year first, picked from a year', async () => {
    const { server, dataDir } = prova;
    const sql = (text) => execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), text]).toString();
    const mostrato = { en: '06/2024', de: '06.2024', it: '06/2024' };
    await inOgniLingua(async (page, lingua) => {
      const p = await ipc(server, 'create_project', { input: { name: `Aggiudicazione ${lingua}` } });
      // A month kept before in a form the field does not read: shown as kept, and marked.
      sql(`UPDATE projects SET mese_aggiudicazione='giugno 2024' WHERE id='${p.id}'`);
      const stored = async () => (await ipc(server, 'list_projects', { includeArchived: true })).find((x) => x.id === p.id).meseAggiudicazione;
      await apriProgetto(page, server, p.name, 'anagrafica');
      const campo = page.locator('input[name=meseAggiudicazione]');
      await attendiChe(() => campo.inputValue(), (v) => v === 'giugno 2024', `${lingua}: the kept text is shown`);
      assert.equal(await campo.getAttribute('aria-invalid'), 'true');
      assert.equal(await campo.getAttribute('title'), testoIn(lingua, 'comp.mese.daRiscrivere', 'giugno 2024'));

      await campo.fill(mostrato[lingua]);
      await campo.press('Tab');
      await attendiChe(stored, (m) => m === '2024-06', `${lingua}: "${mostrato[lingua]}" was not stored as 2024-06`);
      assert.equal(await campo.inputValue(), mostrato[lingua]);
      assert.equal(await campo.getAttribute('aria-invalid'), null);

      await campo.fill('13/2024');
      await campo.press('Tab');
      await erroreVisto(page, testoIn(lingua, 'comp.mese.nonValido', '13/2024'));
      assert.equal(await campo.inputValue(), mostrato[lingua]);

      await page.getByRole('button', { name: testoIn(lingua, 'comp.mese.scegli') }).click();
      const scelta = page.locator('.data-calendario');
      await scelta.locator('.data-cal-titolo', { hasText: '2024' }).waitFor();
      await scelta.getByRole('button', { name: testoIn(lingua, 'comp.mese.annoSucc') }).click();
      await scelta.locator('[data-mese="2025-09"]').click();
      await attendiChe(stored, (m) => m === '2025-09', `${lingua}: the month picked was not stored`);
      assert.equal(await campo.inputValue(), mostrato[lingua].replace('06', '09').replace('2024', '2025'));
      // The stored month survives a new start of the page.
      await caricaPagina(page, server);
      assert.equal(await stored(), '2025-09');
    });
  });

  test('bill numbers: the other language’s marks refused with the number as the language writes it; every decimal kept shown, none where whole numbers are kept', async () => {
    const { server } = prova;
    // language: [price typed with the other marks, as the language writes it], a quantity with
    // five decimals typed and shown, a quantity in the language's own marks and what it is.
    const casi = {
      en: { altro: ['1.234,56', '1,234.56'], decimali: ['1.235', '1.235'], proprio: ['1,234.5', 1234.5, '1,234.50'], quantitaAltra: ['1.234,5', '1,234.5'] },
      de: { altro: ['1,234.56', '1.234,56'], decimali: ['1,235', '1,235'], proprio: ['1.234,5', 1234.5, '1.234,50'], quantitaAltra: ['1,234.5', '1.234,5'] },
      it: { altro: ['1,234.56', '1.234,56'], decimali: ['1,235', '1,235'], proprio: ['1.234,5', 1234.5, '1.234,50'], quantitaAltra: ['1,234.5', '1.234,5'] },
    };
    await inOgniLingua(async (page, lingua) => {
      const c = casi[lingua];
      const { p, computo } = await progettoConComputo(server, `Computo ${lingua}`);
      const r = await ipc(server, 'create_riga', { computoId: computo.id, input: { descrizione: 'Massetto', qty: 2, prezzoUnitario: 10 } });
      const riga = async () => (await ipc(server, 'list_righe', { computoId: computo.id })).find((x) => x.id === r.id);
      await apriProgetto(page, server, p.name, 'computo');
      const prezzo = page.locator(`tr[data-riga="${r.id}"] input[name=prezzo]`);
      const qty = page.locator(`tr[data-riga="${r.id}"] input[name=qty]`);
      await prezzo.waitFor();
      // The row as loaded, its amount shown, before anything is typed.
      await attendiChe(
        async () => piano(await page.locator(`tr[data-riga="${r.id}"] [data-campo=importo]`).textContent()),
        (v) => v.includes('20'),
        `${lingua}: the row's amount is not shown`,
      );

      for (const [campo, [scritto, giusto]] of [
        [prezzo, c.altro],
        [qty, c.quantitaAltra],
      ]) {
        const prima = await campo.inputValue();
        await campo.focus();
        await attendiChe(() => page.evaluate(() => document.activeElement?.name ?? ''), (n) => n === 'prezzo' || n === 'qty', 'no focus');
        await campo.fill(scritto);
        await campo.press('Tab');
        await erroreVisto(page, testoIn(lingua, 'com.numeroAltriSegni', scritto, giusto));
        assert.equal(await campo.inputValue(), prima, `${lingua} "${scritto}": the field shows what it held`);
      }
      assert.deepEqual([(await riga()).qty, (await riga()).prezzoUnitario], [2, 10], `${lingua}: nothing stored`);

      await qty.fill(c.decimali[0]);
      await qty.press('Tab');
      await attendiChe(async () => (await riga()).qty, (q) => q === 1.235, `${lingua}: the quantity typed was not stored`);
      assert.equal(await qty.inputValue(), c.decimali[1], `${lingua}: every decimal kept is shown`);

      await qty.fill(c.proprio[0]);
      await qty.press('Tab');
      await attendiChe(async () => (await riga()).qty, (q) => q === c.proprio[1], `${lingua}: the quantity in the language's marks`);
      assert.equal(piano(await qty.inputValue()), c.proprio[2], `${lingua}: shown back`);

      // A subcontract's share of the row is a whole percentage: a third with decimals is refused.
      const s = await ipc(server, 'create_subappalto', { projectId: p.id });
      const quote = () => ipc(server, 'voci_di_subappalto', { subappaltoId: s.id });
      await page.locator('.navbar [data-scheda=subappalti]').click();
      const quota = page.locator('tr', { hasText: 'Massetto' }).locator('input');
      await quota.waitFor();
      const terzo = lingua === 'en' ? '33.333' : '33,333';
      await quota.fill(terzo);
      await quota.press('Tab');
      await erroreVisto(page, testoIn(lingua, 'com.numeroIntero', terzo));
      assert.equal(await quota.inputValue(), '', `${lingua}: the share shows what it held`);
      assert.deepEqual(await quote(), [], `${lingua}: no share stored`);
      await quota.fill('33');
      await quota.press('Tab');
      await attendiChe(quote, (v) => v.length === 1 && v[0][1] === 33, `${lingua}: the whole share was not stored`);
    });
  });

  test('a list title renamed and renamed back while the first save is held keeps the title typed last', async () => {
    const { server } = prova;
    const { context, page } = await nuovaPagina(browser, { archivio: { 'tarvomelin.lingua': 'de' } });
    try {
      const p = await ipc(server, 'create_project', { input: { name: 'Regie' } });
      const lista = await ipc(server, 'create_lista_economia', { projectId: p.id, titolo: 'Woche 1' });
      await apriProgetto(page, server, 'Regie', 'economia');
      const titolo = page.locator('input[name=titolo-lista]');
      await attendiChe(() => titolo.inputValue(), (v) => v === 'Woche 1', 'the list is not shown');
      const arrivati = await trattieniIlPrimo(page, 'update_lista_economia', 2500);
      for (const nuovo of ['Woche 2', 'Woche 1']) {
        await titolo.fill(nuovo);
        await titolo.press('Enter');
      }
      await attendiChe(() => arrivati.length, (n) => n === 2, 'the rename back did not reach the program');
      assert.deepEqual(arrivati.map((x) => x.titolo), ['Woche 2', 'Woche 1']);
      const salvata = async () => (await ipc(server, 'list_liste_economia', { projectId: p.id })).find((l) => l.id === lista.id);
      await attendiChe(salvata, (l) => l.titolo === 'Woche 1', 'the list kept the first rename');
    } finally {
      await context.close();
    }
  });
});
