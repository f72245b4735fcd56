// The card of the visto on the invoices in Chromium against the real program: listed only for a
// bill in simplified accounting, its two files proposed under the bill's title and recorded in
// the register of issued documents.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, conProva, salvaDalDialogo, testo } from './pagina.mjs';

describe('visto on the invoices card', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('one line per simplified bill, PDF and Word, each registered', async () => {
    await conProva(browser, { nome: 'visto' }, async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
      const altro = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Impianti' } });
      await apriProgetto(page, server, 'Scuola', 'elaborati');
      await page.locator('.elab-griglia').waitFor();
      assert.equal(await page.locator('[data-carta=visto]').count(), 0, 'no simplified bill, no card');

      await ipc(server, 'set_computo_semplificata', { id: c.id, semplificata: true });
      const f = await ipc(server, 'create_fattura', { computoId: c.id });
      await ipc(server, 'update_fattura', {
        id: f.id,
        input: {
          numero: '1', data: '2025-03-01', emittente: 'Edil Srl', descrizione: 'Aule', imponibile: 1000, iva: 22,
          visto: true, dataVisto: '2025-03-05', note: '',
        },
      });
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      const carta = page.locator('[data-carta=visto]');
      await carta.getByText(testo('elab.visto.tit'), { exact: true }).waitFor();
      assert.equal(await carta.locator('.pill').textContent(), testo('elab.pill.semplificata'));
      // One simplified bill of two: one line, without its title.
      assert.equal(await carta.locator('.elab-linea').count(), 1);
      assert.equal(await carta.locator('.elab-linea-nome').count(), 0);

      const nome = testo('elab.file.visto', c.titolo);
      const pdf = await salvaDalDialogo(
        page, documentsDir, carta.getByRole('button', { name: testo('elab.btn.visto') }), `${nome}.pdf`, testo('elab.msg.pdf'),
      );
      assert.match(execFileSync('pdftotext', [pdf, '-']).toString(), /1\.220,00/);
      const docx = await salvaDalDialogo(page, documentsDir, carta.getByRole('button', { name: 'Word' }), `${nome}.docx`, testo('elab.msg.visto'));
      assert.match(execFileSync('unzip', ['-p', docx, 'word/document.xml']).toString(), /SULLE FATTURE DI SPESA/);
      const emessi = await ipc(server, 'list_documenti_emessi', { projectId: p.id });
      assert.deepEqual(emessi.map((e) => e.tipo), ['Visto sulle fatture di spesa', 'Visto sulle fatture di spesa']);

      // Two simplified bills: each line names its bill.
      await ipc(server, 'set_computo_semplificata', { id: altro.id, semplificata: true });
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      await carta.locator('.elab-linea-nome').nth(1).waitFor();
      assert.deepEqual(await carta.locator('.elab-linea-nome').allTextContents(), ['Lavori', 'Impianti']);
    });
  });
});
