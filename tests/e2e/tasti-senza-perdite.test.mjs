// No key typed is lost in the editors that save field by field, in Chromium against the real
// program: new rows typed at 15 keys a second, Tab after Tab without a pause, while every answer
// of the program reaches the page 500 ms late, so that each save answers while the next field is
// being typed. What the program stores is read back with its own commands. In the bill, an item
// inserted from the search is brought into view in a long bill and marked, and a second Enter on
// the same hit within a second inserts nothing.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, progettoConComputo, testo, trattieni } from './pagina.mjs';

// 15 keys a second.
const PASSO_TASTI = 66;
const RITARDO_MS = 500;

/** Every answer of the program reaches the page `ms` late; the program has done the work at once. */
async function risposteInRitardo(page, ms = RITARDO_MS) {
  await trattieni(page, '**/ipc/**', async (route) => {
    const risposta = await route.fetch();
    await new Promise((r) => setTimeout(r, ms));
    await route.fulfill({ response: risposta });
  });
}

/**
 * Types `campi` into the field that has the focus and the ones after it: each text at 15 keys a
 * second, then Tab at once. The last field is left by Tab too.
 */
async function scriviCampi(page, campi) {
  for (const testoCampo of campi) {
    await page.keyboard.type(testoCampo, { delay: PASSO_TASTI });
    await page.keyboard.press('Tab');
  }
}

/** Waits until `leggi()` answers `atteso` (deep equality), failing with the last reading. */
function attendiUguale(leggi, atteso, cosa) {
  return attendiChe(
    leggi,
    (v) => {
      try {
        assert.deepEqual(v, atteso);
        return true;
      } catch {
        return false;
      }
    },
    cosa,
    20_000,
  );
}

// The rows typed, with texts long enough that a save answers in the middle of each field.
const RIGHE = [
  ['A.01', "Rifacimento dell'impianto elettrico del piano terra", 'mese', '12,5', '3,25'],
  ['B.02.b', 'Tinteggiatura delle pareti interne con idropittura', 'm²', '140', '7,8'],
  ['C.3', 'Sostituzione dei serramenti esterni in legno', 'cad', '6', '1250'],
];
const numero = (s) => Number(s.replace(',', '.'));

describe('no key typed is lost while the saves answer late', { timeout: limite(600_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  const opzioni = (nome) => ({ nome, viewport: { width: 1400, height: 900 } });

  test('the bill: new rows typed Tab after Tab store every character', async () => {
    await conProva(browser, opzioni('tasti-computo'), async ({ server, page }) => {
      const { computo } = await progettoConComputo(server, 'Impianti', 'Opere');
      await apriProgetto(page, server, 'Impianti', 'computo');
      await page.getByText(testo('computo.vuoto')).waitFor();
      await risposteInRitardo(page);

      const righe = page.locator('.computo-tabella tr.riga');
      for (const [i, campi] of RIGHE.entries()) {
        await page.getByRole('button', { name: testo('computo.panel.voceMano') }).click();
        await righe.nth(i).waitFor();
        await righe.nth(i).locator('input[name=codice]').click();
        await scriviCampi(page, campi);
      }

      const attese = RIGHE.map(([codice, descrizione, um, qty, prezzo]) => [codice, descrizione, um, numero(qty), numero(prezzo)]);
      await attendiUguale(
        async () => (await ipc(server, 'list_righe', { computoId: computo.id })).map((r) => [r.codice, r.descrizione, r.um, r.qty, r.prezzoUnitario]),
        attese,
        'the rows stored',
      );
      // The screen shows what was typed once every answer is in.
      await page.waitForTimeout(2 * RITARDO_MS);
      for (const [i, [codice, descrizione, um]] of RIGHE.entries()) {
        assert.equal(await righe.nth(i).locator('input[name=codice]').inputValue(), codice);
        assert.equal(await righe.nth(i).locator('textarea[name=descrizione]').inputValue(), descrizione);
        assert.equal(await righe.nth(i).locator('input[name=um]').inputValue(), um);
      }
    });
  });

  test('the bill: an item inserted from the search in a long bill is shown and marked, once per Enter within a second', async () => {
    await conProva(browser, opzioni('tasti-ricerca'), async ({ server, page }) => {
      const { p, computo } = await progettoConComputo(server, 'Scuola Lunga', 'Opere');
      for (let i = 1; i <= 80; i++)
        await ipc(server, 'create_riga', { computoId: computo.id, input: { codice: `R.${i}`, descrizione: `Riga ${i}`, qty: 1, prezzoUnitario: 1 } });
      const lib = await ipc(server, 'create_libreria', { nome: 'Listino' });
      await ipc(server, 'create_voce', { prezzarioId: lib.id, input: { codice: 'B.7', descrizione: 'Intonaco civile', um: 'm2', prezzo: 20 } });
      await ipc(server, 'set_project_prezzari', { projectId: p.id, prezzarioIds: [lib.id] });
      const contaIntonaco = async () =>
        (await ipc(server, 'list_righe', { computoId: computo.id })).filter((r) => r.codice === 'B.7').length;

      await apriProgetto(page, server, 'Scuola Lunga', 'computo');
      await page.locator('.computo-tabella tr.riga').first().waitFor();
      await risposteInRitardo(page);
      const cerca = page.locator('.computo-cerca input[name=cercaVoci]');
      await cerca.fill('intonaco');
      await page.locator('.cerca-riga', { hasText: 'Intonaco civile' }).first().waitFor();
      await cerca.press('Enter');
      await cerca.press('Enter');

      const nuova = page.locator('.computo-tabella tr.riga-inserita');
      await nuova.waitFor();
      assert.equal(await nuova.locator('input[name=codice]').inputValue(), 'B.7');
      // In view in the table's scrolling area, not left 80 rows below it.
      await attendiChe(
        () =>
          nuova.evaluate((tr) => {
            let scorre = tr.parentElement;
            while (scorre && !['auto', 'scroll'].includes(getComputedStyle(scorre).overflowY)) scorre = scorre.parentElement;
            const vista = scorre ? scorre.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
            const r = tr.getBoundingClientRect();
            return r.top >= vista.top && r.bottom <= vista.bottom;
          }),
        Boolean,
        'the inserted row is out of view',
      );
      await page.waitForTimeout(3 * RITARDO_MS);
      assert.equal(await contaIntonaco(), 1, 'the second Enter inserted the item again');
      assert.equal(await page.locator('.computo-tabella tr.riga-inserita').count(), 1);

      // A second later the same Enter is a new insertion, and the mark moves to it.
      await page.waitForTimeout(1000);
      const prima = await nuova.getAttribute('data-riga');
      await cerca.press('Enter');
      await attendiChe(contaIntonaco, (n) => n === 2, 'the later Enter inserted nothing');
      await attendiChe(() => nuova.getAttribute('data-riga'), (id) => id !== prima, 'the mark stayed on the first insertion');
    });
  });

  test('the quote: new items typed Tab after Tab store every character', async () => {
    await conProva(browser, opzioni('tasti-preventivo'), async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Villa' } });
      await apriProgetto(page, server, 'Villa', 'preventivo');
      await page.getByRole('button', { name: testo('prev.nuovo') }).click();
      await page.locator('.prev-editor').waitFor();
      await risposteInRitardo(page);

      const righe = page.locator('.prev-tabella tbody tr[data-voce]');
      for (const [i, campi] of RIGHE.entries()) {
        await page.getByRole('button', { name: testo('prev.btn.voce') }).click();
        await righe.nth(i).waitFor();
        await righe.nth(i).locator('input[name=codice]').click();
        await scriviCampi(page, campi);
      }
      const [preventivo] = await ipc(server, 'list_preventivi', { projectId: p.id });
      await attendiUguale(
        async () =>
          (await ipc(server, 'list_preventivo_voci', { preventivoId: preventivo.id })).map((v) => [v.codice, v.descrizione, v.um, v.qty, v.prezzo]),
        RIGHE.map(([codice, descrizione, um, qty, prezzo]) => [codice, descrizione, um, numero(qty), numero(prezzo)]),
        'the quote items stored',
      );
    });
  });

  test('the SAL: quantities typed row after row store every digit', async () => {
    await conProva(browser, opzioni('tasti-sal'), async ({ server, page }) => {
      const { computo } = await progettoConComputo(server, 'Strada', 'Opere');
      for (let i = 1; i <= 5; i++)
        await ipc(server, 'create_riga', { computoId: computo.id, input: { codice: `S.${i}`, descrizione: `Lavoro ${i}`, qty: 1000, prezzoUnitario: 2 } });
      const sal = await ipc(server, 'create_sal', { computoId: computo.id, data: '2026-03-10' });
      await apriProgetto(page, server, 'Strada', 'contabilita');
      const campi = page.locator('.sal-tabella tbody tr input');
      await campi.first().waitFor();
      await risposteInRitardo(page);

      const quantita = ['123,456', '98,75', '250', '7,125', '640,5'];
      await campi.first().click();
      await scriviCampi(page, quantita);
      await attendiUguale(
        async () => (await ipc(server, 'list_sal_righe', { salId: sal.id })).map((r) => r.qtaEseguita),
        quantita.map(numero),
        'the SAL quantities stored',
      );
    });
  });

  test('the analysis: new components typed Tab after Tab store every character', async () => {
    await conProva(browser, opzioni('tasti-analisi'), async ({ server, page }) => {
      const a = await ipc(server, 'create_analisi', { input: { nome: 'Massetto', speseGeneraliPct: 15, utilePct: 10 } });
      await page.goto(server.url);
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.locator('.navbar [data-vista=analisi]').click();
      await page.locator('.ana-voce').first().click();
      await page.locator('.ana-editor').waitFor();
      await risposteInRitardo(page);

      const componenti = [
        ['Operaio specializzato per la posa del massetto', 'ora', '0,75', '38,5'],
        ['Sabbia e cemento premiscelati in sacchi', 'kg', '120', '0,145'],
        ['Betoniera a bicchiere compreso il consumo', 'ora', '0,25', '6,4'],
      ];
      const righe = page.locator('.ana-componenti tbody tr[data-componente]');
      for (const [i, campi] of componenti.entries()) {
        await page.locator('button[name=nuovo-componente]').click();
        await righe.nth(i).waitFor();
        await righe.nth(i).locator('input[name=descrizione]').click();
        await scriviCampi(page, campi);
      }
      await attendiUguale(
        async () => (await ipc(server, 'list_componenti', { analisiId: a.id })).map((c) => [c.descrizione, c.um, c.quantita, c.prezzoUnitario]),
        componenti.map(([descrizione, um, q, prezzo]) => [descrizione, um, numero(q), numero(prezzo)]),
        'the components stored',
      );
    });
  });

  test('the works diary: a day typed field after field stores every character', async () => {
    await conProva(browser, opzioni('tasti-giornale'), async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Ponte' } });
      await ipc(server, 'create_giornale_giorno', { projectId: p.id, data: '2026-03-02' });
      await apriProgetto(page, server, 'Ponte', 'dl');
      await page.locator('.dl-sotto [data-sotto=giornale]').click();
      const operai = page.locator('.dl-cert-editor input[name=operai]');
      await operai.waitFor();
      await risposteInRitardo(page);

      const testi = {
        operai: '2 muratori, 1 manovale, 1 carpentiere',
        operaiN: '4',
        lavorazioni: 'Getto del cordolo di fondazione lato nord',
        attrezzatura: 'Autobetoniera, vibratore ad ago',
        provviste: 'Calcestruzzo C25/30 per 12 metri cubi',
        meteo: 'Sereno, vento debole da ovest',
      };
      await operai.click();
      await scriviCampi(page, Object.values(testi));
      await attendiChe(
        async () => (await ipc(server, 'list_giornale', { projectId: p.id }))[0],
        (g) =>
          g.operai === testi.operai &&
          g.operaiN === 4 &&
          ['lavorazioni', 'attrezzatura', 'provviste', 'meteo'].every((k) => g[k] === testi[k]),
        'the day stored',
        20_000,
      );
    });
  });
});
