// The schedule card of the documents tab, in Chromium against the real program: listed without
// the accounting section, proposed under its default name, written, announced and registered;
// a cancelled dialog writes and records nothing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, conProva, progettoConComputo, salvaDalDialogo, testo } from './pagina.mjs';

describe('the schedule card of the documents tab', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('"Opere edili": the schedule as PDF, a cancelled dialog, then a second bill', async () => {
    const archivio = { 'tarvomelin.sezioni': JSON.stringify({ contabilita: false }) };
    await conProva(browser, { nome: 'crono-doc', archivio }, async ({ server, page, documentsDir }) => {
      const { p, computo } = await progettoConComputo(server, 'Scuola crono');
      await ipc(server, 'crono_testata', {
        computoId: computo.id,
        consegna: '2024-03-04',
        tempoUtileGg: 30,
        scala: 'auto',
      });

      await apriProgetto(page, server, 'Scuola crono', 'elaborati');
      const carta = page.locator('[data-carta=crono]');
      await carta.getByText(testo('elab.crono.tit'), { exact: true }).waitFor();
      await carta.getByText(testo('elab.crono.desc')).waitFor();
      assert.equal(await carta.locator('.pill').textContent(), 'All. I.7 art. 22 lett. h)');
      // The card's line comes with the list of bills, after the card itself.
      await carta.locator('.elab-linea').first().waitFor();
      assert.equal(await carta.locator('.elab-linea').count(), 1);
      assert.equal(await carta.locator('.elab-linea-nome').count(), 0);
      // The accounting section is off: its cards are gone, the schedule's stays.
      assert.equal(await page.locator('[data-carta=fascicolo]').count(), 0);

      const bottone = carta.getByRole('button', { name: testo('elab.btn.crono') });
      const dialogo = page.locator('.modal.file-browser');
      await bottone.click();
      await dialogo.waitFor();
      await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
      await dialogo.waitFor({ state: 'detached' });
      assert.ok(!existsSync(join(documentsDir, 'Cronoprogramma - Opere edili.pdf')));
      assert.deepEqual(await ipc(server, 'list_documenti_emessi', { projectId: p.id }), []);

      const pdf = await salvaDalDialogo(page, documentsDir, bottone, 'Cronoprogramma - Opere edili.pdf', 'PDF generato');
      const info = execFileSync('pdfinfo', [pdf]).toString();
      assert.match(info, /Title:\s+Cronoprogramma dei lavori/);
      assert.match(info, /Page size:\s+841\.89 x 595\.27/);
      const t = execFileSync('pdftotext', ['-layout', pdf, '-']).toString().replace(/ +/g, ' ');
      assert.match(t, /Opere edili · Consegna lavori 04\/03\/2024 · Tempo utile 30 giorni · Ultimazione prevista 02\/04\/2024/);
      const registro = await ipc(server, 'list_documenti_emessi', { projectId: p.id });
      assert.deepEqual(
        registro.map((r) => [r.tipo, r.nomeFile]),
        [['Cronoprogramma dei lavori', 'Cronoprogramma - Opere edili.pdf']],
      );

      // With a second bill every line shows its bill's title.
      await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Impianti' } });
      await page.locator('.navbar [data-scheda=computo]').click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      await carta.locator('.elab-linea-nome', { hasText: 'Impianti' }).waitFor();
      assert.deepEqual(await carta.locator('.elab-linea-nome').allTextContents(), ['Opere edili', 'Impianti']);
    });
  });
});
