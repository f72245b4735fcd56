// The safety-plan outline card of the documents tab, in Chromium against the real program: both
// formats with their default names, files, toasts and register rows; the card only for the
// Italian profile.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser } from './harness.mjs';
import { conSchedaProgetto, salvaDalDialogo, testo } from './pagina.mjs';

describe('safety-plan outline card', { timeout: 300_000 }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  const opzioni = { nome: 'psc', scheda: 'elaborati', pronta: (page) => page.locator('[data-carta=elenco]') };

  test('PDF and Word: default names, files, toasts and the register', () =>
    conSchedaProgetto(browser, opzioni, async ({ server, page, documentsDir, apri }) => {
      const scuola = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await apri('Scuola');
      const titolo = testo('elab.psc.tit');
      const carta = page.locator('[data-carta=psc]');
      await carta.getByText(titolo, { exact: true }).waitFor();
      await carta.getByText(testo('elab.psc.desc'), { exact: true }).waitFor();
      assert.deepEqual(await carta.locator('button').allTextContents(), ['PDF', 'Word']);
      assert.deepEqual(await carta.locator('.pill').allTextContents(), ['All. XV p. 2.1.2, D.Lgs. 81/2008']);
      for (const [formato, toast, firma] of [
        ['pdf', testo('elab.msg.pdf'), '%PDF-1.7'],
        ['docx', testo('elab.msg.docGenerato', titolo), 'PK'],
      ]) {
        const bottone = carta.locator(`button[name=psc-${formato}]`);
        const file = await salvaDalDialogo(page, documentsDir, bottone, `${titolo} - Scuola.${formato}`, toast);
        assert.equal((await readFile(file)).subarray(0, firma.length).toString(), firma);
      }
      const emessi = await ipc(server, 'list_documenti_emessi', { projectId: scuola.id });
      assert.deepEqual(
        emessi.map((d) => d.tipo),
        Array(2).fill('Piano di sicurezza e coordinamento (traccia)'),
      );
    }));

  test('not listed for a project of another profile', () =>
    conSchedaProgetto(browser, opzioni, async ({ server, page, apri }) => {
      await ipc(server, 'create_project', { input: { name: 'Villa', profilo: 'ch' } });
      await apri('Villa');
      assert.equal(await page.locator('[data-carta=psc]').count(), 0);
    }));
});
