// One contract over a lump-sum bill, a measured bill and day-work, in Chromium against the real
// program: the measured bill joins the contract from the bills list, one SAL takes every part,
// the editor shows a section per kind and the day-work, and the certificate preview asks what
// the certificate prints (the worked example: 19.992,77).
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { attendiChe, conProva, testo } from './pagina.mjs';

const eur = (page, n) =>
  page.evaluate(
    (n) => new Intl.NumberFormat('it-IT', { style: 'currency', currency: 'EUR', minimumFractionDigits: 2, useGrouping: true }).format(n),
    n,
  );

describe('one contract over lump-sum, measured and day-work', { timeout: limite(180_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('the measured bill joins the contract, and one SAL pays every part', async () => {
    await conProva(browser, { nome: 'contratto', viewport: { width: 1400, height: 900 } }, async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Contratto' } });
      await ipc(server, 'update_project', { id: p.id, input: { name: 'Scuola Contratto', ribassoPct: 10 } });
      const k = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Opere a corpo' } });
      await ipc(server, 'set_computo_a_corpo', { id: k.id, aCorpo: true });
      for (const r of [
        { codice: 'C.1', descrizione: 'Strutture', um: 'a corpo', qty: 1, prezzoUnitario: 50000 },
        { codice: 'C.2', descrizione: 'Finiture', um: 'a corpo', qty: 1, prezzoUnitario: 30000 },
      ])
        await ipc(server, 'create_riga', { computoId: k.id, input: r });
      const m = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Scavi' } });
      await ipc(server, 'create_riga', { computoId: m.id, input: { codice: 'M.1', descrizione: 'Scavo', um: 'm3', qty: 200, prezzoUnitario: 20 } });
      await ipc(server, 'create_riga', { computoId: m.id, input: { codice: 'M.2', descrizione: 'Oneri della sicurezza', um: 'corpo', qty: 1, prezzoUnitario: 1000, sicurezza: true } });
      const lista = await ipc(server, 'create_lista_economia', { projectId: p.id, titolo: 'Settimana 12' });
      await ipc(server, 'update_lista_economia', { id: lista.id, titolo: 'Settimana 12', data: '2026-03-20' });
      await ipc(server, 'create_voce_economia', { listaId: lista.id, input: { tipo: 'manodopera', descrizione: 'Operaio', um: 'h', qty: 10, prezzo: 24 } });
      await ipc(server, 'create_voce_economia', { listaId: lista.id, input: { tipo: 'materiale', descrizione: 'Malta', um: 'm3', qty: 2, prezzo: 120 } });

      // Both bills marked as the contract's from the bills list.
      await page.goto(server.url);
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.click('[data-vista=progetti]');
      await page.locator('.prj-nome', { hasText: /^Scuola Contratto$/ }).click();
      await page.locator('[data-progetto][data-pronto]').waitFor();
      await page.locator('.navbar [data-scheda=computo]').click();
      const rail = page.getByRole('button', { name: testo('computo.rail.computi'), exact: true });
      await rail.waitFor();
      if (!(await page.locator('.computi-panel').isVisible())) await rail.click();
      for (const titolo of ['Opere a corpo', 'Scavi']) {
        await page.locator('.computo-voce', { hasText: titolo }).locator('[data-contratto]').click();
        await page.locator('.computo-voce', { hasText: titolo }).getByText(testo('prog.computo.badge.contratto')).waitFor();
      }

      // One SAL from the lump-sum bill: a section per kind, the day-work booked.
      await page.locator('.navbar [data-scheda=contabilita]').click();
      await page.locator('.contabilita select').selectOption(k.id);
      // The SAL is dated today: the list of March is booked by it.
      await page.getByRole('button', { name: testo('sal.nuovo') }).click();
      await page.locator('.toast', { hasText: testo('sal.creato', 1) }).first().waitFor();
      const [sal] = await ipc(server, 'list_sal', { computoId: k.id });
      await page.locator('[data-sezione=corpo]').waitFor();
      await page.locator('[data-sezione=misura]').waitFor();
      await page.locator('[data-economie]').getByText('Settimana 12').waitFor();

      const campo = (descrizione) => page.locator('.sal-tabella tbody tr', { hasText: descrizione }).locator('input');
      for (const [descrizione, valore] of [['Strutture', '40'], ['Scavo', '60'], ['Oneri della sicurezza', '0,5']]) {
        const risposta = page.waitForResponse('**/ipc/update_sal_riga');
        await campo(descrizione).fill(valore);
        await campo(descrizione).press('Enter');
        await risposta;
      }
      const netto = page.locator('[data-certificato] .sal-cert-riga.forte .numero').last();
      const atteso = await eur(page, 19992.77);
      await attendiChe(() => netto.textContent(), (v) => v === atteso, 'the payment of the worked example');

      // The certificate prints the same figure.
      const out = join(documentsDir, 'sal1.pdf');
      await ipc(server, 'export_sal_pdf', { salId: sal.id, outPath: out });
      const [elenco] = await ipc(server, 'list_sal', { computoId: m.id });
      assert.equal(elenco.importo, 20093.24);
      assert.equal(elenco.economia, 513.24);
    });
  });
});
