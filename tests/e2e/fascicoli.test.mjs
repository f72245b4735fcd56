// The two final-bundle cards of the documents tab, in Chromium against the real program: the
// annexes to the final account and the tester's documents proposed under their default names,
// written, announced and read back.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, progettoConComputo, salvaDalDialogo, testo } from './pagina.mjs';

describe('the final-bundle cards of the documents tab', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('"Opere edili": annexes in Word, tester documents in PDF, then a second bill', async () => {
    await conProva(browser, { nome: 'fascicoli' }, async ({ server, page, documentsDir }) => {
      const { p, computo } = await progettoConComputo(server, 'Scuola fascicoli');
      await ipc(server, 'create_sal', { computoId: computo.id, data: '2024-06-30' });

      await apriProgetto(page, server, 'Scuola fascicoli', 'elaborati');

      const annessi = page.locator('[data-carta=fascicolo]');
      await annessi.getByText(testo('elab.fascicolo.tit'), { exact: true }).waitFor();
      await annessi.getByText(testo('elab.fascicolo.desc')).waitFor();
      assert.equal(await annessi.locator('.pill').textContent(), testo('scheda.contabilita'));
      const collaudo = page.locator('[data-carta=collaudo]');
      await collaudo.getByText(testo('elab.collaudo.tit')).waitFor();
      await collaudo.getByText(testo('elab.collaudo.desc')).waitFor();
      assert.equal(await collaudo.locator('.pill').textContent(), 'All. II.14 art. 15');
      // One bill: its line carries no title (the card draws its lines once the bills arrive).
      await annessi.locator('.elab-linea').first().waitFor();
      assert.equal(await annessi.locator('.elab-linea').count(), 1);
      assert.equal(await annessi.locator('.elab-linea-nome').count(), 0);
      // The cards follow the final account in the grid.
      const ordine = await page.locator('[data-carta]').evaluateAll((els) => els.map((e) => e.dataset.carta));
      assert.ok(ordine.indexOf('sal') < ordine.indexOf('fascicolo'), ordine.join());
      assert.equal(ordine.indexOf('collaudo'), ordine.indexOf('fascicolo') + 1, ordine.join());

      const salva = (bottone, nomeAtteso, messaggio) =>
        salvaDalDialogo(page, documentsDir, bottone, nomeAtteso, messaggio);
      const docx = await salva(
        annessi.getByRole('button', { name: 'Word' }),
        'Allegati al conto finale - Opere edili.docx',
        'Fascicolo degli allegati generato',
      );
      const xml = execFileSync('unzip', ['-p', docx, 'word/document.xml']).toString();
      assert.match(xml, /Sintesi dell&apos;andamento|Sintesi dell'andamento/);
      assert.match(xml, /<w:gridCol w:w="500"\/><w:gridCol w:w="6400"\/><w:gridCol w:w="1800"\/>/);

      const pdf = await salva(
        collaudo.getByRole('button', { name: testo('elab.btn.collaudo') }),
        'Documenti per il collaudatore — Opere edili.pdf',
        'PDF generato',
      );
      const info = execFileSync('pdfinfo', [pdf]).toString();
      assert.match(info, /Title:\s+Fascicolo dei documenti per il collaudatore/);
      const t = execFileSync('pdftotext', ['-layout', pdf, '-']).toString().replace(/ +/g, ' ');
      assert.match(t, /Voci coperte: 2 su 15\. Documenti raccolti: 4\./);

      const registro = await ipc(server, 'list_documenti_emessi', { projectId: p.id });
      const tipi = registro.map((r) => r.tipo).sort();
      assert.deepEqual(tipi, ['Fascicolo degli allegati al conto finale', 'Fascicolo dei documenti per il collaudatore']);

      // With a second bill every line shows its bill's title.
      await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Impianti' } });
      await page.locator('.navbar [data-scheda=computo]').click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      await annessi.locator('.elab-linea-nome', { hasText: 'Impianti' }).waitFor();
      // Each card asks for the bills on its own: the second card's lines may come later.
      await attendiChe(
        () => collaudo.locator('.elab-linea-nome').allTextContents(),
        (nomi) => nomi.join('|') === 'Opere edili|Impianti',
        "the tester's card names both bills",
      );

      // A project outside Italian public works has neither card.
      await ipc(server, 'update_project', { id: p.id, input: { name: 'Scuola fascicoli', profilo: 'intl' } });
      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.locator('.prj-nome', { hasText: 'Scuola fascicoli' }).click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      await page.locator('[data-carta=computoSingolo] .elab-linea, [data-carta=computoSingolo] [data-computo]').first().waitFor();
      assert.equal(await page.locator('[data-carta=fascicolo], [data-carta=collaudo]').count(), 0);
    });
  });
});
