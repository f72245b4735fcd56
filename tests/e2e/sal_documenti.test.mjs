// The SAL card of the documents tab, in Chromium against the real program: the certificate and
// the short private statement proposed under their default names, written and announced.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser } from './harness.mjs';
import { apriProgetto, conProva, progettoConComputo, testo } from './pagina.mjs';

describe('the SAL card of the documents tab', { timeout: 300_000 }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('SAL 1 of "Opere edili": certificate PDF and private Word', async () => {
    await conProva(browser, { nome: 'sal' }, async ({ server, page, documentsDir }) => {
      const { computo } = await progettoConComputo(server, 'Scuola SAL');
      await ipc(server, 'create_sal', { computoId: computo.id, data: '2026-05-10' });

      await apriProgetto(page, server, 'Scuola SAL', 'elaborati');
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
    });
  });
});
