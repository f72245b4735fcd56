// The accounts register buttons of the SAL card and the final-account card of the documents tab,
// in Chromium against the real program: default names proposed, files written and announced.
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite, startServer, tempDir } from './harness.mjs';
import { apriProgetto, nuovaPagina, progettoConComputo, salvaDalDialogo, testo } from './pagina.mjs';

describe('the accounts register and the final account in the documents tab', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('register as Excel from the SAL line, final account as PDF and Word', async () => {
    const dataDir = await tempDir('data-registro');
    const documentsDir = await tempDir('docs-registro');
    const server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir } });
    const contexts = [];
    const problems = [];
    // Each project is opened in a fresh browser context, from the project list.
    const apri = async (nome) => {
      const { context, page } = await nuovaPagina(browser, { problems });
      contexts.push(context);
      await apriProgetto(page, server, nome, 'elaborati');
      return { page, conto: page.locator('[data-carta=contofinale]') };
    };
    try {
      await progettoConComputo(server, 'Casa senza SAL');
      const { computo } = await progettoConComputo(server, 'Scuola registro');
      await ipc(server, 'create_sal', { computoId: computo.id, data: '2026-05-10' });

      // Without any SAL the final-account card says what it needs and offers nothing.
      const vuoto = (await apri('Casa senza SAL')).conto;
      await vuoto.getByText(testo('elab.contofinale.tit')).waitFor();
      await vuoto.getByText(testo('elab.contofinale.vuoto')).waitFor();
      assert.equal(await vuoto.locator('button').count(), 0);

      const { page, conto } = await apri('Scuola registro');
      await conto.getByText(testo('elab.contofinale.desc')).waitFor();
      // One bill: its title is not repeated on the line.
      assert.equal(await conto.locator('.elab-linea-nome').count(), 0);
      const sal = page.locator('[data-carta=sal]');
      await sal.getByText(testo('elab.sal.n', 1)).waitFor();

      const salva = (bottone, nomeAtteso, messaggio) =>
        salvaDalDialogo(page, documentsDir, bottone, nomeAtteso, messaggio);
      const registro = sal.locator('button[name=sal-export_registro_pdf]');
      assert.equal(await registro.textContent(), testo('elab.btn.registro'));
      await salva(
        sal.locator('button[name=sal-export_registro_xlsx]'),
        'Registro di contabilità - Opere edili (SAL 1).xlsx',
        'Registro di contabilità generato',
      );
      await salva(registro, 'Registro di contabilità - Opere edili (SAL 1).pdf', 'PDF generato');
      await salva(conto.locator('button[name=contofinale-pdf]'), 'Conto finale - Opere edili.pdf', 'PDF generato');
      await salva(
        conto.locator('button[name=contofinale-docx]'),
        'Conto finale - Opere edili.docx',
        testo('elab.msg.contofinale'),
      );
      assert.deepEqual(problems, []);
    } finally {
      for (const c of contexts) await c.close();
      await server.stop();
      await rm(dataDir, { recursive: true, force: true });
      await rm(documentsDir, { recursive: true, force: true });
    }
  });
});
