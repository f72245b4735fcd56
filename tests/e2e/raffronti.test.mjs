// The "Raffronti" tab in Chromium against the real program: its two-button toolbar, and the
// comparison of competing offers (selection order, gaps, totals, printing, late replies).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite, startServer, tempDir } from './harness.mjs';
import { apriProgetto, attendiChe, nuovaPagina, progettoConComputo, testo, trattieni } from './pagina.mjs';

describe('Raffronti tab', { timeout: limite(300_000) }, () => {
  let browser;
  let server;
  let dataDir;
  let documentsDir;
  const ids = {};

  async function offerta(projectId, titolo, righe, esistente) {
    const c = esistente ?? (await ipc(server, 'create_computo', { projectId, input: { titolo } }));
    for (const [codice, descrizione, qty, prezzoUnitario] of righe)
      await ipc(server, 'create_riga', { computoId: c.id, input: { codice, descrizione, um: 'm', qty, prezzoUnitario } });
    return c.id;
  }

  before(async () => {
    browser = await launchBrowser();
    dataDir = await tempDir('data-raff');
    documentsDir = await tempDir('docs-raff');
    server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir } });
    // Two offers: B lacks the wall.
    const due = await progettoConComputo(server, 'Scuola', 'Ditta A');
    ids.scuola = due.p.id;
    ids.a = await offerta(due.p.id, 'Ditta A', [['A.01', 'Intonaco', 10, 20], ['M.01', 'Muro', 1, 1000]], due.computo);
    ids.b = await offerta(due.p.id, 'Ditta B', [['A.01', 'Intonaco', 10, 18]]);
    // Three offers priced alike.
    const tre = await progettoConComputo(server, 'Palestra', 'Ditta A');
    ids.pa = await offerta(tre.p.id, 'Ditta A', [['A.01', 'Scavo', 2, 10]], tre.computo);
    ids.pb = await offerta(tre.p.id, 'Ditta B', [['A.01', 'Scavo', 2, 11]]);
    ids.pc = await offerta(tre.p.id, 'Ditta C', [['A.01', 'Scavo', 2, 9]]);
    // Three offers all left in the quadro economico, as new bills are.
    const villa = await progettoConComputo(server, 'Villa', 'Ditta A');
    ids.villa = villa.p.id;
    ids.va = await offerta(villa.p.id, 'Ditta A', [['A.01', 'Scavo', 2, 10]], villa.computo);
    ids.vb = await offerta(villa.p.id, 'Ditta B', [['A.01', 'Scavo', 2, 11]]);
    ids.vc = await offerta(villa.p.id, 'Ditta C', [['A.01', 'Scavo', 2, 9]]);
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
    await rm(dataDir, { recursive: true, force: true });
    await rm(documentsDir, { recursive: true, force: true });
  });

  const apri = () =>
    nuovaPagina(browser, {
      viewport: { width: 1280, height: 900 },
      archivio: { 'tarvomelin.sezioni': JSON.stringify({ raffronti: true }) },
    });

  /** Prints the comparison: the proposed name, the file in Documents, the toast; its text. */
  async function stampa(page, nomeFile) {
    await page.locator('button[name=stampaConfronto]').click();
    const dialogo = page.locator('.modal.file-browser');
    await dialogo.waitFor();
    assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), nomeFile);
    await dialogo.locator('.modal-piede .btn-primary').click();
    await page.locator('.toast', { hasText: testo('conf.tit') }).first().waitFor();
    return execFileSync('pdftotext', ['-layout', join(documentsDir, nomeFile), '-']).toString().replace(/ +/g, ' ');
  }

  const intestazioni = (page) => page.locator('.confronto-tabella thead th[data-offerta]').allTextContents();

  test('two bills: both ticked and compared at once, gaps, totals, unticking, printing', async () => {
    const { context, page, problems } = await apri();
    try {
      await apriProgetto(page, server, 'Scuola', 'raffronti');
      const varianti = page.locator('button[name=raffronti-varianti]');
      const imprese = page.locator('button[name=raffronti-imprese]');
      assert.equal(await varianti.textContent(), testo('raff.vista.varianti'));
      assert.match(await varianti.getAttribute('class'), /btn-primary/);
      await page.locator('.raffronto-computi').waitFor();
      await imprese.click();
      assert.equal(await imprese.textContent(), testo('conf.tit'));
      assert.match(await imprese.getAttribute('class'), /btn-primary/);
      assert.doesNotMatch(await varianti.getAttribute('class'), /btn-primary/);

      await page.locator('.confronto-tabella').waitFor();
      for (const titolo of ['Ditta A', 'Ditta B'])
        assert.equal(await page.getByLabel(titolo, { exact: true }).isChecked(), true);
      assert.deepEqual(await intestazioni(page), ['Ditta A', 'Ditta B']);
      const muro = page.locator('.confronto-tabella tbody tr', { hasText: 'Muro' });
      assert.equal(await muro.locator('td.confronto-manca').textContent(), '—');
      assert.equal(await page.locator('.confronto-tabella .confronto-bassa').count(), 2);
      await page.getByText(testo('conf.buchi.tit')).waitFor();
      const totali = page.locator('.confronto-totali');
      assert.equal(await totali.locator('[data-offerta="0"] .confronto-linea').count(), 1);
      assert.equal(await totali.locator('[data-offerta="1"] .confronto-linea').count(), 4);
      // B: 180 offered, the wall at 1,000 → 1,180 realigned, against A's 1,200.
      assert.match(await totali.locator('[data-offerta="1"]').textContent(), /Totale riallineato\s*1\.?180,00/);
      assert.equal(
        (await totali.locator('.confronto-migliore span').first().textContent()).trim(),
        testo('conf.migliore', 'Ditta B'),
      );

      await page.getByLabel('Ditta B', { exact: true }).uncheck();
      await page.locator('.confronto-prev > p.nota', { hasText: testo('conf.scegli') }).waitFor();
      assert.equal(await page.locator('.confronto-tabella').count(), 0);
      assert.equal(await page.locator('button[name=stampaConfronto]').isDisabled(), true);
      await page.getByLabel('Ditta B', { exact: true }).check();
      await page.locator('.confronto-tabella').waitFor();

      const pdf = await stampa(page, 'Confronto fra preventivi - Scuola.pdf');
      assert.match(pdf, /Ditta A Ditta B/);
      assert.match(pdf, /Muro m 1 1\.000,00 —/);
      const emessi = await ipc(server, 'list_documenti_emessi', { projectId: ids.scuola });
      assert.ok(emessi.some((d) => d.tipo === 'Confronto fra preventivi'));
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('columns follow the order of ticking; a reply for an older selection is dropped', async () => {
    const { context, page, problems } = await apri();
    try {
      // The first comparison (A, B) answers late, after the selection has become C, A.
      await trattieni(page, '**/ipc/confronto_preventivi', async (route) => {
        if ((route.request().postData() ?? '').includes(ids.pb)) await new Promise((r) => setTimeout(r, 1500));
        await route.continue();
      });
      await apriProgetto(page, server, 'Palestra', 'raffronti');
      await page.locator('button[name=raffronti-imprese]').click();
      await page.getByLabel('Ditta B', { exact: true }).waitFor();
      await page.getByLabel('Ditta A', { exact: true }).uncheck();
      await page.getByLabel('Ditta B', { exact: true }).uncheck();
      await page.getByLabel('Ditta C', { exact: true }).check();
      await page.getByLabel('Ditta A', { exact: true }).check();
      await page.locator('.confronto-tabella').waitFor();
      assert.deepEqual(await intestazioni(page), ['Ditta C', 'Ditta A']);
      await page.waitForTimeout(2000);
      assert.deepEqual(await intestazioni(page), ['Ditta C', 'Ditta A']);
      assert.equal(await page.getByText(testo('conf.buchi.tit')).count(), 0);

      const pdf = await stampa(page, 'Confronto fra preventivi - Palestra.pdf');
      assert.match(pdf, /Ditta C Ditta A/);
      assert.match(pdf, /Offerta più bassa a parità di lavorazioni Ditta C/);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('offers left in the quadro economico: the notice keeps one, and the deduction counts it', async () => {
    const { context, page, problems } = await apri();
    try {
      await apriProgetto(page, server, 'Villa', 'raffronti');
      await page.locator('button[name=raffronti-imprese]').click();
      await page.getByLabel('Ditta C', { exact: true }).check();
      const avviso = page.locator('[data-offerte-nel-qe]');
      await avviso.getByText(testo('conf.qe.tit.molti', 3)).waitFor();
      const contati = async () =>
        JSON.stringify((await ipc(server, 'quadro_detrazione', { projectId: ids.villa })).computi.map((c) => c.titolo));
      assert.equal(await contati(), JSON.stringify(['Ditta A', 'Ditta B', 'Ditta C']));

      await avviso.getByRole('button', { name: testo('conf.qe.tieni', 'Ditta B') }).click();
      await page.locator('.toast', { hasText: testo('conf.qe.fatto', 'Ditta B') }).first().waitFor();
      await avviso.waitFor({ state: 'detached' });
      await attendiChe(contati, (v) => v === JSON.stringify(['Ditta B']), 'the deduction still counts other offers');
      const nelQe = (await ipc(server, 'list_computi', { projectId: ids.villa })).map((c) => [c.titolo, c.nelQe]);
      assert.deepEqual(nelQe, [['Ditta A', false], ['Ditta B', true], ['Ditta C', false]]);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
