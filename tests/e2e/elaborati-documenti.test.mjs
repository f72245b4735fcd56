// The cards of the list of project documents, the materials report and the offer justifications
// in the documents tab, in Chromium against the real program: their listing by profile and order,
// and a walk through a PDF and a Word export (default name, file written, toast, register row).
import assert from 'node:assert/strict';
import { readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite, startServer, tempDir } from './harness.mjs';
import { apriProgetto, nuovaPagina, testo } from './pagina.mjs';

describe('registered project document cards', { timeout: limite(300_000) }, () => {
  let browser;
  let server;
  let dataDir;
  let documentsDir;
  let progettoId;
  before(async () => {
    browser = await launchBrowser();
    dataDir = await tempDir('data-el');
    documentsDir = await tempDir('docs-el');
    server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir } });
    const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
    progettoId = p.id;
    const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Impianti' } });
    await ipc(server, 'create_riga', {
      computoId: c.id,
      input: { codice: 'E.01', descrizione: 'Cavo', um: 'm', qty: 12.5, prezzoUnitario: 3 },
    });
    await ipc(server, 'create_project', { input: { name: 'Villa', profilo: 'intl' } });
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
    await rm(dataDir, { recursive: true, force: true });
    await rm(documentsDir, { recursive: true, force: true });
  });

  async function scheda(nome) {
    const { context, page, problems } = await nuovaPagina(browser, { viewport: { width: 1280, height: 900 } });
    await apriProgetto(page, server, nome, 'elaborati');
    await page.locator('.elab-griglia').waitFor();
    return { context, page, problems };
  }

  const carte = [
    ['elencoElaborati', 'elab.elencoElaborati.tit', 'art. 22 c. 4, Allegato I.7, D.Lgs. 36/2023'],
    ['materiali', 'elab.materiali.tit', 'art. 7 c. 1, D.M. 37/2008'],
    ['giustificativi', 'elab.giustificativi.tit', 'art. 110, D.Lgs. 36/2023'],
  ];

  test('the three cards for the Italian profile, in order, each with PDF then Word and its pill', async () => {
    const { context, page, problems } = await scheda('Scuola');
    try {
      for (const [carta, chiave, pill] of carte) {
        const el = page.locator(`[data-carta=${carta}]`);
        await el.getByText(testo(chiave), { exact: true }).waitFor();
        assert.deepEqual(await el.locator('button').allTextContents(), ['PDF', 'Word']);
        assert.deepEqual(await el.locator('.pill').allTextContents(), [pill]);
      }
      const ordine = await page.locator('[data-carta]').evaluateAll((els) => els.map((e) => e.dataset.carta));
      const posizioni = ['elencoElaborati', 'computo', 'materiali', 'qe', 'giustificativi'].map((id) => ordine.indexOf(id));
      assert.deepEqual([...posizioni].sort((a, b) => a - b), posizioni);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('none of them for another profile', async () => {
    const { context, page } = await scheda('Villa');
    try {
      await page.locator('[data-carta=elenco]').waitFor();
      assert.equal(await page.locator('[data-carta=elencoElaborati], [data-carta=materiali], [data-carta=giustificativi]').count(), 0);
    } finally {
      await context.close();
    }
  });

  test('PDF of the list and Word of the materials: default names, files, toasts, register', async () => {
    const { context, page, problems } = await scheda('Scuola');
    try {
      const walks = [
        ['elencoElaborati', 'pdf', 'Elenco degli elaborati - Scuola.pdf', testo('elab.msg.pdf'), '%PDF-1.7'],
        ['materiali', 'docx', 'Relazione sui materiali - Scuola.docx', 'Relazione sui materiali generato', 'PK'],
      ];
      for (const [carta, formato, nomeFile, toast, firma] of walks) {
        await page.locator(`[data-carta=${carta}] button[name=${carta}-${formato}]`).click();
        const dialogo = page.locator('.modal.file-browser');
        await dialogo.waitFor();
        assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), nomeFile);
        await dialogo.locator('.modal-piede .btn-primary').click();
        await page.locator('.toast', { hasText: toast }).first().waitFor();
        await dialogo.waitFor({ state: 'detached' });
        const bytes = await readFile(join(documentsDir, nomeFile));
        assert.equal(bytes.subarray(0, firma.length).toString(), firma);
      }
      assert.equal(testo('elab.msg.pdf'), 'PDF generato');
      const righe = await ipc(server, 'list_documenti_emessi', { projectId: progettoId });
      const tipi = righe.map((r) => r.tipo).sort();
      assert.deepEqual(tipi, ['Elenco degli elaborati', 'Relazione sui materiali impiegati']);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
