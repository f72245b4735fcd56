// The SAL card of the documents tab, in Chromium against the real program: the certificate and
// the short private statement and the register's summary proposed under their default names,
// written and announced.
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, conProva, progettoConComputo, salvaDalDialogo, testo } from './pagina.mjs';

describe('the SAL card of the documents tab', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('SAL 1 of "Opere edili": certificate PDF, private Word, register summary Word', async () => {
    await conProva(browser, { nome: 'sal' }, async ({ server, page, documentsDir }) => {
      const { computo } = await progettoConComputo(server, 'Scuola SAL');
      await ipc(server, 'create_sal', { computoId: computo.id, data: '2026-05-10' });

      await apriProgetto(page, server, 'Scuola SAL', 'elaborati');
      const carta = page.locator('[data-carta=sal]');
      await carta.getByText(testo('elab.sal.tit')).waitFor();
      await carta.getByText(testo('elab.sal.desc')).waitFor();
      await carta.getByText(testo('elab.sal.n', 1)).waitFor();

      const salva = (bottone, nomeAtteso, messaggio) =>
        salvaDalDialogo(page, documentsDir, bottone, nomeAtteso, messaggio);
      await salva(carta.locator('button[name=sal-export_sal_pdf]'), 'SAL 1 - Opere edili.pdf', testo('elab.msg.pdf'));
      await salva(
        carta.locator('button[name=sal-export_sal_privato_docx]'),
        'SAL breve 1 - Opere edili.docx',
        testo('elab.msg.sal'),
      );
      await salva(
        carta.locator('button[name=sal-export_sommario_registro_docx]'),
        'Sommario del registro - Opere edili (SAL 1).docx',
        testo('elab.msg.sommario'),
      );
    });
  });
});
