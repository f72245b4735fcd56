// The works-direction acts card of the documents tab in Chromium against the real program: its
// text with and without acts, the PDF and Word files under their default names, a cancelled
// dialog that calls nothing, and nothing entered in the register of issued documents.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, conProva, salvaDalDialogo, testo } from './pagina.mjs';

describe('works-direction acts document', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('the card: empty text, then PDF and Word of every act', async () => {
    await conProva(browser, { nome: 'attidl' }, async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await apriProgetto(page, server, 'Scuola', 'elaborati');
      const carta = page.locator('[data-carta=attidl]');
      await carta.getByText(testo('elab.attidl.tit'), { exact: true }).waitFor();
      assert.equal(await carta.locator('.pill').textContent(), testo('scheda.dl'));
      await carta.getByText(testo('elab.attidl.vuoto')).waitFor();

      const a = await ipc(server, 'create_dl_atto', { projectId: p.id, tipo: 'sospensione' });
      const input = { ...a };
      delete input.id;
      delete input.projectId;
      delete input.posizione;
      await ipc(server, 'update_dl_atto', { id: a.id, input: { ...input, data: '2024-03-05', oggetto: 'Maltempo' } });
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      await carta.getByText(testo('elab.attidl.desc')).waitFor();

      // A cancelled dialog writes nothing.
      const dialogo = page.locator('.modal.file-browser');
      await carta.getByRole('button', { name: 'Word' }).click();
      await dialogo.waitFor();
      await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
      await dialogo.waitFor({ state: 'detached' });
      assert.ok(!existsSync(join(documentsDir, 'Atti di direzione lavori - Scuola.docx')));

      const pdf = await salvaDalDialogo(
        page,
        documentsDir,
        carta.getByRole('button', { name: 'PDF' }),
        'Atti di direzione lavori - Scuola.pdf',
        testo('elab.msg.pdf'),
      );
      assert.match(execFileSync('pdfinfo', [pdf]).toString(), /Title:\s+Atti di direzione lavori/);
      assert.match(execFileSync('pdftotext', [pdf, '-']).toString(), /Sospensione lavori del 2024-03-05 — Maltempo/);
      const docx = await salvaDalDialogo(
        page,
        documentsDir,
        carta.getByRole('button', { name: 'Word' }),
        'Atti di direzione lavori - Scuola.docx',
        testo('elab.msg.attidl'),
      );
      assert.match(execFileSync('unzip', ['-p', docx, 'word/document.xml']).toString(), /ATTI DI DIREZIONE LAVORI/);
      assert.deepEqual(await ipc(server, 'list_documenti_emessi', { projectId: p.id }), []);
    });
  });
});
