// Adds on a long bill, drawn only in part: a row added by hand, from the item search, from an
// analysis, and a copy of the bill each come drawn, in view, with the focus in their first field,
// so that the next keys go into them.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, inVista, progettoConComputo, testo } from './pagina.mjs';

const RIGHE = 300;

describe('adds on a long bill', { timeout: 120_000 }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('by hand, from the search, from an analysis and a copy: drawn, in view, focused, and typed into', async () => {
    await conProva(browser, { nome: 'aggiunte', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const { p, computo: c } = await progettoConComputo(server, 'Lunga');
      for (let i = 1; i <= RIGHE; i++)
        await ipc(server, 'create_riga', { computoId: c.id, input: { codice: `R.${i}`, descrizione: `Riga ${i}`, qty: 1, prezzoUnitario: 1 } });
      const lib = await ipc(server, 'create_libreria', { nome: 'Listino' });
      await ipc(server, 'create_voce', { prezzarioId: lib.id, input: { codice: 'L.01', descrizione: 'Chiusura di vano porta', um: 'm²', prezzo: 10 } });
      await ipc(server, 'set_project_prezzari', { projectId: p.id, prezzarioIds: [lib.id] });
      await ipc(server, 'create_analisi', { input: { nome: 'Massetto di prova', speseGeneraliPct: 15, utilePct: 10 } });

      await apriProgetto(page, server, 'Lunga', 'computo');
      await page.locator('tr.riga').first().waitFor();
      const righe = () => ipc(server, 'list_righe', { computoId: c.id });
      // The last row stored is the one just added: it must be drawn, in view, its code focused,
      // and take the code typed next.
      let aggiunte = 0;
      const pronta = async (come, codice) => {
        aggiunte++;
        const elenco = await attendiChe(righe, (l) => l.length === RIGHE + aggiunte, `${come}: no new row`);
        const nuova = elenco.at(-1);
        const riga = page.locator(`tr.riga[data-riga="${nuova.id}"]`);
        await riga.waitFor();
        const campo = riga.locator('input[name=codice]');
        await attendiChe(() => campo.evaluate((e) => e === document.activeElement), Boolean, `${come}: the new row's code has no focus`);
        assert.ok(await inVista(riga), `${come}: the new row is out of view`);
        await page.keyboard.press('Control+A');
        await page.keyboard.type(codice);
        await page.keyboard.press('Tab');
        await attendiChe(async () => (await righe()).find((r) => r.id === nuova.id).codice, (v) => v === codice, `${come}: the code typed was not stored`);
        // Back to the top of the bill, far from the row, for the next add.
        await page.evaluate(() => {
          for (const e of [document.scrollingElement, ...document.querySelectorAll('main, main *')]) if (e && e.scrollTop > 0) e.scrollTop = 0;
        });
        await page.locator('tr.riga[data-riga="' + elenco[0].id + '"]').waitFor();
      };

      await page.locator('button[name=voceAMano]').click();
      await pronta('by hand', 'M.01');

      const cerca = page.locator('input[name=cercaVoci]');
      await cerca.click();
      await cerca.fill('Chiusura');
      await page.locator('.cerca-riga').first().waitFor();
      await cerca.press('Enter');
      await pronta('from the search', 'S.01');

      await page.locator('button[name=voceAnalisi]').click();
      await page.locator('.ana-scegli li', { hasText: 'Massetto di prova' }).getByRole('button').click();
      await pronta('from an analysis', 'A.01');
      assert.equal((await righe()).length, RIGHE + 3);

      // A copy of the bill opens with its title ready.
      await page.getByTitle(testo('computo.rail.computi.tit')).click();
      await page.locator('.computo-pannello').getByTitle(testo('prog.computo.duplica.tit')).first().click();
      const copia = await attendiChe(
        async () => (await ipc(server, 'list_computi', { projectId: p.id }))[1],
        Boolean,
        'no copy made',
      );
      const titolo = `[data-computo-editor="${copia.id}"] input[name=titolo-computo]`;
      await attendiChe(() => page.evaluate((s) => !!document.activeElement?.matches(s), titolo), Boolean, 'the copy’s title has no focus');
    });
  });
});
