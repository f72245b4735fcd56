// The measurements book of the works in the accounting tab, in Chromium against the real program:
// three lines written with the keyboard alone (the row found by its code and by words), grouped
// by page and day, summed against the contract quantity, booked by SAL 1, whose editor shows
// the row as coming from the book and its amount to the cent; then a row's design measurements
// copied into the book with a day typed, shown before anything is written.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, avviaProva, dataItaliana, progettoConComputo, testo } from './pagina.mjs';

describe('works measurement book', { timeout: limite(300_000) }, () => {
  let browser, server, page, problems, prova, computo;

  before(async () => {
    browser = await launchBrowser();
    prova = await avviaProva(browser, { nome: 'll' });
    ({ server, page, problems } = prova);
    const creato = await progettoConComputo(server, 'Scuola', 'Opere');
    computo = creato.computo;
    await ipc(server, 'create_riga', {
      computoId: computo.id,
      input: { codice: 'M.1', descrizione: 'Muratura in blocchi', um: 'm²', qty: 35, prezzoUnitario: 100 },
    });
    // A row measured in the design: 2 × 5,00 × 3,00, −1 × 1,20 × 2,10 (a negative factor, as the
    // bill allows) and 1 × 4,00 × 3,00.
    const intonaco = await ipc(server, 'create_riga', {
      computoId: computo.id,
      input: { codice: 'I.1', descrizione: 'Intonaco civile', um: 'm²', qty: 0, prezzoUnitario: 20 },
    });
    for (const misura of [
      { descrizione: 'Parete nord', parti: 2, lung: 5, hpeso: 3 },
      { descrizione: 'Vano porta', parti: -1, lung: 1.2, hpeso: 2.1 },
      { descrizione: 'Parete est', parti: 1, lung: 4, hpeso: 3 },
    ])
      await ipc(server, 'create_misura', { rigaId: intonaco.id, input: misura });
    await apriProgetto(page, server, 'Scuola', 'contabilita');
  });

  after(async () => {
    await prova?.chiudi();
    await browser?.close();
  });

  test('three lines from the keyboard, their page, their total past the contract, SAL 1 from the book', async () => {
    await page.getByRole('button', { name: testo('cont.tab.libretto') }).click();
    const form = page.locator('[data-libretto-form]');
    await form.waitFor();
    const voce = form.locator('input[name=voce]');
    const righe = [
      { data: '2026-03-10', voce: 'M.1', desc: 'Parete nord', parti: '2', lung: '5', hpeso: '3' },
      { data: '2026-03-25', voce: 'muratura blocchi', desc: 'Vano porta', parti: '1', lung: '1,2', hpeso: '2,1', meno: true },
      { data: '2026-04-12', voce: 'M.1', desc: 'Parete est', parti: '1', lung: '4', hpeso: '3' },
    ];
    for (const [i, r] of righe.entries()) {
      // The day typed over today's, then every other field from the keyboard, Enter to write.
      const data = form.locator('input[name=data]');
      await data.fill(dataItaliana(r.data));
      await data.press('Tab');
      await voce.focus();
      await page.keyboard.type(r.voce);
      await page.keyboard.press('Tab');
      await page.keyboard.type(r.desc);
      for (const campo of [r.parti, r.lung, '', r.hpeso, '']) {
        await page.keyboard.press('Tab');
        if (campo) await page.keyboard.type(campo);
      }
      await page.keyboard.press('Tab');
      if (r.meno) await page.keyboard.press('Space');
      await page.keyboard.press('Tab');
      // The technician stays from one line to the next.
      if (i === 0) await page.keyboard.type('geom. Rossi');
      await page.keyboard.press('Enter');
      await page.locator('tr[data-misura]').nth(i).waitFor();
    }
    assert.deepEqual(await page.locator('tr[data-misura] td[data-quantita]').allTextContents(), ['30,00', '-2,52', '12,00']);
    assert.equal(await page.locator('.lib-pagina').count(), 1);
    assert.equal(await page.locator('.lib-giorno').count(), 3);
    assert.equal(await page.locator('[data-totale-riga="M.1"] [data-misurato]').textContent(), '39,48 m²');
    await page.locator('[data-totale-riga="M.1"]', { hasText: testo('lib.oltre') }).waitFor();

    // SAL 1 of 31/03 books the first two lines: the SAL tab shows them from the book.
    await ipc(server, 'create_sal', { computoId: computo.id, data: '2026-03-31' });
    await page.getByRole('button', { name: testo('cont.tab.sal') }).click();
    await page.getByRole('button', { name: testo('cont.tab.libretto') }).click();
    await page.locator('td[data-sal]', { hasText: testo('elab.sal.n', '1') }).first().waitFor();
    assert.deepEqual(await page.locator('td[data-sal]').allTextContents(), [
      testo('elab.sal.n', '1'),
      testo('elab.sal.n', '1'),
      testo('lib.daContabilizzare'),
    ]);
    await page.getByRole('button', { name: testo('cont.tab.sal') }).click();
    const nota = page.locator('[data-libretto-righe="2"]');
    await nota.waitFor();
    assert.equal(await nota.textContent(), testo('lib.sal.dalLibretto', '2'));
    await page.locator('[data-importo-riga]', { hasText: '2.748,00' }).waitFor();
    assert.deepEqual(problems, []);
  });

  test('a row\'s design measurements copied into the book, shown first, written on the day typed', async () => {
    await page.getByRole('button', { name: testo('cont.tab.libretto') }).click();
    const form = page.locator('[data-libretto-form]');
    await form.waitFor();
    await form.locator('input[name=voce]').focus();
    await page.keyboard.type('I.1');
    // On from the row's field to the copy button, the keyboard alone.
    const copia = form.locator('button[name=copia-progetto]');
    for (let i = 0; i < 20 && !(await copia.evaluate((b) => b === document.activeElement)); i++)
      await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    const proposta = page.locator('[data-libretto-copia]');
    await proposta.waitFor();
    assert.deepEqual(await proposta.locator('tr[data-proposta] td[data-quantita]').allTextContents(), [
      '30,00',
      '-2,52',
      '12,00',
    ]);
    // Nothing is written before the day is typed and the copy confirmed; the day's field has the focus.
    assert.equal(await proposta.locator('input[name=dataCopia]').evaluate((i) => i === document.activeElement), true);
    const nelLibro = async () => (await ipc(server, 'list_libretto_misure', { computoId: computo.id })).length;
    assert.equal(await nelLibro(), 3);
    await page.keyboard.press('Enter');
    await page.locator('.toast-error', { hasText: testo('lib.copia.senzaData') }).first().waitFor();
    assert.equal(await nelLibro(), 3);
    await proposta.locator('input[name=dataCopia]').focus();
    await page.keyboard.type(dataItaliana('2026-04-20'));
    await page.keyboard.press('Enter');
    await proposta.waitFor({ state: 'detached' });
    await page.locator('tr[data-misura]').nth(5).waitFor();
    const libro = await ipc(server, 'list_libretto_misure', { computoId: computo.id });
    assert.deepEqual(
      libro.slice(3).map((m) => [m.numero, m.data, m.descrizione, m.parti, m.negativo, m.quantita]),
      [
        [4, '2026-04-20', 'Parete nord', 2, false, 30],
        // The book takes no negative factor: the deduction is marked as one.
        [5, '2026-04-20', 'Vano porta', 1, true, -2.52],
        [6, '2026-04-20', 'Parete est', 1, false, 12],
      ],
    );
    assert.equal(await page.locator('[data-totale-riga="I.1"] [data-misurato]').textContent(), '39,48 m²');
    assert.deepEqual(problems, []);
  });
});
