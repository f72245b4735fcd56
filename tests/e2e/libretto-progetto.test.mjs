// The "Computo metrico estimativo" and "Libretto delle misure" cards of the documents tab, in
// Chromium against the real program: default name, file written, toast, in every format.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, limite } from './harness.mjs';
import { apriProgetto, avviaProva, progettoConComputo, testo } from './pagina.mjs';

describe('project bill and measurements book cards', { timeout: limite(300_000) }, () => {
  let browser, server, page, documentsDir, problems, prova;

  before(async () => {
    browser = await launchBrowser();
    prova = await avviaProva(browser, { nome: 'lp' });
    ({ server, page, documentsDir, problems } = prova);
    await progettoConComputo(server, 'Scuola', 'Lavori');
    await apriProgetto(page, server, 'Scuola', 'elaborati');
  });

  after(async () => {
    await prova?.chiudi();
    await browser?.close();
  });

  test('the project bill in Word: default name, file, toast', async () => {
    const carta = page.locator('[data-carta=computo]');
    await carta.getByText(testo('elab.computo.tit')).waitFor();
    assert.equal(await carta.locator('.pill').textContent(), 'Allegato I.7 al D.Lgs. 36/2023');
    assert.deepEqual(await carta.locator('button').allTextContents(), ['PDF', 'Word', 'Excel']);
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
    // The card is drawn at once, its lines when the bills arrive.
    const riga = carta.locator('.elab-linea', { hasText: 'Lavori' });
    await riga.waitFor();
    assert.deepEqual(await riga.locator('button').allTextContents(), ['Lavori → PDF', 'Word', 'Excel']);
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

  test('both PDFs: default names, files and the toast', async () => {
    const casi = [
      { bottone: page.locator('[data-carta=computo] button[name=computo-pdf]'), nome: `${testo('elab.computo.tit')} - Scuola.pdf` },
      {
        bottone: page.locator('[data-carta=libretto] .elab-linea', { hasText: 'Lavori' }).locator('button[name=libretto-pdf]'),
        nome: `${testo('elab.file.libretto', 'Lavori')}.pdf`,
      },
    ];
    for (const { bottone, nome } of casi) {
      await bottone.click();
      const dialogo = page.locator('.modal.file-browser');
      await dialogo.waitFor();
      assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), nome);
      await dialogo.locator('.modal-piede .btn-primary').click();
      await dialogo.waitFor({ state: 'detached' });
      await page.locator('.toast', { hasText: testo('elab.msg.pdf') }).first().waitFor();
      // The toast of the first file may still be up: the file itself says the second is done.
      const file = join(documentsDir, nome);
      for (let i = 0; i < 100 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 50));
      assert.equal((await readFile(file)).subarray(0, 5).toString(), '%PDF-');
    }
    assert.deepEqual(problems, []);
  });
});
