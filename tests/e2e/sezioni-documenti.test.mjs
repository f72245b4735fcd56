// The cards of the prose documents in the documents tab (the safety-plan outline and the
// statement of fair expenses), in Chromium against the real program: both formats with their
// default names, files, toasts and register rows; the cards only for the Italian profile.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { conSchedaProgetto, salvaDalDialogo, testo } from './pagina.mjs';

describe('prose document cards', { timeout: limite(400_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  const opzioni = { nome: 'sezioni', scheda: 'elaborati', pronta: (page) => page.locator('[data-carta=elenco]') };

  const carte = [
    ['psc', 'elab.psc.tit', 'All. XV p. 2.1.2, D.Lgs. 81/2008', 'Piano di sicurezza e coordinamento (traccia)'],
    ['congruita', 'elab.congruita.tit', 'DM 6 agosto 2020', "Asseverazione della congruità delle spese"],
  ];
  for (const [carta, chiave, pill, tipo] of carte) {
    test(`card ${carta}: PDF and Word, default names, files, toasts and the register`, () =>
      conSchedaProgetto(browser, opzioni, async ({ server, page, documentsDir, apri }) => {
        const scuola = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
        await apri('Scuola');
        const titolo = testo(chiave);
        const el = page.locator(`[data-carta=${carta}]`);
        await el.getByText(titolo, { exact: true }).waitFor();
        await el.getByText(testo(chiave.replace(/tit$/, 'desc')), { exact: true }).waitFor();
        assert.deepEqual(await el.locator('button').allTextContents(), ['PDF', 'Word']);
        assert.deepEqual(await el.locator('.pill').allTextContents(), [pill]);
        for (const [formato, toast, firma] of [
          ['pdf', testo('elab.msg.pdf'), '%PDF-1.7'],
          ['docx', testo('elab.msg.docGenerato', titolo), 'PK'],
        ]) {
          const bottone = el.locator(`button[name=${carta}-${formato}]`);
          const file = await salvaDalDialogo(page, documentsDir, bottone, `${titolo} - Scuola.${formato}`, toast);
          assert.equal((await readFile(file)).subarray(0, firma.length).toString(), firma);
        }
        const emessi = await ipc(server, 'list_documenti_emessi', { projectId: scuola.id });
        assert.deepEqual(
          emessi.map((d) => d.tipo),
          [tipo, tipo],
        );
      }));
  }

  test('not listed for a project of another profile', () =>
    conSchedaProgetto(browser, opzioni, async ({ server, page, apri }) => {
      await ipc(server, 'create_project', { input: { name: 'Villa', profilo: 'intl' } });
      await apri('Villa');
      assert.equal(await page.locator('[data-carta=psc], [data-carta=congruita]').count(), 0);
    }));
});
