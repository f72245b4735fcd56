// The "Ferri e volumi" tab and its card in the documents tab, in Chromium against the real
// program: lists, rows, results and totals, deletions, a failed save, and the two documents.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, testo } from './pagina.mjs';

describe('reinforcement-bar and volume lists', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  const toast = (page, text) => page.locator('.toast', { hasText: text }).first().waitFor();
  const piano = (s) => (s ?? '').replace(/[\u00a0\u202f]/g, ' ').trim();

  test('the tab: lists, rows, results, totals, deletions and a failed save', async () => {
    await conProva(browser, { nome: 'ferri', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Ferri' } });
      await apriProgetto(page, server, 'Ferri', 'ferri');
      await page.getByText(testo('ferri.editor.vuoto')).waitFor();
      await page.getByText(testo('ferri.vuoto')).waitFor();

      await page.getByRole('button', { name: testo('ferri.nuovo') }).click();
      const titolo = page.locator('input[name=titolo-lista]');
      await titolo.waitFor();
      // The field takes the list's title a moment after it appears.
      await attendiChe(() => titolo.inputValue(), (v) => v === testo('ferri.lista.titolo'), 'the new list title shown');
      const [lista] = await ipc(server, 'list_ferri_liste', { projectId: p.id });
      // A blank title saves the default one.
      await titolo.fill('   ');
      await titolo.press('Enter');
      await titolo.fill('Travi');
      await titolo.press('Enter');
      await page.locator('.ferri-lista-nome', { hasText: 'Travi' }).waitFor();

      await page.getByRole('button', { name: testo('ferri.btn.ferro') }).click();
      const bar = page.locator('.ferri-tabella tbody tr').nth(0);
      await bar.waitFor();
      assert.equal(await bar.locator('input[name=diametro]').isEnabled(), true);
      assert.equal(await bar.locator('input[name=dim2]').isDisabled(), true);
      for (const [campo, valore] of [['numero', '4'], ['dim1', '3,5']]) {
        await bar.locator(`input[name=${campo}]`).fill(valore);
        await bar.locator(`input[name=${campo}]`).press('Tab');
      }
      await page.waitForFunction(() => document.querySelector('[data-campo=risultato]')?.textContent?.includes('12,43'));
      assert.equal(piano(await bar.locator('[data-campo=risultato]').textContent()), '12,43 kg');

      await page.getByRole('button', { name: testo('ferri.btn.volume') }).click();
      const vol = page.locator('.ferri-tabella tbody tr').nth(1);
      await vol.waitFor();
      assert.equal(await vol.locator('input[name=diametro]').isDisabled(), true);
      for (const [campo, valore] of [['numero', '2'], ['dim1', '1,5'], ['dim2', '0,3'], ['dim3', '0,5']]) {
        await vol.locator(`input[name=${campo}]`).fill(valore);
        await vol.locator(`input[name=${campo}]`).press('Tab');
      }
      await page.waitForFunction(() => document.querySelector('[data-tot=volumi]')?.textContent?.includes('0,45'));
      assert.equal(piano(await vol.locator('[data-campo=risultato]').textContent()), '0,45 m³');
      assert.equal(piano(await page.locator('[data-tot=ferri]').textContent()), '12,43 kg');
      // The totals follow the screen; the saves may still be on their way.
      const attese = [['ferro', 4, 12, 3.5, 0, 0], ['volume', 2, 0, 1.5, 0.3, 0.5]];
      const righe = await attendiChe(
        () => ipc(server, 'list_ferri_voci', { listaId: lista.id }),
        (rr) => JSON.stringify(rr.map((r) => [r.tipo, r.numero, r.diametro, r.dim1, r.dim2, r.dim3])) === JSON.stringify(attese),
        'the rows saved are not those shown',
      );
      assert.deepEqual(righe.map((r) => [r.tipo, r.numero, r.diametro, r.dim1]), [['ferro', 4, 12, 3.5], ['volume', 2, 0, 1.5]]);
      const [salvata] = await attendiChe(() => ipc(server, 'list_ferri_liste', { projectId: p.id }), ([l]) => l?.titolo === 'Travi', 'the title stored');
      assert.equal(salvata.titolo, 'Travi');

      // An empty row goes at once; a filled one after confirmation.
      await page.getByRole('button', { name: testo('ferri.btn.ferro') }).click();
      const vuota = page.locator('.ferri-tabella tbody tr').nth(2);
      await vuota.getByTitle(testo('com.elimina')).click();
      await vuota.waitFor({ state: 'detached' });
      await bar.getByTitle(testo('com.elimina')).click();
      const dialogo = page.locator('.modal');
      await dialogo.getByText(testo('ferri.riga.elimina.tit', testo('ferri.riga.questa'))).waitFor();
      await dialogo.getByRole('button', { name: testo('computo.elimina.ok') }).click();
      await page.waitForFunction(() => document.querySelectorAll('.ferri-tabella tbody tr').length === 1);
      assert.equal((await ipc(server, 'list_ferri_voci', { listaId: lista.id })).length, 1);

      // A failed save shows the error and keeps the change on screen.
      await page.route('**/ipc/update_ferro_voce', (route) =>
        route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: 'disco pieno' }) }),
      );
      await page.locator('.ferri-tabella tbody tr input[name=descrizione]').fill('Getto');
      await page.locator('.ferri-tabella tbody tr input[name=descrizione]').press('Tab');
      await toast(page, 'disco pieno');
      await page.unroute('**/ipc/update_ferro_voce');
    });
  });

  test('the card: one line per list, both documents with their names and toasts', async () => {
    await conProva(browser, { nome: 'ferri-carta' }, async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Carta' } });
      await apriProgetto(page, server, 'Carta', 'elaborati');
      const carta = page.locator('[data-carta=ferri]');
      await carta.getByText(testo('elab.ferri.vuoto')).waitFor();
      const l = await ipc(server, 'create_ferri_lista', { projectId: p.id, titolo: 'Pilastri' });
      await ipc(server, 'create_ferro_voce', {
        listaId: l.id,
        input: { tipo: 'ferro', descrizione: 'Staffe', numero: 10, diametro: 12, dim1: 3, dim2: 0, dim3: 0 },
      });
      // A new load: the address differs from the last only in its fragment.
      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.locator('.prj-nome', { hasText: 'Carta' }).click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      await carta.getByText(testo('elab.ferri.desc')).waitFor();
      assert.deepEqual(await carta.locator('button').allTextContents(), ['Pilastri → PDF', 'Word']);
      for (const [formato, fatto, inizio] of [['pdf', testo('elab.msg.pdf'), '%PDF-'], ['docx', testo('elab.msg.ferri'), 'PK']]) {
        await carta.locator(`button[name=ferri-${formato}]`).click();
        const dialogo = page.locator('.modal.file-browser');
        await dialogo.waitFor();
        const nome = `${testo('elab.file.ferri', 'Pilastri')}.${formato}`;
        assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), nome);
        await dialogo.locator('.modal-piede .btn-primary').click();
        await dialogo.waitFor({ state: 'detached' });
        await toast(page, fatto);
        assert.equal((await readFile(join(documentsDir, nome))).subarray(0, inizio.length).toString(), inizio);
      }
    });
  });
});
