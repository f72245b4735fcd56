// The price-revision dialog of the bill editor, in Chromium against the real program: the button
// only with a start date, the weights, a SAL filling months and amount, the figures, the printed
// statement, and the amber status of a bill with a row without category.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, dictionary, progettoConComputo, progettoRevisione, testo } from './pagina.mjs';

describe('the price-revision dialog', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  const piano = (s) => (s ?? '').replace(/[\u00a0\u202f]/g, ' ');

  test('from the weights to the printed statement of SAL 2', async () => {
    await conProva(browser, { nome: 'revisione' }, async ({ server, page, documentsDir }) => {
      await progettoConComputo(server, 'Senza avvio');
      const { computo } = await progettoRevisione((cmd, args) => ipc(server, cmd, args));

      const bottone = page.getByRole('button', { name: testo('computo.tb.revisione') });
      await apriProgetto(page, server, 'Senza avvio', 'computo');
      await page.locator('input[name=titolo-computo]').waitFor();
      assert.equal(await bottone.count(), 0);

      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.locator('.prj-nome', { hasText: 'Scuola Revisione' }).click();
      await page.locator('.navbar [data-scheda=computo]').click();
      await bottone.click();
      const dialogo = page.locator('[data-testid=revisione]');
      const pesi = dialogo.locator('[data-testid=rev-pesi]');
      await pesi.locator('tr[data-tol="1"]').getByText('Opere edili su edifici e manufatti non soggetti').waitFor();
      assert.match(piano(await pesi.locator('tr[data-tol="1"]').textContent()), /66,67 %/);
      assert.match(piano(await pesi.locator('.rev-totale').textContent()), new RegExp(`${testo('rev.pesi.classificato')}.*30\\.000,00.*100,00 %`));
      await dialogo.getByText(testo('rev.pesi.ok')).waitFor();

      // A change of the safety mode reloads the weights.
      const ricarica = page.waitForRequest((r) => r.url().includes('/ipc/pesi_tol_computo'));
      await dialogo.locator('select[name=rev-sicurezza]').selectOption('proporzionale');
      assert.equal((await ricarica).postDataJSON().sicurezza, 'proporzionale');

      const scelta = dialogo.locator('select[name=rev-sal]');
      const voce = piano(await scelta.locator('option').nth(2).textContent());
      assert.match(voce, /^SAL n\. 2 del 10\/04\/2026 · 15\.000,00 €$/);
      await scelta.selectOption({ label: await scelta.locator('option').nth(2).textContent() });
      const mesi = dialogo.locator('input[name=rev-mesi]');
      await page.waitForFunction(() => document.querySelector('input[name=rev-mesi]')?.value !== '');
      assert.equal(await mesi.inputValue(), '02/2026 03/2026 04/2026');
      assert.equal(await dialogo.locator('input[name=rev-importo]').inputValue(), '10.000,00');

      await dialogo.getByRole('button', { name: testo('rev.sal.calcola') }).click();
      const esito = dialogo.locator('[data-testid=rev-esito]');
      await esito.waitFor();
      const figure = piano(await esito.textContent());
      for (const atteso of ['100,0000', '105,0000', '5,00%', '2,00%', '180,00 €', testo('rev.sal.ispx', '02/2026 · 03/2026 · 04/2026')])
        assert.ok(figure.includes(atteso), `${atteso} in ${figure}`);
      assert.doesNotMatch(figure, /\d{4}-\d{2}/, 'months as the interface writes them');

      const salva = page.locator('.modal.file-browser');
      await esito.getByRole('button', { name: testo('rev.sal.stampaPdf') }).click();
      await salva.waitFor();
      // Taken from SAL 2, the statement and its file name that SAL.
      assert.equal(await salva.locator('input[name=nomeFile]').inputValue(), 'Revisione prezzi - SAL 2.pdf');
      await salva.locator('.modal-piede .btn-primary').click();
      await salva.waitFor({ state: 'detached' });
      await page.locator('.toast', { hasText: testo('stampa.rev.fatto') }).first().waitFor();
      // The save dialog gave the focus back to the button that opened it, disabled while the
      // statement was written.
      await attendiChe(
        () => page.evaluate(() => document.activeElement?.textContent),
        (t) => t === testo('rev.sal.stampaPdf'),
        'the focus did not go back to the button that opened the save dialog',
      );
      const stampato = join(documentsDir, 'Revisione prezzi - SAL 2.pdf');
      assert.ok(existsSync(stampato));
      assert.match(execFileSync('pdftotext', [stampato, '-']).toString().replace(/\s+/g, ' '), /SAL n\. 2 del 10\/04\/2026 · Computo:/);

      // A row without category: the weights still show, amber, and nothing can be computed.
      await ipc(server, 'create_riga', { computoId: computo.id, input: { descrizione: 'Varie', qty: 1, prezzoUnitario: 50 } });
      await page.keyboard.press('Escape');
      await dialogo.waitFor({ state: 'detached' });
      await bottone.click();
      await dialogo.locator('.rev-stato-blocco').waitFor();
      await pesi.waitFor();
      assert.ok(await dialogo.getByRole('button', { name: testo('rev.sal.calcola') }).isDisabled());
    });
  });

  test('in English the amount reads with a decimal point, and a word is refused', async () => {
    const en = dictionary('en');
    const inglese = (chiave, ...args) => args.reduce((s, a, i) => s.split(`{${i}}`).join(String(a)), en[chiave] ?? testo(chiave));
    await conProva(browser, { nome: 'revisione-en', archivio: { 'tarvomelin.lingua': 'en' } }, async ({ server, page }) => {
      const { p, computo } = await progettoRevisione((cmd, args) => ipc(server, cmd, args));
      const attesa = await ipc(server, 'revisione_sal_calcola', {
        projectId: p.id,
        computoId: computo.id,
        mesi: ['2026-02', '2026-03', '2026-04'],
        salContrattuale: 6800.58,
        sicurezza: 'pervoce',
        espungi4: false,
      });
      const euroEn = (n) => new Intl.NumberFormat('en-GB', { style: 'currency', currency: 'EUR' }).format(n);
      const inviati = [];
      page.on('request', (r) => {
        if (r.url().includes('/ipc/revisione_sal_calcola')) inviati.push(r.postDataJSON().salContrattuale);
      });

      await apriProgetto(page, server, 'Scuola Revisione', 'computo');
      await page.getByRole('button', { name: inglese('computo.tb.revisione') }).click();
      const dialogo = page.locator('[data-testid=revisione]');
      await dialogo.locator('[data-testid=rev-pesi]').waitFor();
      await dialogo.locator('input[name=rev-mesi]').fill('2026-02 2026-03 2026-04');
      const importo = dialogo.locator('input[name=rev-importo]');
      await importo.fill('6800.58');
      const calcola = dialogo.getByRole('button', { name: inglese('rev.sal.calcola') });
      await calcola.click();
      const esito = dialogo.locator('[data-testid=rev-esito]');
      await esito.getByText(euroEn(attesa.calcolo.salRevisionale)).waitFor();
      assert.deepEqual(inviati, [6800.58]);
      assert.equal(await importo.inputValue(), '6,800.58');

      // A word goes back to the amount before it, with the reason; the figures are computed on
      // what the field shows.
      await importo.fill('ten thousand');
      await calcola.click();
      await page.locator('.toast-error', { hasText: inglese('com.numeroNonValido', 'ten thousand') }).waitFor();
      assert.equal(await importo.inputValue(), '6,800.58');
      await attendiChe(() => inviati.length, (n) => n === 2, 'computed again');
      assert.deepEqual(inviati, [6800.58, 6800.58]);
      await esito.getByText(euroEn(attesa.calcolo.salRevisionale)).waitFor();

      // SAL 1: its date as an English user writes dates; the proposal's warning and the reason
      // why nothing can be computed, both in English.
      const scelta = dialogo.locator('select[name=rev-sal]');
      assert.equal(piano(await scelta.locator('option').nth(1).textContent()), inglese('rev.sal.daSal.voce', 1, '31/01/2026', euroEn(5000)));
      await scelta.selectOption({ index: 1 });
      await dialogo.locator('.rev-avviso', { hasText: inglese('rev.avv.primoSal') }).waitFor();
      await attendiChe(() => dialogo.locator('input[name=rev-mesi]').inputValue(), (v) => v === '01/2026', 'the month proposed');
      await calcola.click();
      await dialogo.locator('.rev-ostacolo', { hasText: inglese('rev.ost.meseAssente', '01/2026') }).waitFor();
    });
  });
});
