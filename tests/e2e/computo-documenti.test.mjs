// The "Computi singoli" card of the documents tab, in Chromium against the real program.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, conProva, testo } from './pagina.mjs';

describe('bill documents card', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('PDF of one bill: default name, file written, toast', async () => {
    await conProva(browser, { nome: 'cd' }, async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
      await apriProgetto(page, server, 'Scuola', 'elaborati');
      const carta = page.locator('[data-carta=computoSingolo]');
      await carta.getByText(testo('elab.computoSingolo.tit')).waitFor();
      const riga = carta.locator('.riga-bottoni', { hasText: 'Lavori' });
      await riga.waitFor();
      assert.deepEqual(await riga.locator('button').allTextContents(), ['PDF', 'Word', 'Excel', 'XPWE']);

      await riga.locator('button[name=computoSingolo-pdf]').click();
      const dialogo = page.locator('.modal.file-browser');
      await dialogo.waitFor();
      assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), 'Lavori - Scuola.pdf');
      await dialogo.locator('.modal-piede .btn-primary').click();
      await page.locator('.toast', { hasText: testo('elab.msg.pdf') }).first().waitFor();
      const bytes = await readFile(join(documentsDir, 'Lavori - Scuola.pdf'));
      assert.equal(bytes.subarray(0, 8).toString(), '%PDF-1.7');

      await riga.locator('button[name=computoSingolo-xlsx]').click();
      await dialogo.waitFor();
      assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), 'Lavori.xlsx');
      await dialogo.locator('.modal-piede .btn-primary').click();
      await page.locator('.toast', { hasText: testo('elab.msg.computoEsportato', 'Lavori') }).first().waitFor();
      assert.equal((await readFile(join(documentsDir, 'Lavori.xlsx'))).subarray(0, 2).toString(), 'PK');
    });
  });
});
