// The cost-sharing tab in Chromium against the real program, tried as a new user would: the
// units, the expense's form with its amount taken from a bill, the shares with their exceptions
// and notices, and the two documents.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { attendiChe, conSchedaProgetto, euro, testo } from './pagina.mjs';

/** The bytes of the file at `percorso` once it exists (the toast may be an earlier one's). */
async function scritto(percorso) {
  for (let i = 0; i < 100; i++) {
    const bytes = await readFile(percorso).catch(() => null);
    if (bytes) return bytes;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${percorso} was not written`);
}

describe('cost-sharing tab', { timeout: limite(300_000) }, () => {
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
      { nome: 'riparto', scheda: 'riparto', viewport: { width: 1400, height: 1000 }, pronta: (page) => page.getByRole('heading', { name: testo('rip.unita.tit') }) },
      corpo,
    );

  /** Units by name with their figures, created through the program. */
  async function unita(server, p, righe) {
    for (const [nome, millesimi, extra = {}] of righe) {
      const u = await ipc(server, 'create_unita', { projectId: p.id });
      await ipc(server, 'update_unita', { id: u.id, input: { nome, proprietario: `Sig. ${nome}`, millesimi, ...extra } });
    }
  }

  const tabellaUnita = (page) => page.locator('table', { has: page.getByRole('columnheader', { name: testo('rip.unita.millesimiUso') }) });
  const avvisoMillesimi = (page) => page.locator('.avviso', { hasText: testo('rip.avviso.millesimi') });

  test('units: add, save on leaving or committing, the thousandths check, delete', () =>
    conProgramma(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Condominio Uno' } });
      await apri('Condominio Uno');
      assert.equal(await page.getByText(testo('rip.spese.vuoto')).count(), 2, 'panel and main area');
      await page.getByRole('button', { name: testo('rip.unita.nuova') }).click();
      const riga = tabellaUnita(page).locator('tbody tr').first();
      await riga.getByLabel(testo('rip.unita.nome')).fill('A');
      await riga.getByLabel(testo('rip.unita.proprietario')).click();
      await riga.getByLabel(testo('rip.unita.proprietario')).fill('Rossi');
      await riga.getByLabel(testo('rip.unita.millesimi'), { exact: true }).click();
      await riga.getByLabel(testo('rip.unita.millesimi'), { exact: true }).fill('998,5');
      await riga.getByLabel(testo('rip.unita.altezza')).click();
      await avvisoMillesimi(page).filter({ hasText: '998,50 / 1.000' }).waitFor();
      // The notice follows the screen; the save may still be on its way.
      const unitaSalvata = (vale) => attendiChe(() => ipc(server, 'list_unita', { projectId: p.id }), ([x]) => x !== undefined && vale(x));
      let [u] = await unitaSalvata((x) => x.proprietario === 'Rossi' && x.millesimi === 998.5);
      assert.deepEqual([u.nome, u.proprietario, u.millesimi], ['A', 'Rossi', 998.5]);

      // Focused first, as a user does: the field shows its raw value once it has the focus.
      await riga.getByLabel(testo('rip.unita.millesimi'), { exact: true }).click();
      await riga.getByLabel(testo('rip.unita.millesimi'), { exact: true }).fill('999,9995');
      await riga.getByLabel(testo('rip.unita.nome')).click();
      await avvisoMillesimi(page).waitFor({ state: 'detached' });
      [u] = await unitaSalvata((x) => x.millesimi === 999.9995);
      assert.equal(u.millesimi, 999.9995);
      // Without a riparto both the use and height columns are out of use.
      assert.match(await tabellaUnita(page).getByRole('columnheader', { name: testo('rip.unita.altezza') }).getAttribute('class'), /rip-attenuata/);

      await riga.getByRole('button', { name: testo('com.elimina') }).click();
      const dialogo = page.locator('.modal', { hasText: testo('rip.unita.elimina.tit', 'A') });
      await dialogo.getByRole('button', { name: testo('com.elimina') }).click();
      await tabellaUnita(page).getByText(testo('rip.unita.vuoto')).waitFor();
      assert.deepEqual(await ipc(server, 'list_unita', { projectId: p.id }), []);
    }),
  );

  test('riparto form: new, criterion, amount, amount from a bill', () =>
    conProgramma(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Condominio Due' } });
      const computi = await ipc(server, 'list_computi', { projectId: p.id });
      const c = computi[0] ?? (await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } }));
      await ipc(server, 'update_computo', { id: c.id, input: { titolo: 'Lavori scala' } });
      for (const [qty, prezzoUnitario] of [[2, 10.5], [1, 0.333]])
      await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: 'voce', qty, prezzoUnitario } });
      await unita(server, p, [['A', 1000, { millesimiUso: 1000 }]]);
      await apri('Condominio Due');
      await page.getByRole('button', { name: testo('rip.spese.nuova') }).click();
      await page.getByRole('button', { name: testo('rip.senzaNome') }).waitFor();
      const [r] = await ipc(server, 'list_riparti', { projectId: p.id });

      await page.getByLabel(testo('rip.spese.criterio')).selectOption('uso');
      await page.locator('[data-campo=norma]', { hasText: 'art. 1123 c. 2 c.c.' }).waitFor();
      assert.equal((await ipc(server, 'list_riparti', { projectId: p.id }))[0].criterio, 'uso');
      assert.doesNotMatch(
        (await tabellaUnita(page).getByRole('columnheader', { name: testo('rip.unita.millesimiUso') }).getAttribute('class')) ?? '',
        /rip-attenuata/,
      );
      await page.getByText(testo('rip.aiuto.solai')).waitFor();

      await page.getByLabel(testo('rip.spese.titolo')).fill('Spese scala');
      await page.getByLabel(testo('rip.spese.spesa')).click();
      await page.getByRole('button', { name: 'Spese scala' }).waitFor();
      await page.getByLabel(testo('rip.spese.spesa')).click();
      await page.getByLabel(testo('rip.spese.spesa')).fill('150');
      await page.getByLabel(testo('rip.spese.delibera')).click();
      await page.getByText(euro(150)).first().waitFor();
      let [salvato] = await ipc(server, 'list_riparti', { projectId: p.id });
      assert.deepEqual([salvato.id, salvato.titolo, salvato.spesa], [r.id, 'Spese scala', 150]);

      const daComputo = page.getByLabel(testo('rip.spese.daComputo'));
      await daComputo.selectOption(c.id);
      await page.getByText(euro(21.33)).first().waitFor();
      [salvato] = await ipc(server, 'list_riparti', { projectId: p.id });
      assert.deepEqual([salvato.spesa, salvato.computoId], [21.33, c.id]);
      assert.equal(await daComputo.inputValue(), '');
    }),
  );

  test('thousandths shown to three places as printed; the expense typed in whole cents', () =>
    conProgramma(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Condominio Terzi' } });
      await unita(server, p, [['A', 333.333], ['B', 333.333], ['C', 333.333]]);
      const r = await ipc(server, 'create_riparto', { projectId: p.id });
      await ipc(server, 'update_riparto', { id: r.id, input: { titolo: 'Spese tetto', spesa: 300 } });
      await apri('Condominio Terzi');
      const quote = page.locator('table.rip-quote');
      const somma = tabellaUnita(page).locator('[data-campo=sommaMillesimi]');
      // The units show before the shares are worked out: wait for the shares, not the rows.
      await attendiChe(
        () => quote.locator('[data-campo=base]').allInnerTexts(),
        (t) => t.join('|') === '333,333|333,333|333,333',
        'bases shown',
      );
      assert.equal(await somma.innerText(), '999,999');
      assert.equal(await avvisoMillesimi(page).count(), 0);

      // Three units of 333,332 fall 0,004 short: the footer and the notice say by how much.
      for (let i = 0; i < 3; i++) {
        const campo = tabellaUnita(page).locator('tbody tr').nth(i).getByLabel(testo('rip.unita.millesimi'), { exact: true });
        await campo.click();
        await campo.fill('333,332');
        await campo.press('Tab');
      }
      await attendiChe(() => ipc(server, 'list_unita', { projectId: p.id }), (l) => l.every((u) => u.millesimi === 333.332), 'thousandths stored');
      await avvisoMillesimi(page).filter({ hasText: '999,996 / 1.000' }).waitFor();
      assert.equal(await somma.innerText(), '999,996');

      // An amount with a fraction of a cent is taken in whole cents, shown and stored.
      const spesa = page.getByLabel(testo('rip.spese.spesa'));
      await spesa.click();
      await spesa.fill('100,005');
      await page.getByLabel(testo('rip.spese.delibera')).click();
      await attendiChe(() => ipc(server, 'list_riparti', { projectId: p.id }), ([x]) => x.spesa === 100.01, 'expense stored in cents');
      await attendiChe(() => spesa.inputValue(), (v) => v === '100,01', 'expense shown in cents');
    }),
  );

  test('shares: exceptions, exclusive use, notices and the two documents', () =>
    conProgramma(async ({ server, page, documentsDir, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Condominio Tre' } });
      await unita(server, p, [['A', 500], ['B', 300], ['C', 200]]);
      const r = await ipc(server, 'create_riparto', { projectId: p.id });
      await ipc(server, 'update_riparto', { id: r.id, input: { titolo: 'Spese scala', spesa: 1000.01 } });
      await apri('Condominio Tre');
      const quote = page.locator('table.rip-quote');
      const riga = (nome) => quote.locator('tbody tr', { has: page.getByRole('cell', { name: nome, exact: true }) });
      await riga('A').getByText(euro(500.01)).waitFor();
      const stella = riga('A').locator('[title]', { hasText: '*' });
      assert.equal(await stella.getAttribute('title'), testo('stampa.rip.arrotondamento'));
      assert.equal(await riga('B').locator('[title]').count(), 0);
      await quote.locator('tfoot', { hasText: testo('rip.esito.totale') }).getByText(euro(1000.01)).waitFor();
      await page.locator('.avviso-sage', { hasText: `${euro(1000.01)} / ${euro(1000.01)}` }).waitFor();
      await page.getByText(testo('rip.esito.torna')).waitFor();

      // B leaves the expense, then comes back.
      await riga('B').getByRole('checkbox').first().uncheck();
      await page.locator('.avviso', { hasText: `${testo('rip.esito.escluse')}: 1` }).waitFor();
      assert.match(await riga('B').getAttribute('class'), /rip-attenuata/);
      assert.equal(await riga('B').locator('[data-campo=base]').innerText(), '—');
      assert.equal(await riga('B').locator('[data-campo=importo]').innerText(), '—');
      assert.equal((await ipc(server, 'righe_riparto', { ripartoId: r.id })).length, 1);
      await riga('A').getByText(euro(714.29)).waitFor();
      await riga('B').getByRole('checkbox', { name: testo('rip.col.serve') }).check();
      await page.locator('.avviso', { hasText: testo('rip.esito.escluse') }).waitFor({ state: 'detached' });
      assert.deepEqual(await ipc(server, 'righe_riparto', { ripartoId: r.id }), []);

      // The exclusive column exists only under the roof-terrace criterion.
      assert.equal(await quote.getByRole('columnheader', { name: testo('rip.col.esclusivo') }).count(), 0);
      await page.getByLabel(testo('rip.spese.criterio')).selectOption('lastrico');
      await page.locator('.avviso-danger', { hasText: testo('rip.avviso.noLastrico') }).filter({ hasText: 'art. 1126 c.c.' }).waitFor();
      const pdf = page.getByRole('button', { name: 'PDF', exact: true });
      assert.equal(await pdf.isDisabled(), true, 'no shares, no documents');
      await riga('C').getByRole('checkbox', { name: testo('rip.col.serve') }).uncheck();
      assert.equal(await riga('C').getByRole('checkbox', { name: testo('rip.col.esclusivo') }).isDisabled(), true);
      await riga('A').getByRole('checkbox', { name: testo('rip.col.esclusivo') }).check();
      await riga('A').getByText(euro(333.34)).waitFor();
      await riga('B').getByText(euro(666.67)).waitFor();

      // The two documents, through the save dialog in Documents.
      for (const [bottone, estensione, firma] of [['PDF', 'pdf', '%PDF'], ['Word', 'docx', 'PK']]) {
        await page.getByRole('button', { name: bottone, exact: true }).click();
        const dialogo = page.locator('.modal.file-browser');
        await dialogo.waitFor();
        const nomeFile = `Spese scala - Condominio Tre.${estensione}`;
        assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), nomeFile);
        await dialogo.locator('.modal-piede .btn-primary').click();
        await page.locator('.toast', { hasText: testo('stampa.rip.titolo') }).first().waitFor();
        const bytes = await scritto(join(documentsDir, nomeFile));
        assert.equal(bytes.subarray(0, firma.length).toString(), firma);
      }
    }),
  );
});
