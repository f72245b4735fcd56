// The SAL card of the documents tab, in Chromium against the real program: the certificate and
// the short private statement proposed under their default names, written and announced.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, postIpc, startServer, tempDir } from './harness.mjs';
import { accettaTermini, preparaArchivio, testo } from './pagina.mjs';

async function ipc(server, cmd, args = {}) {
  const reply = await postIpc(server, cmd, args);
  if (!reply.json || 'err' in reply.json) throw new Error(`${cmd}: ${reply.text}`);
  return reply.json.ok;
}

describe('the SAL card of the documents tab', { timeout: 300_000 }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('SAL 1 of "Opere edili": certificate PDF and private Word', async () => {
    const dataDir = await tempDir('data-sal');
    const documentsDir = await tempDir('docs-sal');
    const server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir } });
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    try {
      await accettaTermini(context);
      await preparaArchivio(context, { 'tarvomelin.startupHint': 'off' });
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(e.message));

      const p = await ipc(server, 'create_project', { input: { name: 'Scuola SAL' } });
      const computi = await ipc(server, 'list_computi', { projectId: p.id });
      const computo = computi.length
        ? computi[0]
        : await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Opere edili' } });
      if (computo.titolo !== 'Opere edili') await ipc(server, 'update_computo', { id: computo.id, input: { titolo: 'Opere edili' } });
      await ipc(server, 'create_sal', { computoId: computo.id, data: '2026-05-10' });

      await page.goto(server.url);
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.locator('.prj-nome', { hasText: 'Scuola SAL' }).click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      const carta = page.locator('[data-carta=sal]');
      await carta.getByText(testo('elab.sal.tit')).waitFor();
      await carta.getByText(testo('elab.sal.desc')).waitFor();
      await carta.getByText(testo('elab.sal.n', 1)).waitFor();

      const dialogo = page.locator('.modal.file-browser');
      const salva = async (bottone, nomeAtteso, messaggio) => {
        await bottone.click();
        await dialogo.waitFor();
        assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), nomeAtteso);
        await dialogo.locator('.modal-piede .btn-primary').click();
        await dialogo.waitFor({ state: 'detached' });
        await page.locator('.toast', { hasText: messaggio }).first().waitFor();
        assert.ok(existsSync(join(documentsDir, nomeAtteso)), nomeAtteso);
      };
      await salva(carta.locator('button[name=sal-export_sal_pdf]'), 'SAL 1 - Opere edili.pdf', testo('elab.msg.pdf'));
      await salva(
        carta.locator('button[name=sal-export_sal_privato_docx]'),
        'SAL breve 1 - Opere edili.docx',
        testo('elab.msg.sal'),
      );
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
      await server.stop();
      await rm(dataDir, { recursive: true, force: true });
      await rm(documentsDir, { recursive: true, force: true });
    }
  });
});
