// The maintenance plan and building's file cards of the documents tab, in Chromium against the
// real program: pills, default names, files written and toasts, and the plan card following its
// section.
import assert from 'node:assert/strict';
import { readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite, startServer, tempDir } from './harness.mjs';
import { apriProgetto, nuovaPagina, testo } from './pagina.mjs';

describe('maintenance plan and building file cards', { timeout: limite(300_000) }, () => {
  let browser;
  let server;
  let dataDir;
  let documentsDir;
  before(async () => {
    browser = await launchBrowser();
    dataDir = await tempDir('data-man');
    documentsDir = await tempDir('docs-man');
    server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir } });
    const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
    const s = await ipc(server, 'create_scheda_manutenzione', { projectId: p.id, elemento: 'Copertura' });
    await ipc(server, 'update_scheda_manutenzione', {
      id: s.id,
      input: { elemento: 'Copertura', controlli: 'Ispezione', freqControlli: '12 mesi' },
    });
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
    await rm(dataDir, { recursive: true, force: true });
    await rm(documentsDir, { recursive: true, force: true });
  });

  async function scheda(archivio = {}) {
    const { context, page, problems } = await nuovaPagina(browser, { viewport: { width: 1280, height: 900 }, archivio });
    await apriProgetto(page, server, 'Scuola', 'elaborati');
    await page.locator('.elab-griglia').waitFor();
    return { context, page, problems };
  }

  async function esporta(page, carta, formato, nomeFile, toast, firma) {
    await page.locator(`[data-carta=${carta}] button[name=${carta}-${formato}]`).click();
    const dialogo = page.locator('.modal.file-browser');
    await dialogo.waitFor();
    assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), nomeFile);
    await dialogo.locator('.modal-piede .btn-primary').click();
    await page.locator('.toast', { hasText: toast }).first().waitFor();
    const bytes = await readFile(join(documentsDir, nomeFile));
    assert.equal(bytes.subarray(0, firma.length).toString(), firma);
  }

  test('the two cards: pills, Word of the plan, PDF of the building file, the register', async () => {
    const { context, page, problems } = await scheda();
    try {
      const piano = page.locator('[data-carta=manutenzione]');
      await piano.getByText('Piano di manutenzione', { exact: true }).waitFor();
      assert.deepEqual(await piano.locator('.pill').allTextContents(), ['art. 38, Allegato I.7, D.Lgs. 36/2023']);
      assert.deepEqual(await piano.locator('button').allTextContents(), ['PDF', 'Word']);
      const fascicolo = page.locator('[data-carta=fascicolo-opera]');
      assert.deepEqual(await fascicolo.locator('.pill').allTextContents(), [
        'art. 91 c. 1 lett. b) e Allegato XVI, D.Lgs. 81/2008',
      ]);
      assert.deepEqual(await fascicolo.locator('button').allTextContents(), ['PDF', 'Word']);
      // The building's file stands after the quadro economico, the plan after it.
      const ordine = await page.locator('[data-carta]').evaluateAll((els) => els.map((e) => e.dataset.carta));
      assert.ok(ordine.indexOf('qe') < ordine.indexOf('fascicolo-opera'));
      assert.ok(ordine.indexOf('fascicolo-opera') < ordine.indexOf('manutenzione'));

      await esporta(page, 'manutenzione', 'docx', 'Piano di manutenzione - Scuola.docx', 'Piano di manutenzione generato', 'PK');
      await esporta(page, 'fascicolo-opera', 'pdf', 'Fascicolo - Scuola.pdf', testo('elab.msg.pdf'), '%PDF-1.7');

      // Only the building's file is registered.
      await page.locator('[data-sotto=emessi]').click();
      await page.getByText('Fascicolo - Scuola.pdf').first().waitFor();
      assert.equal(await page.getByText('Piano di manutenzione - Scuola.docx').count(), 0);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('the plan card is not listed while its section is off', async () => {
    const { context, page } = await scheda({ 'tarvomelin.sezioni': JSON.stringify({ manutenzione: false }) });
    try {
      await page.locator('[data-carta=fascicolo-opera]').waitFor();
      assert.equal(await page.locator('[data-carta=manutenzione]').count(), 0);
    } finally {
      await context.close();
    }
  });
});
