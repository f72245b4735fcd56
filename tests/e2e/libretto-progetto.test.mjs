// The "Computo metrico estimativo" and "Libretto delle misure" cards of the documents tab, in
// Chromium against the real program: default name, file written, toast.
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

describe('project bill and measurements book cards', { timeout: 300_000 }, () => {
  let browser, server, context, page, dataDir, documentsDir;
  const problems = [];

  before(async () => {
    browser = await launchBrowser();
    dataDir = await tempDir('data-lp');
    documentsDir = await tempDir('docs-lp');
    server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir } });
    context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await accettaTermini(context);
    await preparaArchivio(context, { 'tarvomelin.startupHint': 'off' });
    const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
    const computi = await ipc(server, 'list_computi', { projectId: p.id });
    const computo = computi[0] ?? (await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } }));
    if (computo.titolo !== 'Lavori') await ipc(server, 'update_computo', { id: computo.id, input: { titolo: 'Lavori' } });
    page = await context.newPage();
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(server.url);
    await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
    await page.locator('.prj-nome', { hasText: 'Scuola' }).click();
    await page.locator('.navbar [data-scheda=elaborati]').click();
  });

  after(async () => {
    await context?.close();
    await server?.stop();
    await browser?.close();
    await rm(dataDir, { recursive: true, force: true });
    await rm(documentsDir, { recursive: true, force: true });
  });

  test('the project bill in Word: default name, file, toast', async () => {
    const carta = page.locator('[data-carta=computo]');
    await carta.getByText(testo('elab.computo.tit')).waitFor();
    assert.equal(await carta.locator('.pill').textContent(), 'Allegato I.7 al D.Lgs. 36/2023');
    assert.deepEqual(await carta.locator('button').allTextContents(), ['Word', 'Excel']);
    await carta.locator('button[name=computo-docx]').click();
    const dialogo = page.locator('.modal.file-browser');
    await dialogo.waitFor();
    const nome = `${testo('elab.computo.tit')} - Scuola.docx`;
    assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), nome);
    await dialogo.locator('.modal-piede .btn-primary').click();
    await page.locator('.toast', { hasText: testo('elab.msg.docGenerato', testo('elab.computo.tit')) }).first().waitFor();
    assert.equal((await readFile(join(documentsDir, nome))).subarray(0, 2).toString(), 'PK');
    assert.deepEqual(problems, []);
  });

  test('the measurements book in Excel: one line per bill, default name, file, toast', async () => {
    const carta = page.locator('[data-carta=libretto]');
    await carta.getByText(testo('elab.libretto.tit')).waitFor();
    const riga = carta.locator('.elab-linea', { hasText: 'Lavori' });
    assert.deepEqual(await riga.locator('button').allTextContents(), ['Word', 'Excel']);
    await riga.locator('button[name=libretto-xlsx]').click();
    const dialogo = page.locator('.modal.file-browser');
    await dialogo.waitFor();
    const nome = `${testo('elab.file.libretto', 'Lavori')}.xlsx`;
    assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), nome);
    await dialogo.locator('.modal-piede .btn-primary').click();
    await page.locator('.toast', { hasText: testo('elab.msg.libretto') }).first().waitFor();
    assert.equal((await readFile(join(documentsDir, nome))).subarray(0, 2).toString(), 'PK');
    assert.deepEqual(problems, []);
  });
});
