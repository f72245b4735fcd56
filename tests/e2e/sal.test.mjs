// The accounting tab of a project: the bill and its mode, the SAL tabs, the editor's rows and
// warnings, the payment-certificate preview, the subcontractors' shares and the print area, in
// Chromium against the real program, with data made through the commands.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite, postIpc } from './harness.mjs';
import { attendiChe, conProva, testo, testoIn, trattieniIlPrimo, trattieniLaPrimaRisposta } from './pagina.mjs';

/** The amount as the page writes it (euro, interface locale). */
const eur = (page, n) =>
  page.evaluate(
    (n) => new Intl.NumberFormat('it-IT', { style: 'currency', currency: 'EUR', minimumFractionDigits: 2, useGrouping: true }).format(n),
    n,
  );

/** A date as the page writes it: the calendar day itself, whatever the time zone. */
const data = (page, iso) =>
  page.evaluate(
    (iso) => new Date(iso).toLocaleDateString('it-IT', { day: '2-digit', month: 'short', year: 'numeric', timeZone: 'UTC' }),
    iso,
  );

/** Today's local calendar date, year-month-day. */
function oggi() {
  const d = new Date();
  const due = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${due(d.getMonth() + 1)}-${due(d.getDate())}`;
}

const spazi = (s) => s.replace(/\s+/g, ' ').trim();

describe('accounting tab and SAL views', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  async function conProgramma(corpo) {
    await conProva(browser, { nome: 'sal', viewport: { width: 1400, height: 900 } }, async ({ server, page, dataDir, documentsDir }) => {
      const sql = (text) => execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), text]).toString();
      await corpo({ server, page: Object.assign(page, { server }), sql, dataDir, documentsDir });
    });
  }

  /**
   * Loads the page afresh (the project list is read at start), opens project `nome`, waits for
   * its bills, and shows the accounting tab.
   */
  async function apriContabilita(page, nome) {
    // The page keeps its token for the session once it has taken it out of the address.
    if (page.url().startsWith(page.server.origin)) await page.reload();
    else await page.goto(page.server.url);
    await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
    await page.click('[data-vista=progetti]');
    await page.locator('.prj-nome', { hasText: new RegExp(`^${nome}$`) }).click();
    await page.locator('[data-progetto][data-pronto]').waitFor();
    await page.locator('.navbar [data-scheda=contabilita]').click();
    await page.locator('.contabilita, .vuoto-centrato').first().waitFor();
  }

  /** Shows another tab and the accounting tab again: the tab reads everything anew. */
  async function riapri(page) {
    await page.locator('.navbar [data-scheda=anagrafica]').click();
    await page.locator('.navbar [data-scheda=contabilita]').click();
    await page.locator('.contabilita, .vuoto-centrato').first().waitFor();
  }

  async function computo(server, projectId, titolo, righe = [], campi = {}) {
    const c = await ipc(server, 'create_computo', { projectId, input: { titolo } });
    if (campi.aCorpo) await ipc(server, 'set_computo_a_corpo', { id: c.id, aCorpo: true });
    const ids = [];
    for (const r of righe) ids.push((await ipc(server, 'create_riga', { computoId: c.id, input: r })).id);
    return { ...c, righe: ids };
  }

  const toast = (page, text) => page.locator('.toast', { hasText: text }).first().waitFor();
  const suggerimento = (page) => page.getByText(testo('cont.sottoSoglia'));
  const spunta = (page, chiave) => page.locator('label', { hasText: testo(chiave) }).locator('input[type=checkbox]');
  const rigaCert = (page, chiave, ...args) =>
    page.locator('[data-certificato] .sal-cert-riga', { hasText: testo(chiave, ...args) });

  test('the tab: no bill, one bill, two bills, the two modes and the 40,000 € hint', async () => {
    await conProgramma(async ({ server, page, sql }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Conti' } });
      await apriContabilita(page, 'Scuola Conti');
      // Opening the project gave it a first bill; without any the tab says only that.
      sql(`DELETE FROM computi WHERE project_id='${p.id}'`);
      await riapri(page);
      await page.getByText(testo('cont.vuoto')).waitFor();
      assert.equal(await page.locator('.contabilita').count(), 0);
      assert.equal(await page.getByText(testo('cont.tab.sal')).count(), 0);

      // One bill below the threshold: no selector, the hint in SAL mode.
      const a = await computo(server, p.id, 'Lotto A', [{ descrizione: 'Scavo', qty: 1, prezzoUnitario: 39999.99 }]);
      await riapri(page);
      await suggerimento(page).waitFor();
      assert.equal(await page.locator('.contabilita select').count(), 0);
      await page.getByText(testo('sal.vuoto')).waitFor();

      // Simplified mode: stored, the invoices panel in place of the SALs, no hint.
      await page.getByRole('button', { name: testo('cont.tab.semplificata') }).click();
      await page.locator('[data-fatture]').waitFor();
      assert.equal(await suggerimento(page).count(), 0);
      assert.equal(await page.getByText(testo('sal.vuoto')).count(), 0);
      assert.equal(sql(`SELECT semplificata FROM computi WHERE id='${a.id}'`).trim(), '1');

      // Two bills: the selector lists them by title; the mode follows each bill.
      const b = await computo(server, p.id, 'Lotto B', [{ descrizione: 'Muro', qty: 2, prezzoUnitario: 20000 }]);
      const c = await computo(server, p.id, 'Lotto C');
      await riapri(page);
      const scelta = page.locator('.contabilita select');
      assert.equal(await page.locator('.contabilita select').count(), 1);
      assert.deepEqual(await scelta.locator('option').allTextContents(), ['Lotto A', 'Lotto B', 'Lotto C']);
      await page.locator('[data-fatture]').waitFor();
      await page.getByText(testo('cont.computoRif')).waitFor();

      await scelta.selectOption(b.id);
      await page.getByText(testo('sal.titolo', 'Lotto B')).waitFor();
      assert.equal(await suggerimento(page).count(), 0); // 40,000 exactly
      await scelta.selectOption(c.id);
      await page.getByText(testo('sal.titolo', 'Lotto C')).waitFor();
      assert.equal(await suggerimento(page).count(), 0); // 0

      // Back to SAL mode on A, through the buttons; the choice survives a change of bill.
      await scelta.selectOption(a.id);
      await page.locator('[data-fatture]').waitFor();
      await page.getByRole('button', { name: testo('cont.tab.sal') }).click();
      await suggerimento(page).waitFor();
      await scelta.selectOption(b.id);
      await page.getByText(testo('sal.titolo', 'Lotto B')).waitFor();
      await scelta.selectOption(a.id);
      await page.getByText(testo('sal.titolo', 'Lotto A')).waitFor();
      await suggerimento(page).waitFor();
      assert.equal(sql(`SELECT semplificata FROM computi WHERE id='${a.id}'`).trim(), '0');

      // The tab opens again on the bill the accounts were last kept on, after a reload too;
      // without a remembered choice, on the bill that holds the SALs.
      await ipc(server, 'create_sal', { computoId: b.id, data: '2026-03-01' });
      await scelta.selectOption(b.id);
      await page.getByText(testo('sal.titolo', 'Lotto B')).waitFor();
      await apriContabilita(page, 'Scuola Conti');
      await page.getByText(testo('sal.titolo', 'Lotto B')).waitFor();
      await page.evaluate((id) => localStorage.removeItem(`tarvomelin.contabilita.${id}`), p.id);
      await apriContabilita(page, 'Scuola Conti');
      await page.getByText(testo('sal.titolo', 'Lotto B')).waitFor();
    });
  });

  test('the invoices of simplified mode: fields saved, visto, printed totals, threshold, delete', async () => {
    await conProgramma(async ({ server, page, sql }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Fatture Semplici' } });
      await apriContabilita(page, 'Fatture Semplici');
      const [c] = await ipc(server, 'list_computi', { projectId: p.id });
      for (const d of ['a', 'b']) await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: d, qty: 1, prezzoUnitario: 0.125 } });
      await ipc(server, 'set_computo_semplificata', { id: c.id, semplificata: true });
      await riapri(page);
      await page.getByText(testo('fatt.vuoto')).waitFor();

      const nuova = page.getByRole('button', { name: testo('fatt.nuova') });
      const righe = page.locator('[data-fatture] tbody tr');
      await nuova.click();
      await righe.nth(0).waitFor();
      await nuova.click();
      await righe.nth(1).waitFor();
      const elenco = () => ipc(server, 'list_fatture', { computoId: c.id });
      // The invoices as stored once `prova` holds for them: a save answers a moment after the
      // field is left, and later on a busy machine, so the wait names what never came.
      const attendi = (prova) => attendiChe(elenco, prova, 'the invoices as saved');

      const prima = righe.nth(0);
      await prima.locator('input[name=numero]').fill('1/2025');
      await prima.locator('input[name=emittente]').fill('Edil Srl');
      await prima.locator('input[name=imponibile]').fill('1000');
      await prima.locator('input[name=imponibile]').press('Enter');
      await prima.locator('input[name=visto]').check();
      let [f1] = await attendi(([f]) => f.visto && f.imponibile === 1000);
      assert.deepEqual([f1.numero, f1.emittente, f1.imponibile, f1.visto, f1.dataVisto], ['1/2025', 'Edil Srl', 1000, true, oggi()]);

      const seconda = righe.nth(1);
      await seconda.locator('input[name=imponibile]').fill('500,5');
      await seconda.locator('input[name=imponibile]').press('Enter');
      await seconda.locator('input[name=iva]').fill('10');
      await seconda.locator('input[name=iva]').press('Enter');
      await attendi((f) => f[1].iva === 10 && f[1].imponibile === 500.5);
      assert.equal(spazi(await seconda.locator('[data-col=totale]').textContent()), spazi(await eur(page, 550.55)));
      const tot = async (k) => spazi(await page.locator(`[data-fatture] [data-totale=${k}]`).textContent());
      assert.equal(await tot('imponibile'), spazi(await eur(page, 1500.5)));
      assert.equal(await tot('conIva'), spazi(await eur(page, 1770.55)));
      assert.equal(await tot('computo'), spazi(await eur(page, 0.26))); // two rows of 0,13
      assert.equal(await tot('vistate'), '1/2');
      assert.equal(await page.getByText(testo('fatt.oltreSoglia')).count(), 0);

      // A date already there is kept on ticking; unticking clears it.
      sql(`UPDATE fatture SET data_visto='2025-02-01' WHERE id='${f1.id}'`);
      await riapri(page);
      await righe.nth(1).waitFor();
      await prima.locator('input[name=visto]').uncheck();
      [f1] = await attendi(([f]) => !f.visto);
      assert.equal(f1.dataVisto, null);

      // The invoiced total alone reaches the threshold.
      await seconda.locator('input[name=imponibile]').fill('39000');
      await seconda.locator('input[name=imponibile]').press('Enter');
      await page.getByText(testo('fatt.oltreSoglia')).waitFor();

      // Deleting asks first, naming an invoice without number so.
      await seconda.getByRole('button', { name: testo('fatt.elimina.hint') }).click();
      const dialogo = page.getByRole('dialog');
      await dialogo.getByText(testo('fatt.elimina.tit', testo('fatt.senzaNumero'))).waitFor();
      await dialogo.getByRole('button', { name: testo('fatt.elimina.ok') }).click();
      await page.waitForFunction(() => document.querySelectorAll('[data-fatture] tbody tr').length === 1);
      assert.equal((await elenco()).length, 1);
    });
  });

  test('an invoice asked for while the list is on its way is listed beside the stored one', async () => {
    await conProgramma(async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Fatture Tardi' } });
      await apriContabilita(page, 'Fatture Tardi');
      const [c] = await ipc(server, 'list_computi', { projectId: p.id });
      await ipc(server, 'set_computo_semplificata', { id: c.id, semplificata: true });
      const f = await ipc(server, 'create_fattura', { computoId: c.id });
      await ipc(server, 'update_fattura', {
        id: f.id,
        input: { numero: '9/2025', data: null, emittente: '', descrizione: '', imponibile: 100, iva: 22, visto: false, dataVisto: null, note: '' },
      });
      await trattieniLaPrimaRisposta(page, 'list_fatture', 1500);
      await riapri(page);
      await page.getByRole('button', { name: testo('fatt.nuova') }).click();
      const numeri = page.locator('[data-fatture] tbody tr input[name=numero]');
      await attendiChe(() => numeri.evaluateAll((n) => n.map((x) => x.value).join('|')), (v) => v === '9/2025|', 'the invoice made left the list');
      // The hold goes, once the replies it is handing over have gone: a reply still in its hands
      // when the page closes is lost with an error.
      await page.unrouteAll({ behavior: 'wait' });
    });
  });

  for (const lingua of ['it', 'sl'])
    test(`invoices in ${lingua}: amounts grouped in thousands, one typed with three decimals kept in cents`, async () => {
      await conProgramma(async ({ server, page }) => {
        await ipc(server, 'imposta_lingua_ui', { lingua });
        const p = await ipc(server, 'create_project', { input: { name: 'Fatture Mille' } });
        await apriContabilita(page, 'Fatture Mille');
        await page.waitForFunction((l) => document.documentElement.lang === l, lingua);
        const [c] = await ipc(server, 'list_computi', { projectId: p.id });
        await ipc(server, 'set_computo_semplificata', { id: c.id, semplificata: true });
        for (const imponibile of [8333.33, 1]) {
          const f = await ipc(server, 'create_fattura', { computoId: c.id });
          await ipc(server, 'update_fattura', {
            id: f.id,
            input: { numero: '', data: null, emittente: '', descrizione: '', imponibile, iva: 22, visto: false, dataVisto: null, note: '' },
          });
        }
        await riapri(page);
        const righe = page.locator('[data-fatture] tbody tr');
        await righe.nth(1).waitFor();
        const campo = righe.nth(1).locator('input[name=imponibile]');
        await campo.fill('1234,565');
        await campo.press('Enter');
        await attendiChe(() => ipc(server, 'list_fatture', { computoId: c.id }), (f) => f[1]?.imponibile === 1234.57, 'amount stored in cents');
        await attendiChe(() => campo.inputValue(), (v) => v === '1.234,57', 'the amount shown in cents');
        // 8.333,33 + 1.234,57; with VAT 10.166,66 + 1.506,18, each invoice's total as printed.
        await page.waitForFunction(() => document.querySelector('[data-totale=imponibile]')?.textContent?.startsWith('9.567,90'));
        assert.equal(spazi(await page.locator('[data-totale=conIva]').textContent()), '11.672,84 €');
        assert.equal(spazi(await righe.nth(1).locator('[data-col=totale]').textContent()), '1.506,18 €');
        assert.doesNotMatch(spazi(await page.locator('[data-fatture]').textContent()), /(^|[^\d.])\d{4},\d\d/);
      });
    });

  for (const lingua of ['fr', 'it'])
    test(`${lingua}: the advance left and the final account beside the SAL, and date refusals in the interface's words`, async () => {
      await conProgramma(async ({ server, page }) => {
        await ipc(server, 'imposta_lingua_ui', { lingua });
        const p = await ipc(server, 'create_project', { input: { name: 'Anticipo Visto', anticipazionePct: 20 } });
        const c = await computo(server, p.id, 'Opere', [{ descrizione: 'Opere', qty: 100, prezzoUnitario: 1000 }]);
        for (const [d, q] of [['2026-03-10', 30], ['2026-04-10', 80]]) {
          const s = await ipc(server, 'create_sal', { computoId: c.id, data: d });
          const [r] = await ipc(server, 'list_sal_righe', { salId: s.id });
          await ipc(server, 'update_sal_riga', { id: r.id, qtaEseguita: q });
        }
        await apriContabilita(page, 'Anticipo Visto');
        await page.waitForFunction((l) => document.documentElement.lang === l, lingua);
        const cifre = (t) => (t ?? '').replace(/[^\d,]/g, '');
        const valore = (loc) => loc.locator('.numero').textContent().then(cifre);
        const residua = page.locator('[data-anticipazione-residua]');
        const conto = page.locator('[data-conto-finale]');
        const righeConto = async () => Promise.all([0, 1, 2, 3].map((i) => valore(conto.locator('.sal-cert-riga').nth(i))));

        // SAL 2, the last, closes the accounts: no certificate issued, 80,000.00 less the advance
        // of 20,000.00, which the balance recovers whole; the advance left shows once, there.
        await conto.getByText(testoIn(lingua, 'stampa.contoFinale.saldoRiga')).waitFor();
        assert.deepEqual(await righeConto(), ['80000,00', '20000,00', '20000,00', '60000,00']);
        await conto.getByText(testoIn(lingua, 'stampa.contoFinale.senzaCertificati')).waitFor();
        assert.equal(await residua.count(), 1);
        assert.equal(await valore(residua), '20000,00');
        await conto.locator('[data-saldo-comprende]').waitFor();

        // A quantity saved moves the balance, as the papers would print it.
        const campo = page.locator('.sal-tabella tbody tr').first().locator('input');
        await campo.fill('90');
        await campo.press('Enter');
        await attendiChe(righeConto, (v) => v.join(' ') === '90000,00 20000,00 20000,00 70000,00', 'the final account after 90,000.00');

        // SAL 1: the advance left after it, no final account.
        await page.locator('.sal-scheda[data-sal="1"] [role=tab]').click();
        await attendiChe(() => valore(residua), (v) => v === '14000,00', 'the advance left after SAL 1');
        assert.equal(await conto.count(), 0);

        // Dates out of order are refused in the interface's language, naming both dates.
        const giorno = (iso) =>
          page.evaluate((iso) => new Date(iso).toLocaleDateString(document.documentElement.lang === 'fr' ? 'fr-FR' : 'it-IT', { day: '2-digit', month: 'short', year: 'numeric', timeZone: 'UTC' }), iso);
        const errore = async (chiave, ...args) => testoIn(lingua, 'com.errore', testoIn(lingua, chiave, ...args));
        const campoData = page.locator('.sal-editor input[name=dataSal]');
        await campoData.fill('11/04/2026');
        await campoData.press('Enter');
        const dopo = await errore('sal.err.dopoIlSuccessivo', await giorno('2026-04-11'), 2, await giorno('2026-04-10'));
        const toastDopo = page.locator('.toast-error', { hasText: dopo });
        await toastDopo.first().waitFor();
        assert.doesNotMatch(await toastDopo.first().textContent(), /errore:/);
        await page.locator('input[name=dataNuovoSal]').fill('01/04/2026');
        await page.getByRole('button', { name: testoIn(lingua, 'sal.nuovo') }).click();
        const prima = await errore('sal.err.primaDelPrecedente', await giorno('2026-04-01'), 2, await giorno('2026-04-10'));
        await page.locator('.toast-error', { hasText: prima }).first().waitFor();
        assert.deepEqual((await ipc(server, 'list_sal', { computoId: c.id })).map((s) => s.data), ['2026-03-10', '2026-04-10']);
      });
    });

  test('west of Greenwich a SAL dated 30 November shows 30 November', async () => {
    const opzioni = { nome: 'sal-ny', viewport: { width: 1400, height: 900 }, timezoneId: 'America/New_York' };
    await conProva(browser, opzioni, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Fuso' } });
      const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Opere' } });
      await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: 'Getto', qty: 1, prezzoUnitario: 10 } });
      await ipc(server, 'create_sal', { computoId: c.id, data: '2026-11-30' });
      await apriContabilita(Object.assign(page, { server }), 'Fuso');
      const linguetta = page.locator('.sal-scheda[data-sal="1"] [role=tab]');
      await linguetta.waitFor();
      assert.equal(spazi(await linguetta.textContent()), 'SAL n. 1 · 30 nov 2026');
    });
  });

  test('new SALs, their tabs, deleting the last after confirmation, and an issued SAL kept as printed', async () => {
    await conProgramma(async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Ponte Sal' } });
      await apriContabilita(page, 'Ponte Sal');
      const [c] = await ipc(server, 'list_computi', { projectId: p.id });
      // The row's code reads like a day: a refusal that quotes it must quote it as typed.
      const getto = await ipc(server, 'create_riga', {
        computoId: c.id,
        input: { codice: '2025-03-02', descrizione: 'Getto', qty: 10, prezzoUnitario: 10 },
      });
      await riapri(page);

      const scheda = (n) => page.locator(`.sal-scheda[data-sal="${n}"]`);
      const attiva = async () => (await page.locator('.sal-scheda.attiva').getAttribute('data-sal'));
      const nuovo = page.getByRole('button', { name: testo('sal.nuovo') });

      await nuovo.click();
      await toast(page, testo('sal.creato', 1));
      const [s1] = await ipc(server, 'list_sal', { computoId: c.id });
      assert.equal(s1.data, oggi());
      assert.equal(spazi(await scheda(1).locator('[role=tab]').textContent()), `SAL n. 1 · ${await data(page, oggi())}`);
      assert.equal(await attiva(), '1');
      const [r1] = await ipc(server, 'list_sal_righe', { salId: s1.id });
      await ipc(server, 'update_sal_riga', { id: r1.id, qtaEseguita: 4 });

      // The SAL form's date is saved when changed and names the tab.
      const campoData = page.locator('.sal-editor input[name=dataSal]');
      await campoData.fill('30/11/2026');
      await campoData.press('Enter');
      await attendiChe(
        async () => (await ipc(server, 'list_sal', { computoId: c.id }))[0].data,
        (v) => v === '2026-11-30',
        'the SAL date was not saved',
      );
      const etichetta = `SAL n. 1 · ${await data(page, '2026-11-30')}`;
      await attendiChe(async () => spazi(await scheda(1).locator('[role=tab]').textContent()), (v) => v === etichetta, 'the tab date');

      // The next SAL is made on the day chosen beside the button.
      await page.locator('input[name=dataNuovoSal]').fill('15/12/2026');
      await nuovo.click();
      await toast(page, testo('sal.creato', 2));
      const s2 = (await ipc(server, 'list_sal', { computoId: c.id }))[1];
      assert.equal(s2.data, '2026-12-15');
      const [r2] = await ipc(server, 'list_sal_righe', { salId: s2.id });
      await ipc(server, 'update_sal_riga', { id: r2.id, qtaEseguita: 7 });
      await nuovo.click();
      await toast(page, testo('sal.creato', 3));
      assert.equal(await attiva(), '3');

      // Cancelling deletes nothing.
      await scheda(3).locator('.sal-elimina').click();
      const dialogo = page.locator('.modal');
      await dialogo.getByText(testo('sal.elimina.tit', 3)).waitFor();
      await dialogo.getByText(testo('sal.elimina.testo')).waitFor();
      await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
      await dialogo.waitFor({ state: 'detached' });
      assert.equal((await ipc(server, 'list_sal', { computoId: c.id })).length, 3);

      // Deleting the chosen SAL 3 chooses SAL 2.
      await scheda(3).locator('.sal-elimina').click();
      await dialogo.getByRole('button', { name: testo('sal.elimina.ok', 3) }).click();
      await scheda(3).waitFor({ state: 'detached' });
      assert.equal(await attiva(), '2');
      assert.deepEqual((await ipc(server, 'list_sal', { computoId: c.id })).map((s) => s.numero), [1, 2]);

      // A new SAL 3 again; its previous SAL is 2 (7). Only the last SAL can be deleted.
      await nuovo.click();
      await toast(page, testo('sal.creato', 3));
      await page.waitForFunction(() => document.querySelector('.sal-tabella tbody tr td:nth-child(6)')?.textContent === '7');
      assert.equal(await scheda(2).locator('.sal-elimina').count(), 0);
      assert.equal(await scheda(3).locator('.sal-elimina').count(), 1);
      const s3 = (await ipc(server, 'list_sal', { computoId: c.id }))[2];
      const [r3] = await ipc(server, 'list_sal_righe', { salId: s3.id });
      await ipc(server, 'update_sal_riga', { id: r3.id, qtaEseguita: 8 });

      // A day that is no calendar day is refused by the field, quoted as typed, before any
      // command sees it; the field goes back to the stored day.
      const dataSal3 = page.locator('.sal-editor input[name=dataSal]');
      const dataTenuta = await dataSal3.inputValue();
      const dateInviate = [];
      page.on('request', (r) => {
        if (r.url().endsWith('/ipc/set_sal_data')) dateInviate.push(r.postDataJSON());
      });
      await dataSal3.fill('30/02/2025');
      await dataSal3.press('Enter');
      await toast(page, testo('comp.data.nonValida', '30/02/2025'));
      await attendiChe(() => dataSal3.inputValue(), (v) => v === dataTenuta, 'the refused day went back to the stored one');
      assert.deepEqual(dateInviate, []);

      // SAL 3's certificate issued: its quantities stay as printed, on screen and on paper.
      // A safety copy made before the certificate, the only one listed: restoring it later
      // must say what it drops.
      const copie = join(documentsDir, 'Tarvomelin', 'Copie di sicurezza');
      for (const f of readdirSync(copie)) rmSync(join(copie, f), { recursive: true, force: true });
      await ipc(server, 'copia_sicurezza_ora');
      const certificato = join(documentsDir, 'SAL 3 - Computo.pdf');
      await ipc(server, 'export_sal_pdf', { salId: s3.id, outPath: certificato });
      await scheda(2).locator('[role=tab]').click();
      await scheda(3).locator('[role=tab]').click();
      const emesso = page.locator('[data-certificato-emesso]');
      await emesso.waitFor();
      const [registrato] = await ipc(server, 'list_documenti_emessi', { projectId: p.id });
      const giorno = await data(page, registrato.createdAt.slice(0, 10));
      assert.equal(spazi(await emesso.textContent()), testo('sal.bloccato', 'SAL 3 - Computo.pdf', giorno));
      // It looks frozen: its tab and those it deducts carry the mark, its fields are read-only
      // with the certificate named beside them; the command refuses naming the same certificate.
      for (const n of [1, 2, 3]) await scheda(n).locator('[data-sal-emesso]').waitFor();
      const campo = page.locator('.sal-tabella tbody tr').first().locator('input');
      assert.equal(await campo.getAttribute('readonly'), '');
      assert.equal(await campo.inputValue(), '8,00');
      assert.ok(await page.locator('.sal-editor input[name=dataSal]').isDisabled());
      assert.equal(spazi(await page.locator('[data-sola-lettura]').textContent()), testo('sal.solaLettura', 'SAL 3 - Computo.pdf', giorno));
      const rifiuto = await postIpc(server, 'update_sal_riga', { id: r3.id, qtaEseguita: 9 });
      assert.ok(rifiuto.json?.err?.includes('«SAL 3 - Computo.pdf»'), JSON.stringify(rifiuto.json));
      assert.equal((await ipc(server, 'list_sal_righe', { salId: s3.id }))[0].qtaEseguita, 8);

      // A refusal of a command quotes what was typed: the certified row's code "2025-03-02"
      // stays that text, never a day written another way.
      await page.locator('.navbar [data-scheda=computo]').click();
      const rigaGetto = page.locator(`tr[data-riga="${getto.id}"]`);
      // A certified row's delete asks nothing it would refuse: the refusal comes at once.
      await rigaGetto.getByRole('button', { name: '✕' }).click();
      const rifiutoRiga = page.locator('.toast-error', { hasText: testo('comp.err.rigaContabilizzata', '2025-03-02', 3) });
      await rifiutoRiga.first().waitFor();
      assert.ok(!(await rifiutoRiga.first().textContent()).includes(await data(page, '2025-03-02')));
      assert.equal(await page.getByRole('dialog').count(), 0);
      assert.equal((await ipc(server, 'list_righe', { computoId: c.id })).length, 1);

      // A new price of the certified row says first what it does to the next SAL (a lower one
      // would put it below SAL 3); declined, nothing is saved.
      const prezzo = rigaGetto.locator('input[name=prezzo]');
      await prezzo.fill('8');
      await prezzo.press('Tab');
      const avviso = page.locator('.modal');
      await avviso.getByText(testo('comp.prezzo.certificatoSotto', 3)).waitFor();
      await avviso.getByRole('button', { name: testo('com.annulla') }).click();
      await avviso.waitFor({ state: 'detached' });
      assert.equal((await ipc(server, 'list_righe', { computoId: c.id }))[0].prezzoUnitario, 10);

      // The advance and the tender discount the issued certificate applied cannot change: the
      // fields go back to them, and the other change of the identifying data is saved.
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      const anticipazione = page.getByLabel(testo('anag.anticipazione'));
      await anticipazione.fill('10');
      await anticipazione.press('Tab');
      const ribasso = page.locator('.anag input[name=ribassoPct]');
      await ribasso.fill('5');
      await ribasso.press('Tab');
      await page.locator('.anag input[name=rup]').fill('Ing. Nuovo');
      await toast(page, testo('com.errore', testo('prog.err.certificatoEmesso', 'SAL 3 - Computo.pdf', giorno)));
      await attendiChe(() => ipc(server, 'get_project', { id: p.id }), (x) => x.rup === 'Ing. Nuovo', 'the other change is saved');
      const salvato = await ipc(server, 'get_project', { id: p.id });
      assert.equal(salvato.anticipazionePct, 0);
      assert.equal(salvato.ribassoPct, 0);
      assert.notEqual(await anticipazione.inputValue(), '10');
      assert.notEqual(await ribasso.inputValue(), '5');
      await page.locator('.navbar [data-scheda=contabilita]').click();
      await scheda(3).waitFor();

      // Deleting the last SAL whose certificate was issued says so and asks.
      await scheda(3).locator('.sal-elimina').click();
      await dialogo.getByText(testo('sal.elimina.emesso', 'SAL 3 - Computo.pdf', giorno)).waitFor();
      await dialogo.getByRole('button', { name: testo('sal.elimina.ok', 3) }).click();
      await scheda(3).waitFor({ state: 'detached' });
      assert.equal(await attiva(), '2');
      assert.deepEqual((await ipc(server, 'list_sal', { computoId: c.id })).map((s) => s.numero), [1, 2]);

      // Restoring the copy made before the certificate names it and asks; after it the register
      // still lists it, as issued after the copy, and the next SAL does not take its number.
      await page.locator('.briciola-link').first().click();
      await page.click('[data-vista=preferenze]');
      const copia = page.locator('[data-card=copie] tbody tr').first();
      await copia.getByRole('button', { name: testo('pref.copie.ripristina') }).click();
      const chiede = page.locator('.modal');
      await chiede.getByText(/SAL 3 - Computo\.pdf/).waitFor();
      assert.ok(spazi(await chiede.textContent()).includes(spazi(testo('copie.ripristino.emessi', `Ponte Sal: SAL n. 3, «SAL 3 - Computo.pdf» (${giorno})`))));
      await chiede.getByRole('button', { name: testo('pref.ripr.ok') }).click();
      await page.locator('.toast-success', { hasText: testo('pref.ripr.fatto.uno', 1) }).waitFor();
      const [dopo] = await ipc(server, 'list_documenti_emessi', { projectId: p.id });
      assert.equal(dopo.nomeFile, 'SAL 3 - Computo.pdf');
      assert.ok(dopo.dopoCopia);
      // What certificate 3 paid stays deducted by the next SAL and the final account.
      const quarto = await ipc(server, 'create_sal', { computoId: c.id });
      assert.equal(quarto.numero, 4);
      const conto = quarto.contoFinale;
      assert.deepEqual(conto.certificati.map((x) => x.numero), [3]);
      assert.equal(Math.round(((conto.anticipazione ?? 0) + conto.acconti + conto.saldo) * 100), Math.round(conto.ammontare * 100));
    });
  });

  test('the rows: warnings of a measured bill, percentages of a lump-sum bill, a SAL without rows', async () => {
    await conProgramma(async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Strada Righe' } });
      await apriContabilita(page, 'Strada Righe');
      const [m] = await ipc(server, 'list_computi', { projectId: p.id });
      await ipc(server, 'create_riga', { computoId: m.id, input: { codice: 'A.1', descrizione: 'Scavo', um: 'm³', qty: 10, prezzoUnitario: 5 } });
      await ipc(server, 'create_riga', { computoId: m.id, input: { descrizione: 'Rinterro', qty: 5, prezzoUnitario: 2 } });
      // The lump-sum bill and the empty one are other contracts, each in its own project.
      const pCorpo = await ipc(server, 'create_project', { input: { name: 'Strada Corpo' } });
      const pVuoto = await ipc(server, 'create_project', { input: { name: 'Strada Vuota' } });
      const corpo = await computo(
        server,
        pCorpo.id,
        'A corpo',
        [
          { descrizione: 'Opere a corpo', qty: 200, prezzoUnitario: 3 },
          { descrizione: 'Struttura', qty: 1, prezzoUnitario: 100000 },
        ],
        { aCorpo: true },
      );
      const vuoto = await computo(server, pVuoto.id, 'Vuoto');
      const s1 = await ipc(server, 'create_sal', { computoId: m.id, data: '2026-06-01' });
      const righe1 = await ipc(server, 'list_sal_righe', { salId: s1.id });
      await ipc(server, 'update_sal_riga', { id: righe1[0].id, qtaEseguita: 6 });
      const s2 = await ipc(server, 'create_sal', { computoId: m.id, data: '2026-07-01' });
      await riapri(page);

      await page.getByText(testo('sal.misura.dal')).waitFor();
      const righe = page.locator('.sal-tabella tbody tr');
      await righe.nth(1).waitFor();
      assert.equal(await righe.count(), 2);
      const campo = (i) => righe.nth(i).locator('input');
      assert.equal(await righe.nth(0).locator('input').count(), 1);
      // The previous SAL's quantities are read apart from the rows: "—" until they come.
      await attendiChe(() => righe.nth(0).locator('td').nth(5).textContent(), (v) => v === '6', 'the previous quantity');
      assert.equal(await righe.nth(1).locator('td').first().textContent(), '—');

      // Lower than the previous SAL: danger style; saved all the same.
      let salvato = page.waitForResponse('**/ipc/update_sal_riga');
      await campo(0).fill('3');
      await campo(0).press('Enter');
      await salvato;
      assert.match(await campo(0).getAttribute('class'), /sal-minore/);
      assert.equal(await campo(0).getAttribute('title'), testo('sal.avviso.minore'));
      // Above the bill's quantity: warning style; saved.
      salvato = page.waitForResponse('**/ipc/update_sal_riga');
      await campo(1).fill('8');
      assert.equal(await righe.nth(1).locator('td').nth(7).textContent(), await eur(page, 16)); // follows the typing
      await campo(1).press('Tab');
      const risposta = await (await salvato).json();
      assert.match(await campo(1).getAttribute('class'), /sal-oltre/);
      assert.equal(await campo(1).getAttribute('title'), testo('sal.avviso.oltre'));
      assert.deepEqual((await ipc(server, 'list_sal_righe', { salId: s2.id })).map((r) => r.qtaEseguita), [3, 8]);
      assert.equal(risposta.ok, 31);
      // The page takes the answer a moment after it reaches the browser.
      const importo31 = await eur(page, 31);
      await attendiChe(() => page.locator('[data-totale=importo]').textContent(), (v) => v === importo31, 'the amount shown');
      assert.equal(await page.locator('[data-totale=computo]').textContent(), await eur(page, 60));

      // Two saves of one row, the first held up on its way: the newer quantity is the one kept,
      // and the amount shown is the answer to it.
      const arrivati = await trattieniIlPrimo(page, 'update_sal_riga');
      for (const q of ['4', '5']) {
        await campo(0).fill(q);
        await campo(0).press('Enter');
      }
      await attendiChe(() => arrivati.length, (n) => n === 2, 'the two saves did not both reach the program');
      assert.deepEqual(arrivati.map((a) => a.qtaEseguita), [4, 5]);
      await attendiChe(
        async () => (await ipc(server, 'list_sal_righe', { salId: s2.id })).map((r) => r.qtaEseguita).join(' '),
        (v) => v === '5 8',
        'the row kept an older quantity',
      );
      const atteso = await eur(page, 41);
      await attendiChe(() => page.locator('[data-totale=importo]').textContent(), (v) => v === atteso, 'the amount shown is not the last one');

      // Lump sum: the field is the executed percentage of the row.
      await apriContabilita(page, 'Strada Corpo');
      await page.getByText(testo('sal.titolo', 'A corpo')).waitFor();
      await page.getByRole('button', { name: testo('sal.nuovo') }).click();
      await toast(page, testo('sal.creato', 1));
      await page.getByText(testo('sal.corpo.eti')).waitFor();
      const [sc] = await ipc(server, 'list_sal', { computoId: corpo.id });
      const riga = righe.first();
      // 600,00 of a contract of 100.600,00.
      assert.equal(await riga.locator('td').nth(5).textContent(), '0,596 %');
      assert.equal(await riga.locator('input').getAttribute('title'), testo('sal.pct.tit'));
      salvato = page.waitForResponse('**/ipc/update_sal_riga');
      await riga.locator('input').fill('25');
      await riga.locator('input').press('Enter');
      // The percentage goes as typed; the program makes the row's quantity of it.
      const [r25] = await ipc(server, 'list_sal_righe', { salId: sc.id });
      assert.deepEqual((await salvato).request().postDataJSON(), { id: r25.id, percentuale: 25 });
      assert.equal((await ipc(server, 'list_sal_righe', { salId: sc.id }))[0].qtaEseguita, 50);
      const importo150 = await eur(page, 150);
      await attendiChe(() => riga.locator('td').nth(7).textContent(), (v) => v === importo150, 'the row amount shown');
      await attendiChe(() => page.locator('[data-totale=avanzamento]').textContent(), (v) => v === '0,149%', 'the progress shown');
      salvato = page.waitForResponse('**/ipc/update_sal_riga');
      await riga.locator('input').fill('-10');
      await riga.locator('input').press('Enter');
      await salvato;
      assert.equal((await ipc(server, 'list_sal_righe', { salId: sc.id }))[0].qtaEseguita, 0);
      const importo0 = await eur(page, 0);
      await attendiChe(() => page.locator('[data-totale=importo]').textContent(), (v) => v === importo0, 'the amount shown');
      // 33,333 % of 1 × 100.000,00 bills 33.333,00, not the quantity 0,333 × 100.000,00.
      const struttura = righe.nth(1);
      salvato = page.waitForResponse('**/ipc/update_sal_riga');
      await struttura.locator('input').fill('33,333');
      await struttura.locator('input').press('Enter');
      await salvato;
      const importo33333 = await eur(page, 33333);
      await attendiChe(() => page.locator('[data-totale=importo]').textContent(), (v) => v === importo33333, 'the amount billed');
      assert.equal(await struttura.locator('td').nth(7).textContent(), importo33333);
      assert.equal(await struttura.locator('input').inputValue(), '33,333');
      assert.equal((await ipc(server, 'list_sal_righe', { salId: sc.id }))[1].qtaEseguita, 0.33333);

      // A bill without rows: its SAL says so, totals 0 and 0,0 %.
      await apriContabilita(page, 'Strada Vuota');
      await page.getByText(testo('sal.titolo', vuoto.titolo)).waitFor();
      await page.getByRole('button', { name: testo('sal.nuovo') }).click();
      await toast(page, testo('sal.creato', 1));
      await page.getByText(testo('sal.senzaRighe')).waitFor();
      assert.equal(await page.locator('[data-totale=computo]').textContent(), await eur(page, 0));
      assert.equal(await page.locator('[data-totale=importo]').textContent(), await eur(page, 0));
      assert.equal(await page.locator('[data-totale=avanzamento]').textContent(), '0%');
    });
  });

  test('the certificate preview: recovery, suspension, PNRR, the window, and a failing switch', async () => {
    await conProgramma(async ({ server, page }) => {
      // Every project: a bill of 10,000 with SAL 1 at 4,000 and SAL 2 at 10,000.
      async function progetto(nome, campi, dataSal2, quantita = [40, 100]) {
        const p = await ipc(server, 'create_project', { input: { name: nome, ...campi } });
        const c = await computo(server, p.id, 'Lavori', [{ descrizione: 'Opera', qty: 100, prezzoUnitario: 100 }]);
        for (const [d, q] of [['2026-10-01', quantita[0]], [dataSal2, quantita[1]]]) {
          const s = await ipc(server, 'create_sal', { computoId: c.id, data: d });
          const [r] = await ipc(server, 'list_sal_righe', { salId: s.id });
          await ipc(server, 'update_sal_riga', { id: r.id, qtaEseguita: q });
        }
        return c;
      }
      const c = await progetto('Anticipo', { anticipazionePct: 20 }, '2026-11-30');
      await progetto('Senza anticipo', {}, '2026-11-30');
      await progetto('Fondi PNRR', { anticipazionePct: 20, pnrr: true }, '2026-11-30');
      await progetto('Fuori termine', { anticipazionePct: 20 }, '2027-01-05');
      // Works past the contract: SAL 1 recovers 1,200 of the 2,000 advanced, SAL 2 the 800 left.
      await progetto('Oltre il contratto', { anticipazionePct: 20 }, '2026-11-30', [60, 110]);

      const valore = (loc) => loc.locator('.numero').textContent();
      await apriContabilita(page, 'Anticipo');
      await rigaCert(page, 'sal.cert.netto').waitFor();
      await page.waitForFunction(() => document.querySelector('[data-totale=importo]')?.textContent?.startsWith('10'));
      assert.equal(await page.locator('[data-certificato]').getByText(testo('sal.cert.n', 2)).count(), 1);
      assert.equal(await valore(rigaCert(page, 'sal.cert.lavori')), await eur(page, 10000));
      assert.equal(await valore(rigaCert(page, 'sal.cert.ritenute', '0,50')), `−\u00A0${await eur(page, 50)}`);
      assert.equal(await valore(rigaCert(page, 'sal.cert.dedotto')), `−\u00A0${await eur(page, 3980)}`);
      assert.equal(await valore(rigaCert(page, 'stampa.sal.recupero', '20')), `−\u00A0${await eur(page, 1200)}`);
      assert.equal(await valore(rigaCert(page, 'sal.cert.netto')), await eur(page, 4770));
      assert.equal(await page.locator('[data-quote]').count(), 0);
      // Printed, a project without client shows "—" in its place.
      assert.equal(await page.locator('#print-area h1 + p').textContent(), '—');

      // The suspension: the fixed zero line, the net without recovery, the flag stored.
      await page.getByText(testo('sal.recuperoSospeso.aiuto')).waitFor();
      await spunta(page, 'sal.recuperoSospeso').check();
      await rigaCert(page, 'stampa.sal.recuperoSospeso').waitFor();
      assert.equal(await valore(rigaCert(page, 'stampa.sal.recuperoSospeso')), '0,00 €');
      assert.equal(await rigaCert(page, 'stampa.sal.recupero', '20').count(), 0);
      assert.equal(await valore(rigaCert(page, 'sal.cert.netto')), await eur(page, 5970));
      // The preview follows the tick at once; the flag's save may still be on its way.
      const [, s2] = await attendiChe(() => ipc(server, 'list_sal', { computoId: c.id }), ([, x]) => x?.recuperoSospeso === true, 'the suspension stored');
      assert.equal(s2.recuperoSospeso, true);

      // A switch whose command fails goes back, with the error toast.
      await ipc(server, 'delete_sal', { id: s2.id });
      const partite = spunta(page, 'sal.partite');
      assert.equal(await partite.isChecked(), true);
      await partite.click();
      await page.locator('.toast-error').first().waitFor();
      assert.equal(await partite.isChecked(), true);
      // Counted as it comes: the first toast may be gone by then, on a busy machine.
      await page.evaluate(() => {
        window.__nuoviErrori = 0;
        new MutationObserver((cambi) => {
          for (const c of cambi) for (const n of c.addedNodes) if (n.classList?.contains('toast-error')) window.__nuoviErrori++;
        }).observe(document.body, { childList: true, subtree: true });
      });
      await spunta(page, 'sal.recuperoSospeso').click();
      await page.waitForFunction(() => window.__nuoviErrori >= 1);
      assert.equal(await spunta(page, 'sal.recuperoSospeso').isChecked(), true);

      // No advance payment: no recovery line, no switch, no note.
      await apriContabilita(page, 'Senza anticipo');
      await rigaCert(page, 'sal.cert.netto').waitFor();
      await page.waitForFunction(() => document.querySelector('[data-totale=importo]')?.textContent?.startsWith('10'));
      assert.equal(await valore(rigaCert(page, 'sal.cert.netto')), await eur(page, 5970));
      assert.equal(await page.locator('[data-certificato] .sal-cert-riga').count(), 4);
      assert.equal(await page.getByText(testo('sal.recuperoSospeso')).count(), 0);
      assert.equal(await page.getByText(testo('sal.recuperoSospeso.pnrr')).count(), 0);
      assert.equal(await page.getByText(testo('sal.recuperoSospeso.fuoriTermine')).count(), 0);

      // PNRR: the note and no switch.
      await apriContabilita(page, 'Fondi PNRR');
      await page.getByText(testo('sal.recuperoSospeso.pnrr')).waitFor();
      assert.equal(await spunta(page, 'sal.recuperoSospeso').count(), 0);
      await rigaCert(page, 'stampa.sal.recupero', '20').waitFor();

      // Dated after the window: the note and no switch; the recovery applies.
      await apriContabilita(page, 'Fuori termine');
      await page.getByText(testo('sal.recuperoSospeso.fuoriTermine')).waitFor();
      assert.equal(await spunta(page, 'sal.recuperoSospeso').count(), 0);
      await page.waitForFunction(() => document.querySelector('[data-totale=importo]')?.textContent?.startsWith('10'));
      assert.equal(await valore(rigaCert(page, 'sal.cert.netto')), await eur(page, 4770));

      await apriContabilita(page, 'Oltre il contratto');
      await page.waitForFunction(() => document.querySelector('[data-totale=importo]')?.textContent?.startsWith('11'));
      assert.equal(await valore(rigaCert(page, 'stampa.sal.recupero', '20')), `−\u00A0${await eur(page, 800)}`);
      // 11,000 − 55 − 5,970 − 800
      assert.equal(await valore(rigaCert(page, 'sal.cert.netto')), await eur(page, 4175));
    });
  });

  test("a private contract's own retention, set in the identifying data, is the one the preview and both papers apply", async () => {
    await conProgramma(async ({ server, page, dataDir }) => {
      // A bill of 10,000 with SAL 1 at 4,000 and SAL 2 at 10,000, an advance of 10 %.
      const p = await ipc(server, 'create_project', { input: { name: 'Villa', anticipazionePct: 10 } });
      const c = await computo(server, p.id, 'Lavori', [{ descrizione: 'Opera', qty: 100, prezzoUnitario: 100 }]);
      const sal = [];
      for (const q of [40, 100]) {
        const s = await ipc(server, 'create_sal', { computoId: c.id });
        const [r] = await ipc(server, 'list_sal_righe', { salId: s.id });
        await ipc(server, 'update_sal_riga', { id: r.id, qtaEseguita: q });
        sal.push(s);
      }
      const carta = async (comando) => {
        const out = `${dataDir}-${comando}.pdf`;
        await ipc(server, comando, { salId: sal[1].id, outPath: out });
        return spazi(execFileSync('pdftotext', ['-layout', out, '-']).toString());
      };
      const valore = (chiave, ...args) => rigaCert(page, chiave, ...args).locator('.numero').textContent();

      await apriContabilita(page, 'Villa');
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      const campo = page.locator('.anag input[name=ritenutaPct]');
      await campo.click();
      await campo.pressSequentially('5');
      await page.locator('.anag input[name=ritenutaRif]').fill('art. 8 del contratto');
      await page.locator('.navbar [data-scheda=contabilita]').click();
      const salvato = () => ipc(server, 'get_project', { id: p.id });
      await attendiChe(salvato, (x) => x.ritenutaPct === 5 && x.ritenutaRif === 'art. 8 del contratto', 'the retention stored');

      // SAL 2: 10,000 − 500 (5 %) − 3,800 (4,000 net of 5 %) − 600 (10 % of 6,000) = 5,100.
      await rigaCert(page, 'sal.cert.ritenute', '5').waitFor();
      assert.equal(await valore('sal.cert.ritenute', '5'), `−\u00A0${await eur(page, 500)}`);
      assert.equal(await valore('sal.cert.dedotto'), `−\u00A0${await eur(page, 3800)}`);
      assert.equal(await valore('sal.cert.netto'), await eur(page, 5100));
      // The certificate and the short private statement ask what the screen shows.
      const certificato = await carta('export_sal_pdf');
      assert.ok(certificato.includes('Ritenute di garanzia (5% — art. 8 del contratto) - 500,00'), certificato);
      assert.ok(certificato.includes('ACCONTO DA CORRISPONDERE 5.100,00'), certificato);
      assert.ok((await carta('export_sal_privato_pdf')).includes('Da corrispondere 5.100,00'));

      // Emptied once the certificate is issued: refused, naming it, and the retention it applied
      // stays on screen and in the program.
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      await campo.click();
      await campo.press('Control+a');
      await campo.press('Backspace');
      await campo.press('Tab');
      const primo = (await ipc(server, 'list_documenti_emessi', { projectId: p.id })).at(-1);
      const giorno = await data(page, primo.createdAt.slice(0, 10));
      await toast(page, testo('com.errore', testo('prog.err.certificatoEmesso', primo.nomeFile, giorno)));
      await attendiChe(() => campo.inputValue(), (v) => v !== '', 'the retention went back in the field');
      assert.equal((await salvato()).ritenutaPct, 5);
      await page.locator('.navbar [data-scheda=contabilita]').click();
      await rigaCert(page, 'sal.cert.ritenute', '5').waitFor();
      assert.equal(await valore('sal.cert.ritenute', '5'), `−\u00A0${await eur(page, 500)}`);
    });
  });

  test('the tender discount, typed in the identifying data, is on the SAL tab as on the certificate', async () => {
    await conProgramma(async ({ server, page, dataDir }) => {
      // Base 83.648,57 subject to the discount and 1.967,30 of safety outside it, at 12,345 %:
      // a discount of 10.326,42 and a contract of 75.289,45; an advance of 10 % on the net.
      const p = await ipc(server, 'create_project', { input: { name: 'Appalto', anticipazionePct: 10 } });
      const c = await computo(server, p.id, 'Lavori', [
        { descrizione: 'Opere', qty: 1, prezzoUnitario: 83648.57, incidenzaMdo: 30 },
        { descrizione: 'Ponteggio', qty: 1, prezzoUnitario: 1967.3, sicurezza: true },
      ]);
      // A subcontractor holds half of the works and all the safety.
      const sub = await ipc(server, 'create_subappalto', { projectId: p.id });
      await ipc(server, 'set_voce_subappalto', { subappaltoId: sub.id, rigaId: c.righe[0], quotaPct: 50 });
      await ipc(server, 'set_voce_subappalto', { subappaltoId: sub.id, rigaId: c.righe[1], quotaPct: 100 });
      const s = await ipc(server, 'create_sal', { computoId: c.id });
      for (const r of await ipc(server, 'list_sal_righe', { salId: s.id })) await ipc(server, 'update_sal_riga', { id: r.id, qtaEseguita: 1 });

      await apriContabilita(page, 'Appalto');
      assert.equal(await page.locator('[data-ribasso]').count(), 0);
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      const campo = page.locator('.anag input[name=ribassoPct]');
      await campo.click();
      await campo.pressSequentially('12,345');
      await campo.press('Tab');
      const salvato = () => ipc(server, 'get_project', { id: p.id });
      await attendiChe(salvato, (x) => x.ribassoPct === 12.345 && x.manodoperaSenzaRibasso === false, 'the discount stored');
      await page.locator('.navbar [data-scheda=contabilita]').click();

      const riga = (chiave) => page.locator(`[data-certificato] [data-riga-ribasso=${chiave}]`);
      await riga('netto').waitFor();
      const attese = [
        ['lavori', 'stampa.rib.base', [], 85615.87],
        ['sicurezza', 'stampa.rib.sicurezza', [], 1967.3],
        ['soggetto', 'stampa.rib.soggetto', [], 83648.57],
        ['ribasso', 'stampa.rib.ribasso', ['12,345'], 10326.42],
        ['netto', 'stampa.rib.netto', [], 75289.45],
      ];
      for (const [chiave, etichetta, args, importo] of attese) {
        const meno = chiave === 'ribasso' ? '−\u00A0' : '';
        assert.equal(spazi(await riga(chiave).locator('span').first().textContent()), spazi(testo(etichetta, ...args)));
        assert.equal(await riga(chiave).locator('.numero').textContent(), `${meno}${await eur(page, importo)}`);
      }
      assert.equal(await riga('manodopera').count(), 0);
      // The subcontractor's share shows the same lines on its own figures: 41.824,29 of works
      // and 1.967,30 of safety; 41.824,29 × 12,345 % = 5.163,21 off, 38.628,38 net.
      const quota = (chiave) => page.locator(`[data-quote] [data-riga-ribasso=${chiave}] .numero`);
      for (const [chiave, importo] of [
        ['lavori', 43791.59],
        ['sicurezza', 1967.3],
        ['soggetto', 41824.29],
        ['ribasso', 5163.21],
        ['netto', 38628.38],
      ])
        assert.equal(await quota(chiave).textContent(), `${chiave === 'ribasso' ? '−\u00A0' : ''}${await eur(page, importo)}`);
      // The works to date read as the net figure, and the advance is 10 % of the net contract:
      // closing here with no certificate issued, the balance recovers it whole.
      assert.equal(await rigaCert(page, 'sal.cert.lavori').locator('.numero').textContent(), await eur(page, 75289.45));
      assert.equal(await page.locator('[data-conto-finale] [data-anticipazione-residua] .numero').textContent(), await eur(page, 7528.95));

      // The certificate prints the same lines and figures.
      const out = `${dataDir}-ribasso.pdf`;
      await ipc(server, 'export_sal_pdf', { salId: s.id, outPath: out });
      const carta = spazi(execFileSync('pdftotext', ['-layout', out, '-']).toString());
      for (const atteso of [
        "Lavori a base d'asta 85.615,87",
        'di cui oneri della sicurezza (non soggetti a ribasso) 1.967,30',
        'Importo soggetto a ribasso 83.648,57',
        "Ribasso d'asta del 12,345 % - 10.326,42",
        'Importo netto dei lavori 75.289,45',
      ])
        assert.ok(carta.includes(atteso), `${atteso}\n${carta}`);

      // The subcontracts tab's summary takes the share on the contract, here the same figures.
      await page.locator('.navbar [data-scheda=subappalti]').click();
      const sommario = page.locator('[data-sub-ribasso] [data-riga-ribasso=netto] .numero');
      await sommario.waitFor();
      assert.equal(await sommario.textContent(), await eur(page, 38628.38));
    });
  });

  test('the preview and the rows show the certificate PDFs’ figures on half cents', async () => {
    await conProgramma(async ({ server, page, dataDir, documentsDir }) => {
      // SAL 1 at 427,00; SAL 2 at 1.665,00 = 427,00 + 1.236,27 + 1,5 × 1,15 (1,725 → 1,73).
      const p = await ipc(server, 'create_project', { input: { name: 'Mezzi centesimi' } });
      const c = await computo(server, p.id, 'Lavori', [
        { descrizione: 'Opera', qty: 1, prezzoUnitario: 427 },
        { descrizione: 'Finiture', qty: 1, prezzoUnitario: 1236.27 },
        { descrizione: 'Sigillatura', qty: 1.5, prezzoUnitario: 1.15 },
      ]);
      const sal = [];
      for (const qta of [[1, 0, 0], [1, 1, 1.5]]) {
        const s = await ipc(server, 'create_sal', { computoId: c.id, data: '2026-10-01' });
        const righe = await ipc(server, 'list_sal_righe', { salId: s.id });
        for (const [i, r] of righe.entries()) await ipc(server, 'update_sal_riga', { id: r.id, qtaEseguita: qta[i] });
        sal.push(s);
      }
      const certificato = async (s) => {
        const out = join(documentsDir, `cert-${s.id}.pdf`);
        await ipc(server, 'export_sal_pdf', { salId: s.id, outPath: out });
        return spazi(execFileSync('pdftotext', ['-layout', out, '-']).toString());
      };
      const valore = async (chiave, ...args) => (await rigaCert(page, chiave, ...args).locator('.numero').textContent()).replace(/^−\u00A0/, '');
      const senzaEuro = (s) => s.replace(/\s*€$/, '').replace(/[\u00a0\u202f]/g, ' ');

      await apriContabilita(page, 'Mezzi centesimi');
      await page.waitForFunction(() => document.querySelector('[data-totale=importo]')?.textContent?.startsWith('1.665'));
      const pdf2 = await certificato(sal[1]);
      const mostrati2 = {
        ritenute: senzaEuro(await valore('sal.cert.ritenute', '0,50')),
        dedotto: senzaEuro(await valore('sal.cert.dedotto')),
        netto: senzaEuro(await valore('sal.cert.netto')),
      };
      assert.deepEqual(mostrati2, { ritenute: '8,33', dedotto: '424,87', netto: '1.231,80' });
      for (const cifra of ['8,33', '424,87', '1.231,80']) assert.ok(pdf2.includes(cifra), `${cifra} in\n${pdf2}`);
      const riga = page.locator('.sal-tabella tbody tr', { hasText: 'Sigillatura' });
      assert.equal(senzaEuro(await riga.locator('td').last().textContent()), '1,73');
      assert.match(pdf2, /Sigillatura .*1,73/);

      await page.locator('.sal-scheda[data-sal="1"] [role=tab]').click();
      await page.waitForFunction(() => document.querySelector('[data-totale=importo]')?.textContent?.startsWith('427'));
      const pdf1 = await certificato(sal[0]);
      assert.equal(senzaEuro(await valore('sal.cert.ritenute', '0,50')), '2,14');
      assert.equal(senzaEuro(await valore('sal.cert.netto')), '424,86');
      for (const cifra of ['2,14', '424,86']) assert.ok(pdf1.includes(cifra), `${cifra} in\n${pdf1}`);

      // The bill's amount is the sum of its rows' amounts: 39.999,99 + 0,5 × 0,01 is 40.000,00.
      const q = await ipc(server, 'create_project', { input: { name: 'Soglia esatta' } });
      await computo(server, q.id, 'Unico', [
        { descrizione: 'Scavo', qty: 1, prezzoUnitario: 39999.99 },
        { descrizione: 'Rifinitura', qty: 0.5, prezzoUnitario: 0.01 },
      ]);
      await apriContabilita(page, 'Soglia esatta');
      await page.getByText(testo('sal.titolo', 'Unico')).waitFor();
      assert.equal(await suggerimento(page).count(), 0);
    });
  });

  test('a measured quantity and the progress show as the papers print them', async () => {
    await conProgramma(async ({ server, page, dataDir, documentsDir }) => {
      // A row measured by three lines (72,754) and two more; the SAL takes 860,00 of 3.200,00.
      const p = await ipc(server, 'create_project', { input: { name: 'Tre decimali' } });
      const c = await computo(server, p.id, 'Lavori', [
        { descrizione: 'Intonaco', um: 'm2', qty: 0, prezzoUnitario: 10 },
        { descrizione: 'Ponteggio', qty: 1, prezzoUnitario: 132.46 },
        { descrizione: 'Tinteggiatura', qty: 1, prezzoUnitario: 2340 },
      ]);
      for (const linea of [
        { parti: 2, lung: 6.35, larg: 3.125 },
        { parti: 1, lung: 12.4, larg: 3.125 },
        { parti: 3, lung: 0.9, larg: 2.105, negativo: true },
      ])
        await ipc(server, 'create_misura', { rigaId: c.righe[0], input: linea });
      const s = await ipc(server, 'create_sal', { computoId: c.id, data: '2026-10-01' });
      const righe = await ipc(server, 'list_sal_righe', { salId: s.id });
      for (const [i, q] of [72.754, 1, 0].entries()) await ipc(server, 'update_sal_riga', { id: righe[i].id, qtaEseguita: q });
      const out = join(documentsDir, 'tre-decimali.pdf');
      await ipc(server, 'export_sal_pdf', { salId: s.id, outPath: out });
      const pdf = spazi(execFileSync('pdftotext', ['-layout', out, '-']).toString());

      await apriContabilita(page, 'Tre decimali');
      await page.waitForFunction(() => document.querySelector('[data-totale=importo]')?.textContent?.startsWith('860'));
      const riga = page.locator('.sal-tabella tbody tr', { hasText: 'Intonaco' });
      assert.equal(await riga.locator('td').nth(3).textContent(), '72,754');
      assert.equal(await riga.locator('input').inputValue(), '72,754');
      assert.equal(await page.locator('[data-totale=avanzamento]').textContent(), '26,875%');
      assert.equal(await page.locator('.sal-stampa-tabella tbody tr', { hasText: 'Intonaco' }).locator('td').nth(3).textContent(), '72,754');
      assert.match(pdf, /Intonaco m2 72,754 10,00 727,54/);
    });
  });

  test('subcontractors, the negative net and the print area', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Palazzo Stampa', client: 'Comune di Lesa' } });
      const c = await computo(server, p.id, 'Restauro', [
        { codice: 'R.01', descrizione: 'Intonaco', um: 'm²', qty: 10, prezzoUnitario: 100 },
        { descrizione: 'Tinteggio', um: 'm²', qty: 10, prezzoUnitario: 10 },
      ]);
      sql(`INSERT INTO subappalti (id, project_id, subappaltatore, piccola_impresa, posizione) VALUES
             ('sa1','${p.id}','Edil Rossi',1,0), ('sa2','${p.id}','Beta Srl',0,1);
           INSERT INTO subappalto_voci (id, subappalto_id, riga_id, quota_pct) VALUES
             ('v1','sa1','${c.righe[0]}',50), ('v2','sa2','${c.righe[1]}',100);`);
      const s1 = await ipc(server, 'create_sal', { computoId: c.id, data: '2026-05-04' });
      const r1 = await ipc(server, 'list_sal_righe', { salId: s1.id });
      await ipc(server, 'update_sal_riga', { id: r1[0].id, qtaEseguita: 8 });
      await ipc(server, 'export_sal_pdf', { salId: s1.id, outPath: join(documentsDir, 'sal1.pdf') });
      const s2 = await ipc(server, 'create_sal', { computoId: c.id, data: '2026-06-05' });
      await ipc(server, 'update_sal_riga', { id: (await ipc(server, 'list_sal_righe', { salId: s2.id }))[1].id, qtaEseguita: 5 });
      await apriContabilita(page, 'Palazzo Stampa');

      // The shares: direct payment first, with its ground as tooltip; reloaded after a save.
      const quote = page.locator('[data-quote]');
      await quote.getByText(testo('stampa.sal.sub.tit')).waitFor();
      const righeQuote = quote.locator('.sal-cert-riga');
      assert.match(await righeQuote.nth(0).textContent(), /^Edil Rossi/);
      assert.equal(await righeQuote.nth(0).locator('.numero').textContent(), await eur(page, 400));
      assert.equal(await righeQuote.nth(1).locator('.numero').textContent(), await eur(page, 50));
      const pill = righeQuote.nth(0).locator('.pill');
      assert.equal(await pill.textContent(), `${testo('stampa.sal.sub.colDiretto')}: ${testo('stampa.sal.sub.si')}`);
      assert.equal(await pill.getAttribute('title'), testo('sub.diretto.a'));
      assert.equal(await righeQuote.nth(1).locator('.pill').count(), 0);
      await quote.getByText(testo('stampa.sal.sub.nota')).waitFor();

      // Lowering SAL 2 under SAL 1: the quotas follow, and the net goes negative.
      const campo = page.locator('.sal-tabella tbody tr').first().locator('input');
      await campo.fill('2');
      await campo.press('Enter');
      await page.waitForFunction(
        (atteso) => document.querySelector('[data-quote] .sal-cert-riga .numero')?.textContent === atteso,
        await eur(page, 100),
      );
      const negativo = page.locator('.sal-negativo');
      await negativo.waitFor();
      assert.equal(
        spazi(await negativo.textContent()),
        spazi(`${testo('sal.negativo.eti')} ${testo('sal.negativo.a', 1)} ${testo('sal.negativo.pro')}${testo('sal.negativo.b')}`),
      );
      // The certificate's payment and the final account's balance, both negative, each with the
      // sentence its paper prints: 250,00 less the 796,00 paid on SAL 1.
      assert.equal(spazi(await page.locator('[data-certificato] [data-negativo-certificato]').textContent()), spazi(testo('stampa.sal.negativo')));
      const conto = page.locator('[data-conto-finale]');
      await attendiChe(() => conto.locator('.sal-cert-riga.forte .numero').textContent(), (v) => v.includes('546'), 'the final balance');
      assert.equal(
        spazi(await conto.locator('[data-negativo-conto]').textContent()),
        spazi(testo('stampa.contoFinale.negativoCalo', 1, await eur(page, 550))),
      );

      // On paper only the print area shows.
      const area = page.locator('#print-area');
      assert.equal(await area.isVisible(), false);
      await page.emulateMedia({ media: 'print' });
      assert.equal(await area.isVisible(), true);
      assert.equal(await page.getByRole('button', { name: testo('sal.nuovo') }).isVisible(), false);
      assert.equal(await page.locator('.navbar').isVisible(), false);
      assert.equal(await page.locator('.sal-tabella').isVisible(), false);
      assert.equal(await area.locator('h1').textContent(), 'Palazzo Stampa');
      await area.getByText('Comune di Lesa').waitFor();
      assert.equal(
        await area.locator('h2').textContent(),
        testo('sal.stampa.tit', 2) + testo('sal.stampa.data', await data(page, '2026-06-05')),
      );
      await area.getByText(testo('sal.stampa.computo', 'Restauro')).waitFor();
      const celle = await area.locator('tbody tr').first().locator('td').allTextContents();
      assert.deepEqual(celle, ['R.01', 'Intonaco', 'm²', '2', await eur(page, 100), await eur(page, 200)]);
      assert.equal((await area.locator('tbody tr').nth(1).locator('td').allTextContents())[0], '');
      const linee = area.locator('.sal-cert-riga');
      assert.equal(await linee.count(), 4);
      assert.equal(spazi(await linee.first().textContent()), spazi(`${testo('sal.cert.lavori')}${await eur(page, 250)}`));
      assert.ok((await linee.last().textContent()).startsWith(testo('sal.cert.netto')));
      await page.emulateMedia({ media: 'screen' });
    });
  });
  test('a perizia di variante carries the accounts on, and the final account names each issued certificate', async () => {
    await conProgramma(async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Variante Scuola', anticipazionePct: 10 } });
      const c = await computo(server, p.id, 'Contratto', [
        { codice: 'Scavo', descrizione: 'Scavo', qty: 10, prezzoUnitario: 100 },
        { codice: 'Muro', descrizione: 'Muro', qty: 5, prezzoUnitario: 200 },
      ]);
      // Contract SAL 1 (Scavo 5) and SAL 2 (Muro 2), both certificates issued: 447,50 and 358,00.
      for (const [n, riga, q] of [[1, 0, 5], [2, 1, 2]]) {
        const s = await ipc(server, 'create_sal', { computoId: c.id, data: `2026-0${n + 2}-01` });
        await ipc(server, 'update_sal_riga', { id: (await ipc(server, 'list_sal_righe', { salId: s.id }))[riga].id, qtaEseguita: q });
        await ipc(server, 'export_sal_pdf', { salId: s.id, outPath: join(documentsDir, `sal${n}.pdf`) });
      }

      // "Perizia di variante" beside "Duplica" in the bills list.
      await apriContabilita(page, 'Variante Scuola');
      await page.locator('.navbar [data-scheda=computo]').click();
      await page.getByRole('button', { name: testo('computo.rail.computi'), exact: true }).click();
      await page.locator('.computo-voce', { hasText: 'Contratto' }).locator('[data-variante]').click();
      await toast(page, testo('prog.computo.variante.fatta', 'Contratto'));
      const titolo = testo('com.variante', 'Contratto');
      await page.locator('.computo-voce', { hasText: titolo }).getByText(testo('prog.computo.badge.variante')).waitFor();
      const v = (await ipc(server, 'list_computi', { projectId: p.id })).find((x) => x.varianteDi === c.id);
      await ipc(server, 'create_riga', { computoId: v.id, input: { codice: 'NP1', descrizione: 'Nuovo prezzo', qty: 3, prezzoUnitario: 200 } });

      // Its first SAL is n. 3 and starts from the contract's quantities.
      await riapri(page);
      await page.locator('.contabilita select').selectOption(v.id);
      await page.getByRole('button', { name: testo('sal.nuovo') }).click();
      await toast(page, testo('sal.creato', 3));
      const righe = page.locator('.sal-tabella tbody tr');
      await attendiChe(() => righe.locator('input').evaluateAll((i) => i.map((x) => x.value)), (v) => v.join(' ') === '5,00 2,00 0,00', 'the carried quantities');
      for (const [i, q] of [[0, '8'], [2, '3']]) {
        const campo = righe.nth(i).locator('input');
        await campo.fill(q);
        await campo.press('Enter');
      }
      // 1.800,00 − 9,00 − 895,50 − 90,00: the payments go on, not from SAL n. 1.
      const netto = page.locator('[data-certificato] .sal-cert-riga.forte .numero');
      await attendiChe(() => netto.textContent(), async (x) => x === (await eur(page, 805.5)), 'the variant SAL 3 payment');

      // Its certificate issued, the final account deducts the three certificates: 1.800,00 −
      // 200,00 − 447,50 − 358,00 − 805,50 = −11,00, the 20,00 of advance left less the 9,00 held.
      const s3 = (await ipc(server, 'list_sal', { computoId: v.id }))[0];
      await ipc(server, 'export_sal_pdf', { salId: s3.id, outPath: join(documentsDir, 'sal3.pdf') });
      await riapri(page);
      await page.locator('.contabilita select').selectOption(v.id);
      const conto = page.locator('[data-conto-finale]');
      await conto.locator('[data-certificato-dedotto="3"]').waitFor();
      assert.equal(await conto.locator('[data-certificato-dedotto]').count(), 3);
      assert.match(await conto.locator('[data-certificato-dedotto="1"]').textContent(), /sal1\.pdf/);
      assert.equal(await conto.locator('[data-saldo] .numero').textContent(), await eur(page, -11));
      assert.equal(
        spazi(await conto.locator('[data-negativo-conto="anticipazione"]').textContent()),
        spazi(testo('stampa.contoFinale.negativoAnticipo', await eur(page, 20))),
      );
      assert.equal(await page.locator('[data-certificato] [data-anticipazione-residua]').count(), 0);
      assert.equal(await conto.locator('[data-saldo-comprende]').count(), 0);

      // The contract bill takes no more SALs; a bill outside the contract gets none and says why,
      // until it is marked as the contract's in the bills list: its SAL is then the contract's next.
      await page.locator('.contabilita select').selectOption(c.id);
      // Its last SAL shows no ✕: the variant's SAL 3 follows it, so it cannot go.
      await page.locator('.sal-scheda[data-sal="2"]').waitFor();
      await attendiChe(() => page.locator('.sal-scheda .sal-elimina').count(), (n) => n === 0, 'no ✕ on the contract SAL 2');
      await page.getByRole('button', { name: testo('sal.nuovo') }).click();
      await page.locator('.toast-error', { hasText: titolo }).first().waitFor();
      assert.equal((await ipc(server, 'list_sal', { computoId: c.id })).length, 2);
      const altro = await computo(server, p.id, 'Impianti', [{ descrizione: 'Tubo', qty: 1, prezzoUnitario: 10 }]);
      await riapri(page);
      await page.locator('.contabilita select').selectOption(altro.id);
      await page.getByRole('button', { name: testo('sal.nuovo') }).click();
      await page.locator('.toast-error', { hasText: 'Impianti' }).first().waitFor();
      assert.equal((await ipc(server, 'list_sal', { computoId: altro.id })).length, 0);
      await apriContabilita(page, 'Variante Scuola');
      await page.locator('.navbar [data-scheda=computo]').click();
      const impianti = page.locator('.computo-voce', { hasText: 'Impianti' });
      const rail = page.getByRole('button', { name: testo('computo.rail.computi'), exact: true });
      await rail.waitFor();
      if (!(await page.locator('.computi-panel').isVisible())) await rail.click();
      await impianti.locator('[data-contratto]').click();
      await toast(page, testo('prog.computo.contratto.on'));
      await page.locator('.computo-voce', { hasText: 'Impianti' }).getByText(testo('prog.computo.badge.contratto')).waitFor();
      await page.locator('.navbar [data-scheda=contabilita]').click();
      await page.locator('.contabilita select').selectOption(altro.id);
      await page.getByRole('button', { name: testo('sal.nuovo') }).click();
      await toast(page, testo('sal.creato', 4));
    });
  });
});
