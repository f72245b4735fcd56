// The price-list, estimate and quadro-economico cards of the documents tab, in Chromium against
// the real program: one walk per card (default name, file written, toast), and the cards' listing
// by profile and section.
import assert from 'node:assert/strict';
import { readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite, startServer, tempDir } from './harness.mjs';
import { apriProgetto, nuovaPagina, testo } from './pagina.mjs';

describe('estimate document cards', { timeout: limite(300_000) }, () => {
  let browser;
  let server;
  let dataDir;
  let documentsDir;
  before(async () => {
    browser = await launchBrowser();
    dataDir = await tempDir('data-st');
    documentsDir = await tempDir('docs-st');
    server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir } });
    const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
    const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
    await ipc(server, 'create_riga', {
      computoId: c.id,
      input: { codice: 'A.01', descrizione: 'Scavo', um: 'm3', qty: 2, prezzoUnitario: 10, incidenzaMdo: 30 },
    });
    await ipc(server, 'create_project', { input: { name: 'Villa', profilo: 'intl' } });
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
    await rm(dataDir, { recursive: true, force: true });
    await rm(documentsDir, { recursive: true, force: true });
  });

  /** The documents tab of `nome`, in a fresh context with `archivio` in local storage. */
  async function scheda(nome, archivio = {}) {
    const { context, page, problems } = await nuovaPagina(browser, { viewport: { width: 1280, height: 900 }, archivio });
    await apriProgetto(page, server, nome, 'elaborati');
    await page.locator('.elab-griglia').waitFor();
    return { context, page, problems };
  }

  /** One button of a card: the dialog proposes `nomeFile` in Documents; the file and the toast follow. */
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

  const cards = [
    ['elenco', 'elab.elenco.tit', 'docx', ['PDF', 'Word'], null],
    ['mdo', 'elab.mdo.tit', 'pdf', ['PDF', 'Word'], 'art. 41, c. 13, D.Lgs. 36/2023'],
    ['sicurezza', 'elab.sicurezza.tit', 'docx', ['PDF', 'Word'], 'art. 41, c. 14, D.Lgs. 36/2023'],
    ['qe', 'elab.qe.tit', 'xlsx', ['PDF', 'Word', 'Excel'], 'art. 22 e Allegato I.7, D.Lgs. 36/2023'],
  ];
  for (const [carta, chiave, formato, bottoni, pill] of cards) {
    test(`card ${carta}: buttons, pill, default name, file and toast`, async () => {
      const { context, page, problems } = await scheda('Scuola');
      try {
        const el = page.locator(`[data-carta=${carta}]`);
        await el.getByText(testo(chiave), { exact: true }).waitFor();
        assert.deepEqual(await el.locator('button').allTextContents(), bottoni);
        assert.deepEqual(await el.locator('.pill').allTextContents(), pill ? [pill] : []);
        const titolo = testo(chiave);
        const toast = formato === 'pdf' ? testo('elab.msg.pdf') : testo('elab.msg.docGenerato', titolo);
        const firma = formato === 'pdf' ? '%PDF-1.7' : 'PK';
        await esporta(page, carta, formato, `${titolo} - Scuola.${formato}`, toast, firma);
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }

  test('listing: estimates only for the Italian profile, the quadro economico with its section', async () => {
    let { context, page } = await scheda('Villa');
    try {
      await page.locator('[data-carta=elenco]').waitFor();
      assert.equal(await page.locator('[data-carta=mdo], [data-carta=sicurezza]').count(), 0);
      assert.equal(await page.locator('[data-carta=qe]').count(), 1);
      assert.equal(await page.locator('[data-carta=qe] .pill').count(), 0);
    } finally {
      await context.close();
    }
    ({ context, page } = await scheda('Scuola', { 'tarvomelin.sezioni': JSON.stringify({ qe: false }) }));
    try {
      await page.locator('[data-carta=sicurezza]').waitFor();
      assert.equal(await page.locator('[data-carta=qe]').count(), 0);
    } finally {
      await context.close();
    }
  });
});
