// The "Economia" tab and its card in the documents tab, in Chromium against the real program:
// lists, items, amounts and totals as printed, deletions, a failed save, and the two documents.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import {
  apriProgetto,
  attendiChe,
  conProva,
  euro,
  fattoDopoLaLista,
  salvaDalDialogo,
  testo,
  trattieniIlPrimo,
  trattieniLaLista,
} from './pagina.mjs';

describe('day-work lists', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  const toast = (page, text) => page.locator('.toast', { hasText: text }).first().waitFor();
  const piano = (s) => (s ?? '').replace(/[\u00a0\u202f]/g, ' ').trim();
  const eur = (n) => piano(euro(n));

  test('the tab: lists, items, amounts in cents, totals, deletions and a failed save', async () => {
    await conProva(browser, { nome: 'economia', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Economia' } });
      await apriProgetto(page, server, 'Economia', 'economia');
      await page.getByText(testo('eco.vuoto')).waitFor();
      await page.getByText(testo('eco.nessuna')).waitFor();

      await page.getByRole('button', { name: testo('eco.nuova') }).click();
      const titolo = page.locator('input[name=titolo-lista]');
      await titolo.waitFor();
      // The field takes the list's title a moment after it appears.
      await attendiChe(() => titolo.inputValue(), (v) => v === testo('eco.titoloNuovo'), 'the new list title shown');
      const [lista] = await ipc(server, 'list_liste_economia', { projectId: p.id });
      assert.equal(lista.titolo, testo('eco.titoloNuovo'));
      // A date set elsewhere survives the title's edits; a blank title saves the default one.
      await ipc(server, 'update_lista_economia', { id: lista.id, titolo: lista.titolo, data: '2026-12-01' });
      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.locator('.prj-nome', { hasText: 'Economia' }).click();
      await page.locator('.navbar [data-scheda=economia]').click();
      // Let the tab's first loads settle before editing.
      await page.locator('.economia-lista-nome', { hasText: testo('eco.titoloNuovo') }).waitFor();
      await page.waitForTimeout(500);
      await titolo.fill('  Settimana 50  ');
      await titolo.press('Enter');
      await page.locator('.economia-lista-nome', { hasText: 'Settimana 50' }).waitFor();
      // The list shows the new title at once; the save may still be on its way.
      const primaLista = async () => (await ipc(server, 'list_liste_economia', { projectId: p.id }))[0];
      let salvata = await attendiChe(primaLista, (l) => l.titolo === 'Settimana 50', 'the title stored');
      assert.deepEqual([salvata.titolo, salvata.data], ['Settimana 50', '2026-12-01']);
      await titolo.fill('   ');
      await titolo.press('Enter');
      await page.locator('.economia-lista-nome', { hasText: testo('eco.titoloNuovo') }).waitFor();
      assert.equal(await titolo.inputValue(), testo('eco.titoloNuovo'));
      salvata = await attendiChe(primaLista, (l) => l.titolo === testo('eco.titoloNuovo'), 'the empty title stored as the default');
      assert.deepEqual([salvata.titolo, salvata.data], [testo('eco.titoloNuovo'), '2026-12-01']);

      const righe = page.locator('.economia-tabella tbody tr');
      const compila = async (riga, campi) => {
        for (const [campo, valore] of campi) {
          await riga.locator(`[name=${campo}]`).fill(valore);
          await riga.locator(`[name=${campo}]`).press('Tab');
        }
      };
      await page.getByText(testo('eco.vuoto.righe')).waitFor();
      await page.getByRole('button', { name: `+ ${testo('eco.tipo.manodopera')}` }).click();
      await righe.nth(0).waitFor();
      await compila(righe.nth(0), [['descrizione', 'Operaio'], ['um', '  h  '], ['qty', '2,5'], ['prezzo', '30']]);
      for (let i = 1; i <= 2; ++i) {
        await page.getByRole('button', { name: `+ ${testo('eco.tipo.materiale')}` }).click();
        await righe.nth(i).waitFor();
        await compila(righe.nth(i), [['qty', '1'], ['prezzo', '0,005']]);
      }
      await page.waitForFunction(() => document.querySelector('[data-tot=materiale]')?.textContent?.includes('0,02'));
      // Each amount in cents, the totals their sums: 0,01 twice is 0,02, as the documents print.
      assert.equal(piano(await righe.nth(1).locator('[data-campo=importo]').textContent()), eur(0.01));
      assert.equal(piano(await page.locator('[data-tot=manodopera]').textContent()), eur(75));
      assert.equal(piano(await page.locator('[data-tot=nolo]').textContent()), eur(0));
      assert.equal(piano(await page.locator('[data-tot=materiale]').textContent()), eur(0.02));
      assert.equal(piano(await page.locator('[data-tot=totale]').textContent()), eur(75.02));
      // The kind selector moves an item between totals.
      await righe.nth(2).locator('select[name=tipo]').selectOption('nolo');
      await page.waitForFunction(() => document.querySelector('[data-tot=nolo]')?.textContent?.includes('0,01'));
      await page.getByRole('button', { name: `+ ${testo('eco.tipo.nolo')}` }).click();
      await righe.nth(3).waitFor();
      const salvate = async () =>
        (await ipc(server, 'list_voci_economia', { listaId: lista.id })).map((v) => [v.tipo, v.descrizione, v.um, v.qty, v.prezzo]);
      const attese = [
        ['manodopera', 'Operaio', 'h', 2.5, 30],
        ['materiale', '', null, 1, 0.005],
        ['nolo', '', null, 1, 0.005],
        ['nolo', '', null, 0, 0],
      ];
      await attendiChe(salvate, (v) => JSON.stringify(v) === JSON.stringify(attese), 'the items saved are not those shown');

      // An empty item goes at once; another after confirmation.
      await righe.nth(3).locator('button[name=elimina-voce]').click();
      await page.waitForFunction(() => document.querySelectorAll('.economia-tabella tbody tr').length === 3);
      await righe.nth(0).locator('button[name=elimina-voce]').click();
      const dialogo = page.locator('.modal');
      await dialogo.getByText(testo('eco.voce.elimina.tit', 'Operaio')).waitFor();
      await dialogo.getByRole('button', { name: testo('eco.voce.elimina.ok') }).click();
      await page.waitForFunction(() => document.querySelectorAll('.economia-tabella tbody tr').length === 2);
      assert.equal((await ipc(server, 'list_voci_economia', { listaId: lista.id })).length, 2);

      // Two saves of one item, the first held up on its way: they reach the program in the order
      // they were made, and the newer copy is kept.
      const arrivati = await trattieniIlPrimo(page, 'update_voce_economia');
      await compila(righe.nth(0), [['qty', '3'], ['prezzo', '2']]);
      await attendiChe(() => arrivati.length, (n) => n === 2, 'the two saves did not both reach the program');
      assert.deepEqual(
        arrivati.map((a) => [a.input.qty, a.input.prezzo]),
        [
          [3, 0.005],
          [3, 2],
        ],
      );
      await attendiChe(
        async () => (await ipc(server, 'list_voci_economia', { listaId: lista.id })).map((v) => [v.qty, v.prezzo]),
        (v) => JSON.stringify(v) === '[[3,2],[1,0.005]]',
        'the item kept an older copy',
      );
      await page.unroute('**/ipc/update_voce_economia');

      // A failed save shows the error and keeps the change on screen.
      await page.route('**/ipc/update_voce_economia', (route) =>
        route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: 'disco pieno' }) }),
      );
      await compila(righe.nth(0), [['descrizione', 'Chiodi']]);
      await toast(page, 'disco pieno');
      assert.equal(await righe.nth(0).locator('textarea[name=descrizione]').inputValue(), 'Chiodi');
      await page.unroute('**/ipc/update_voce_economia');

      // Deleting the list asks first.
      await page.locator('.economia-liste li').getByTitle(testo('com.elimina')).click();
      await dialogo.getByText(testo('eco.elimina.tit', testo('eco.titoloNuovo'))).waitFor();
      await dialogo.getByRole('button', { name: testo('eco.elimina.ok') }).click();
      await page.getByText(testo('eco.nessuna')).waitFor();
      assert.deepEqual(await ipc(server, 'list_liste_economia', { projectId: p.id }), []);
    });
  });

  test('a list made while the lists are on their way is made after they arrive, and stays chosen', async () => {
    await conProva(browser, { nome: 'economia-presto' }, async ({ server, page }) => {
      await ipc(server, 'create_project', { input: { name: 'Presto' } });
      // The lists' answer held on its way: read before the new list existed, it must not take
      // that list off the panel.
      const stato = await trattieniLaLista(page, 'list_liste_economia', 'create_lista_economia');
      await apriProgetto(page, server, 'Presto', 'economia');
      await page.getByRole('button', { name: testo('eco.nuova') }).click();
      const nuova = page.locator('.economia-liste li.attiva', { hasText: testo('eco.titoloNuovo') });
      await fattoDopoLaLista(stato, nuova, 'the new list');
      await page.locator('input[name=titolo-lista]').waitFor();
    });
  });

  test('an item added while the items are on their way is added after they arrive, and stays', async () => {
    await conProva(browser, { nome: 'economia-voce-presto' }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Presto' } });
      await ipc(server, 'create_lista_economia', { projectId: p.id, titolo: 'Settimana' });
      const stato = await trattieniLaLista(page, 'list_voci_economia', 'create_voce_economia');
      await apriProgetto(page, server, 'Presto', 'economia');
      await page.getByRole('button', { name: `+ ${testo('eco.tipo.manodopera')}` }).click();
      await fattoDopoLaLista(stato, page.locator('.economia-tabella tbody tr [name=descrizione]'), 'the item');
    });
  });

  test('the card: one line per list, both documents with their names and toasts', async () => {
    await conProva(browser, { nome: 'economia-carta' }, async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Carta' } });
      await apriProgetto(page, server, 'Carta', 'elaborati');
      const carta = page.locator('[data-carta=economia]');
      await carta.getByText(testo('elab.economia.vuoto')).waitFor();
      assert.equal(piano(await carta.locator('.pill').first().textContent()), testo('scheda.economia'));
      const l = await ipc(server, 'create_lista_economia', { projectId: p.id, titolo: 'Settimana 1' });
      await ipc(server, 'create_voce_economia', {
        listaId: l.id,
        input: { tipo: 'manodopera', descrizione: 'Operaio', qty: 8, prezzo: 26 },
      });
      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.locator('.prj-nome', { hasText: 'Carta' }).click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      await carta.getByText(testo('elab.economia.desc')).waitFor();
      assert.equal(piano(await carta.locator('h3.card-titolo').first().textContent()), testo('elab.economia.tit'));
      assert.deepEqual(await carta.locator('button').allTextContents(), ['Settimana 1 → PDF', 'Word']);
      for (const [formato, fatto, inizio] of [
        ['pdf', testo('elab.msg.economiaPdf'), '%PDF-'],
        ['docx', testo('elab.msg.economia'), 'PK'],
      ]) {
        const file = await salvaDalDialogo(
          page,
          documentsDir,
          carta.locator(`button[name=economia-${formato}]`),
          `${testo('elab.file.economia', 'Settimana 1')}.${formato}`,
          fatto,
        );
        assert.equal((await readFile(file)).subarray(0, inizio.length).toString(), inizio);
      }
      assert.deepEqual(await ipc(server, 'list_documenti_emessi', { projectId: p.id }), []);
    });
  });
});
