// The "Computi singoli" card of the documents tab, in Chromium against the real program.
import assert from 'node:assert/strict';
import { readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, postIpc, startServer, tempDir } from './harness.mjs';
import { accettaTermini, preparaArchivio, testo } from './pagina.mjs';

async function ipc(server, cmd, args = {}) {
  const reply = await postIpc(server, cmd, args);
  if (!reply.json || 'err' in reply.json) throw new Error(`${cmd}: ${reply.text}`);
  return reply.json.ok;
}

describe('bill documents card', { timeout: 300_000 }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('PDF of one bill: default name, file written, toast', async () => {
    const dataDir = await tempDir('data-cd');
    const documentsDir = await tempDir('docs-cd');
    const server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir } });
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    try {
      await accettaTermini(context);
      await preparaArchivio(context, { 'tarvomelin.startupHint': 'off' });
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(e.message));
      await page.goto(server.url);
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.locator('.prj-nome', { hasText: 'Scuola' }).click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      const carta = page.locator('[data-carta=computoSingolo]');
      await carta.getByText(testo('elab.computoSingolo.tit')).waitFor();
      const riga = carta.locator('.riga-bottoni', { hasText: 'Lavori' });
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
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
      await server.stop();
      await rm(dataDir, { recursive: true, force: true });
      await rm(documentsDir, { recursive: true, force: true });
    }
  });
});
