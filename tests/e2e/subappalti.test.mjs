// The subcontracts tab in Chromium against the real program, tried as a new user would: the
// list in the side panel, the form with its notices, the quotas of the bill rows and the totals.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { attendiChe, conSchedaProgetto, euro, scriviData, testo } from './pagina.mjs';

describe('subcontracts tab', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  const conProgramma = (corpo) =>
    conSchedaProgetto(
      browser,
      { nome: 'subappalti', scheda: 'subappalti', viewport: { width: 1400, height: 1000 }, pronta: (page) => page.getByRole('button', { name: testo('sub.nuovo') }) },
      corpo,
    );

  const lista = (server, p) => ipc(server, 'list_subappalti', { projectId: p.id });

  test('list and panel: new, nameless, delete', () =>
    conProgramma(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Uno' } });
      await apri('Scuola Uno');
      assert.equal(await page.getByText(testo('sub.vuoto')).count(), 2, 'panel and main area');
      await page.getByRole('button', { name: testo('sub.nuovo') }).click();
      const nome = page.getByLabel(testo('sub.f.subappaltatore'), { exact: true });
      await nome.waitFor();
      assert.equal(await nome.inputValue(), '');
      for (const k of ['sub.f.piccola', 'sub.f.inadempimento', 'sub.f.suRichiesta'])
        assert.equal(await page.getByLabel(testo(k)).isChecked(), false, k);
      assert.equal(await page.locator('.avviso').count(), 0, 'no notices');
      assert.equal(await page.getByText(testo('sub.tot.affidato')).count(), 0, 'no totals');

      await nome.fill('   ');
      await page.getByLabel(testo('sub.f.contratto')).click();
      await page.getByRole('button', { name: testo('sub.senzaNome') }).waitFor();
      // The list names it "nameless" from the start: wait for the typed blanks to be stored.
      await attendiChe(() => lista(server, p), (l) => l[0]?.subappaltatore === '   ', 'blank name stored');

      await page.getByRole('button', { name: testo('sub.nuovo') }).click();
      await page.getByLabel(testo('sub.f.subappaltatore'), { exact: true }).fill('Edil Rossi');
      await page.getByLabel(testo('sub.f.contratto')).click();
      await page.getByRole('button', { name: 'Edil Rossi' }).waitFor();

      // Deleting the nameless one selects the first remaining; deleting the last leaves none.
      await page.locator('.ctx-elenco li', { hasText: testo('sub.senzaNome') }).getByRole('button', { name: testo('sub.elimina.ok') }).click();
      const dialogo = page.locator('.modal', { hasText: testo('sub.elimina.tit', testo('sub.senzaNome')) });
      await dialogo.getByRole('button', { name: testo('sub.elimina.ok') }).click();
      await page.locator('.ctx-elenco li.attiva', { hasText: 'Edil Rossi' }).waitFor();
      assert.equal(await page.getByLabel(testo('sub.f.subappaltatore'), { exact: true }).inputValue(), 'Edil Rossi');
      await page.locator('.ctx-elenco li', { hasText: 'Edil Rossi' }).getByRole('button', { name: testo('sub.elimina.ok') }).click();
      await page.locator('.modal').getByRole('button', { name: testo('sub.elimina.ok') }).click();
      await page.getByText(testo('sub.vuoto')).nth(1).waitFor();
      await attendiChe(() => lista(server, p), (l) => l.length === 0, 'both deleted');
    }),
  );

  test('form and notices: dates, direct payment', () =>
    conProgramma(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Due' } });
      await ipc(server, 'create_subappalto', { projectId: p.id });
      await apri('Scuola Due');
      await scriviData(page.getByLabel(testo('sub.f.trasmissione')), '2025-03-01');
      await scriviData(page.getByLabel(testo('sub.f.inizio')), '2025-03-20');
      await page.locator('.avviso-danger', { hasText: testo('sub.preavviso.corto.molti', 19) }).waitFor();
      await scriviData(page.getByLabel(testo('sub.f.inizio')), '2025-03-21');
      await page.locator('.avviso-sage', { hasText: testo('sub.preavviso.ok.molti', 20) }).waitFor();
      await attendiChe(
        () => lista(server, p),
        ([s]) => s.dataTrasmissione === '2025-03-01' && s.dataInizio === '2025-03-21',
        'dates stored',
      );
      await scriviData(page.getByLabel(testo('sub.f.inizio')), '');
      await page.locator('.avviso', { hasText: testo('sub.preavviso.regola') }).waitFor({ state: 'detached' });
      await attendiChe(() => lista(server, p), ([s]) => s.dataInizio === null, 'start date cleared');

      await page.getByLabel(testo('sub.f.piccola')).check();
      const avviso = page.locator('.avviso-warn', { hasText: testo('sub.diretto.dovuto') });
      await avviso.waitFor();
      assert.match(await avviso.innerText(), new RegExp(`${testo('sub.diretto.a').replace(/[.()]/g, '\\$&')}\\s+${testo('sub.diretto.regola').slice(0, 20)}`));
      await page.getByLabel(testo('sub.f.autorizzazione')).fill('prot. 12');
      await page.getByLabel(testo('sub.f.contratto')).click();
      await attendiChe(() => lista(server, p), ([t]) => t.piccolaImpresa === true, 'small firm stored');
      await page.getByLabel(testo('sub.f.piccola')).uncheck();
      await avviso.waitFor({ state: 'detached' });
      await attendiChe(
        () => lista(server, p),
        ([t]) => t.autorizzazione === 'prot. 12' && t.piccolaImpresa === false,
        'authorisation kept, small firm cleared',
      );
    }),
  );

  test('quotas and totals', () =>
    conProgramma(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Tre' } });
      const computi = await ipc(server, 'list_computi', { projectId: p.id });
      const c = computi[0] ?? (await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } }));
      await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: 'Muratura portante', qty: 10, prezzoUnitario: 100, incidenzaMdo: 30 } });
      const s = await ipc(server, 'create_subappalto', { projectId: p.id });
      // A project whose bill has no row, opened after the first.
      const vuota = await ipc(server, 'create_project', { input: { name: 'Scuola Vuota' } });
      await ipc(server, 'create_subappalto', { projectId: vuota.id });
      await apri('Scuola Tre');
      const riga = page.locator('tr', { hasText: 'Muratura portante' });
      await riga.getByText(euro(1000)).waitFor();
      await riga.locator('input').click();
      await riga.locator('input').fill('40');
      await riga.locator('input').press('Enter');
      for (const valore of [400, 0, 120]) await page.locator('.sub-totali').getByText(euro(valore)).first().waitFor();
      await page.locator('.sub-totale-grande').getByText(euro(120)).waitFor();
      await page.locator('.avviso-warn', { hasText: testo('sub.c12.tit', euro(120)) }).waitFor();
      assert.deepEqual((await ipc(server, 'voci_di_subappalto', { subappaltoId: s.id })).map((v) => v[1]), [40]);

      // Above 100 the field refuses, as the program does: the quota stays what it was.
      await riga.locator('input').click();
      await riga.locator('input').fill('150');
      await riga.locator('input').press('Enter');
      await page.getByText(testo('com.numeroFuoriIntervallo', '150', '0–100')).waitFor();
      await attendiChe(() => riga.locator('input').inputValue(), (v) => v === '40', 'the field shows the stored quota');
      await page.locator('.sub-totale-grande').getByText(euro(120)).waitFor();
      assert.deepEqual((await ipc(server, 'voci_di_subappalto', { subappaltoId: s.id })).map((v) => v[1]), [40]);

      await riga.locator('input').click();
      await riga.locator('input').fill('0');
      await riga.locator('input').press('Enter');
      await page.locator('.sub-totali').waitFor({ state: 'detached' });
      assert.deepEqual(await ipc(server, 'voci_di_subappalto', { subappaltoId: s.id }), []);

      await page.reload();
      await apri('Scuola Vuota');
      await page.getByText(testo('sub.nessunaVoce')).waitFor();
    }),
  );
});
