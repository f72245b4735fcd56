// The bill views in Chromium against the real program: the bill list and the copy from another
// project, the editor's totals, undo, chapters and measurement lines, and the quadro economico.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, limite, postIpc, startServer, tempDir } from './harness.mjs';
import {
  accettaTermini,
  attendiChe,
  fattoDopoLaLista,
  preparaArchivio,
  scriviNumero,
  testo,
  testoIn,
  trattieniIlPrimo,
  trattieniLaLista,
  trattieniLaPrimaRisposta,
} from './pagina.mjs';

async function ipc(server, cmd, args = {}) {
  const reply = await postIpc(server, cmd, args);
  if (!reply.json || 'err' in reply.json) throw new Error(`${cmd}: ${reply.text}`);
  return reply.json.ok;
}

// Amounts as the page writes them, with ordinary spaces for the locale's no-break ones.
const piano = (s) => (s ?? '').replace(/[\u00a0\u202f]/g, ' ').trim();

describe('bill views', { timeout: limite(600_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  async function conProgramma(corpo, contesto = {}) {
    const dataDir = await tempDir('data-computo');
    const server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir } });
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, ...contesto });
    try {
      await accettaTermini(context);
      await preparaArchivio(context, { 'tarvomelin.startupHint': 'off' });
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(e.message));
      const sql = (text) => execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), text]);
      await corpo({ server, page, sql });
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
      await server.stop();
      await rm(dataDir, { recursive: true, force: true });
    }
  }

  const toast = (page, text) => page.locator('.toast', { hasText: text }).first().waitFor();

  async function apri(page, server, nome, scheda = 'computo') {
    // A new load each time: the address differs only in its fragment, which would not reload.
    if (page.url().startsWith(server.origin)) await page.reload();
    else await page.goto(server.url);
    await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
    await page.locator('.prj-nome', { hasText: nome }).click();
    await page.locator(`.navbar [data-scheda=${scheda}]`).click();
  }

  async function conRighe(server, nome, righe) {
    const p = await ipc(server, 'create_project', { input: { name: nome } });
    const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: `Computo ${nome}` } });
    for (const r of righe) await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: '', ...r } });
    return { p, c };
  }

  // Waits until the text of `selector`, with plain spaces, contains `atteso`.
  const mostra = (page, selector, atteso) =>
    page.waitForFunction(
      ([sel, t]) => (document.querySelector(sel)?.textContent ?? '').replace(/[\u00a0\u202f]/g, ' ').includes(t),
      [selector, atteso],
    );

  const totale = async (page, chiave) => piano(await page.locator(`.computo-totali [data-tot=${chiave}] .numero`).textContent());

  test('the bill list: first bill, new, flags, duplicate, delete to empty, and the copy from another project', async () => {
    await conProgramma(async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Vuota' } });
      const altro = await conRighe(server, 'Palestra', [{ descrizione: 'Scavo', qty: 2, prezzoUnitario: 10 }]);
      await ipc(server, 'set_project_archived', { id: altro.p.id, archived: true });
      await apri(page, server, 'Scuola Vuota');

      const titolo = page.locator('input[name=titolo-computo]');
      await titolo.waitFor();
      assert.equal(await titolo.inputValue(), testo('prog.computo.titoloNuovo'));
      await page.getByText(testo('computo.vuoto')).waitFor();

      await page.getByRole('button', { name: testo('computo.rail.computi'), exact: true }).click();
      const voci = page.locator('.computo-voce');
      await voci.first().waitFor();
      await page.getByRole('button', { name: testo('prog.computi.nuovo') }).click();
      await voci.nth(1).waitFor();
      assert.match(await voci.nth(1).getAttribute('class'), /scelto/);

      // The title is saved on leaving the field and shown in the list.
      await titolo.fill('Secondo lotto');
      await titolo.press('Enter');
      await voci.nth(1).getByText('Secondo lotto').waitFor();

      await voci.nth(1).getByRole('button', { name: 'Σ' }).click();
      await voci.nth(1).getByRole('button', { name: '∅' }).waitFor();
      await voci.nth(1).getByRole('button', { name: 'm', exact: true }).click();
      await toast(page, testo('prog.computo.aCorpo.on'));
      const elenco = await ipc(server, 'list_computi', { projectId: p.id });
      assert.deepEqual(
        elenco.map((c) => [c.titolo, c.nelQe, c.aCorpo]),
        [
          [testo('prog.computo.titoloNuovo'), true, false],
          ['Secondo lotto', false, true],
        ],
      );

      await voci.nth(0).getByRole('button', { name: 'Duplica il computo' }).click();
      await toast(page, testo('prog.computo.duplicato.fuoriQe'));
      await voci.nth(2).waitFor();
      assert.match(await voci.nth(2).getAttribute('class'), /scelto/);

      // Deleting the selected bill selects the first; deleting all leaves the two empty texts.
      for (let n = 3; n > 0; n--) {
        const scelto = page.locator('.computo-voce.scelto');
        await scelto.getByRole('button', { name: '✕' }).click();
        await page.getByRole('dialog').getByRole('button', { name: testo('prog.computo.elimina.ok') }).click();
        await page.waitForFunction((k) => document.querySelectorAll('.computo-voce').length === k, n - 1);
        if (n > 1) assert.match(await voci.nth(0).getAttribute('class'), /scelto/);
      }
      await page.getByText(testo('prog.computi.vuoto')).waitFor();
      await page.getByText(testo('prog.editor.vuoto')).waitFor();

      // The copy from an archived project.
      await page.getByRole('button', { name: testo('prog.computi.importa') }).click();
      const dialogo = page.getByRole('dialog');
      const opzione = `Palestra · ${testo('prog.importa.archiviato')}`;
      await dialogo.locator('select[name=progetto] option', { hasText: opzione }).waitFor({ state: 'attached' });
      await dialogo.locator('select[name=progetto]').selectOption({ label: opzione });
      await dialogo.locator('select[name=computo] option', { hasText: 'Computo Palestra' }).waitFor({ state: 'attached' });
      const prezzari = page.waitForResponse('**/ipc/list_project_prezzari');
      await dialogo.getByRole('button', { name: testo('prog.importa.ok') }).click();
      await toast(page, testo('prog.computo.importato'));
      await prezzari;
      await attendiChe(() => page.locator('.computo-voce').first().getAttribute('class'), (c) => /scelto/.test(c), 'the copied bill chosen');
      await page.locator('.computo-tabella textarea[name=descrizione]').first().waitFor();
      assert.equal(await page.locator('.computo-tabella textarea[name=descrizione]').first().inputValue(), 'Scavo');
      if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'computi.png'), fullPage: true });
    });
  });

  // A bill or a row made while its list is on its way: that list, read before the new one
  // existed, must not take it off the screen nor choose another bill.
  for (const caso of [
    {
      cosa: 'a bill',
      lista: 'list_computi',
      nuovo: 'create_computo',
      premi: async (page) => {
        await page.getByRole('button', { name: testo('computo.rail.computi'), exact: true }).click();
        await page.getByRole('button', { name: testo('prog.computi.nuovo') }).click();
      },
      mostrato: (page) => page.locator('.computo-voce.scelto', { hasText: testo('prog.computo.titoloNuovo') }),
    },
    {
      cosa: 'a row',
      lista: 'list_righe',
      nuovo: 'create_riga',
      premi: (page) => page.getByRole('button', { name: testo('computo.panel.voceMano') }).click(),
      mostrato: (page) => page.locator('tr[data-riga]'),
    },
  ]) {
    test(`${caso.cosa} made while its list is on its way is made after it arrives, and stays`, async () => {
      await conProgramma(async ({ server, page }) => {
        await conRighe(server, 'Presto', []);
        const stato = await trattieniLaLista(page, caso.lista, caso.nuovo);
        await apri(page, server, 'Presto');
        await caso.premi(page);
        await fattoDopoLaLista(stato, caso.mostrato(page), caso.cosa);
      });
    });
  }

  for (const lingua of ['fr', 'it'])
    test(`${lingua}: a duplicated bill keeps its rows whole and starts outside the quadro economico`, async () => {
      await conProgramma(async ({ server, page, sql }) => {
        await ipc(server, 'imposta_lingua_ui', { lingua });
        const { p, c } = await conRighe(server, 'Variante', [{ descrizione: 'Scavo', qty: 2, prezzoUnitario: 10 }]);
        sql(`UPDATE righe_computo SET tol=5, sic_voce='b', quota_rifiuti=12.5 WHERE computo_id='${c.id}'`);
        await apri(page, server, 'Variante');
        await page.waitForFunction((l) => document.documentElement.lang === l, lingua);
        await page.getByRole('button', { name: testoIn(lingua, 'computo.rail.computi'), exact: true }).click();
        const voci = page.locator('.computo-voce');
        await voci.first().getByRole('button', { name: testoIn(lingua, 'prog.computo.duplica.tit') }).click();
        await toast(page, testoIn(lingua, 'prog.computo.duplicato.fuoriQe'));
        await voci.nth(1).locator('.badge', { hasText: testoIn(lingua, 'prog.computo.fuoriQe') }).waitFor();
        const [, copia] = await ipc(server, 'list_computi', { projectId: p.id });
        assert.equal(copia.nelQe, false);
        const [riga] = await ipc(server, 'list_righe', { computoId: copia.id });
        assert.deepEqual([riga.tol, riga.sicVoce, riga.quotaRifiuti], [5, 'b', 12.5]);

        // One click puts it in.
        await voci.nth(1).getByRole('button', { name: '∅' }).click();
        await voci.nth(1).getByRole('button', { name: 'Σ' }).waitFor();
        await attendiChe(async () => (await ipc(server, 'list_computi', { projectId: p.id }))[1].nelQe, (v) => v === true, 'the copy in the quadro economico');
      });
    });

  test('the warnings on price lists past their validity, dated without a time-zone shift', async () => {
    // West of Greenwich, a calendar day read as UTC midnight would show the day before.
    await conProgramma(
      async ({ server, page, sql }) => {
        const anno = new Date().getFullYear();
        const { p } = await conRighe(server, 'Scuola', []);
        // Lazio has a newer edition than the chosen one; Umbria's chosen list is its latest.
        sql(`INSERT INTO prezzari (id, nome, anno, regione, created_at) VALUES
               ('laz', 'Prezzario Lazio', ${anno - 2}, 'Lazio', 't'),
               ('laz-nuovo', 'Prezzario Lazio ${anno}', ${anno}, 'Lazio', 't'),
               ('umb', 'Prezzario Umbria ${anno - 3}', ${anno - 3}, 'Umbria', 't');
             INSERT INTO project_prezzari (project_id, prezzario_id) VALUES
               ('${p.id}', 'laz'), ('${p.id}', 'umb');`);
        await apri(page, server, 'Scuola');
        const avvisi = page.locator('.avviso', { hasText: '«Prezzario' });
        await avvisi.nth(1).waitFor();
        assert.equal(await avvisi.count(), 2);
        const breve = (testo) =>
          new Date(`${testo}T00:00:00Z`).toLocaleDateString('it-IT', { day: '2-digit', month: 'short', year: 'numeric', timeZone: 'UTC' });

        const umbria = avvisi.nth(0);
        assert.match(await umbria.getAttribute('class'), /avviso-warn/);
        assert.equal(piano(await umbria.locator('.avviso-titolo').textContent()), testo('computo.prezzario.ultima', `Prezzario Umbria ${anno - 3}`));
        assert.equal(
          piano(await umbria.locator('.avviso-testo').textContent()),
          piano(`${testo('computo.prezzario.regola.ultima', breve(`${anno - 3}-12-31`), breve(`${anno - 2}-06-30`))} ${testo('computo.prezzario.proroga.dove')}`),
        );

        const lazio = avvisi.nth(1);
        assert.match(await lazio.getAttribute('class'), /avviso-danger/);
        assert.equal(piano(await lazio.locator('.avviso-titolo').textContent()), testo('computo.prezzario.scaduto', `Prezzario Lazio ${anno - 2}`));
        assert.equal(
          piano(await lazio.locator('.avviso-testo').textContent()),
          piano(`${testo('computo.prezzario.regola', breve(`${anno - 2}-12-31`), breve(`${anno - 1}-06-30`))} ${testo('computo.prezzario.proroga.dove')}`),
        );
        assert.match(await lazio.locator('.avviso-testo').textContent(), /31 dic/);
      },
      { timezoneId: 'America/New_York' },
    );
  });

  test('totals: cents before the sum, VAT by rate from the highest, split payment', async () => {
    await conProgramma(async ({ server, page, sql }) => {
      await conRighe(server, 'Centesimi', [
        { descrizione: 'a', qty: 0.005, prezzoUnitario: 1 },
        { descrizione: 'b', qty: 0.005, prezzoUnitario: 1 },
      ]);
      const { p } = await conRighe(server, 'Aliquote', [
        { descrizione: 'Dieci', qty: 1, prezzoUnitario: 50, iva: 10 },
        { descrizione: 'Ventidue', qty: 1, prezzoUnitario: 100, iva: 22 },
      ]);
      await apri(page, server, 'Centesimi');
      await page.locator('.computo-tabella tr.riga').nth(1).waitFor();
      assert.equal(await totale(page, 'imponibile'), '0,02 €');

      await apri(page, server, 'Aliquote');
      await page.locator('.computo-tabella tr.riga').nth(1).waitFor();
      const ivaSu = (await page.locator('[data-tot=iva-su] span:first-child').allTextContents()).map(piano);
      assert.deepEqual(ivaSu, ['IVA 22% su 100,00 €', 'IVA 10% su 50,00 €']);
      assert.equal(await totale(page, 'totIva'), '27,00 €');
      assert.equal(await totale(page, 'totale'), '177,00 €');
      assert.match(piano(await page.locator('[data-stato-computo]').textContent()), /177,00 €/);
      if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'totali.png'), fullPage: true });

      sql(`UPDATE projects SET split_payment=1 WHERE id='${p.id}'`);
      await apri(page, server, 'Aliquote');
      await page.locator('.computo-tabella tr.riga').nth(1).waitFor();
      assert.equal(await totale(page, 'totale'), `150,00 € ${testo('computo.tot.aCaricoImpresa')}`);

      // One rate for every row, saved row by row.
      await page.locator('.computo-totali select').selectOption('4');
      await page.getByRole('button', { name: testo('computo.tot.applica') }).click();
      await page.waitForFunction(() => document.querySelectorAll('[data-tot=iva-su]').length === 1);
      const c = (await ipc(server, 'list_computi', { projectId: p.id }))[0];
      // The totals show the new rate at once; the rows are saved one after the other behind them.
      const aliquote = await attendiChe(
        async () => (await ipc(server, 'list_righe', { computoId: c.id })).map((r) => r.iva),
        (a) => a.every((x) => x === 4),
        'the rate stored on every row',
      );
      assert.deepEqual(aliquote, [4, 4]);
    });
  });

  test('the VAT of a rate on its taxable amount as written, every amount grouped in thousands', async () => {
    await conProgramma(async ({ server, page }) => {
      await conRighe(server, 'Pavimenti', [
        { descrizione: 'Massetto', qty: 450, prezzoUnitario: 12.35, iva: 22 },
        { descrizione: 'Pavimento', qty: 180.5, prezzoUnitario: 18.7, iva: 22 },
        { descrizione: 'Rivestimento', qty: 180.5, prezzoUnitario: 32.15, iva: 22 },
        { descrizione: 'Battiscopa', qty: 95, prezzoUnitario: 27.8, iva: 22 },
        { descrizione: 'Impianto', qty: 1, prezzoUnitario: 1250, iva: 22 },
      ]);
      // 0.01 + 3.44 adds up to 3.4499999999999997: 10 % of the 3,45 written is 0,345, which goes up.
      await conRighe(server, 'Mezzo centesimo', [
        { descrizione: 'a', qty: 1, prezzoUnitario: 0.01, iva: 10 },
        { descrizione: 'b', qty: 1, prezzoUnitario: 3.44, iva: 10 },
      ]);
      await apri(page, server, 'Pavimenti');
      await page.locator('.computo-tabella tr.riga').nth(4).waitFor();
      assert.equal(await totale(page, 'imponibile'), '18.626,93 €');
      assert.equal(await totale(page, 'totIva'), '4.097,92 €');
      assert.equal(await totale(page, 'totale'), '22.724,85 €');
      assert.deepEqual((await page.locator('[data-tot=iva-su]').allTextContents()).map(piano), ['IVA 22% su 18.626,93 €4.097,92 €']);
      assert.match(piano(await page.locator('.computo-tabella').textContent()), /5\.557,50 €/);
      // No amount of four digits or more without its thousands separator, anywhere in the view.
      assert.doesNotMatch(piano(await page.locator('.computo-totali').textContent()), /\d{4},\d\d/);

      await apri(page, server, 'Mezzo centesimo');
      await page.locator('.computo-tabella tr.riga').nth(1).waitFor();
      assert.equal(await totale(page, 'totIva'), '0,35 €');
      assert.equal(await totale(page, 'totale'), '3,80 €');
    });
  });

  test('half cents: rows, chapters and totals are the printed bill’s figures', async () => {
    await conProgramma(async ({ server, page }) => {
      const { c } = await conRighe(server, 'Mezzi centesimi', [
        { descrizione: 'Scavo', capitolo: 'Scavi', qty: 1.5, prezzoUnitario: 1.15 },
        { descrizione: 'Muro', capitolo: 'Murature', qty: 1.5, prezzoUnitario: 5.55 },
        { descrizione: 'Rasatura', capitolo: 'Intonaci', qty: 0.5, prezzoUnitario: 0.67 },
        { descrizione: 'Rinzaffo', capitolo: 'Intonaci', qty: 0.5, prezzoUnitario: 0.67 },
        { descrizione: 'Recinzione', capitolo: 'Sicurezza', qty: 1.5, prezzoUnitario: 1.15, sicurezza: true },
      ]);
      const cartella = await tempDir('pdf-computo');
      const out = join(cartella, 'computo.pdf');
      await ipc(server, 'export_computo_pdf', { computoId: c.id, outPath: out });
      const pdf = execFileSync('pdftotext', ['-layout', out, '-']).toString().replace(/\s+/g, ' ');
      await rm(cartella, { recursive: true, force: true });
      for (const atteso of [
        'Totale lavori (imponibile) 12,47',
        'di cui oneri della sicurezza 1,73',
        'IVA 22% 2,74',
        'TOTALE 15,21',
      ])
        assert.ok(pdf.includes(atteso), `${atteso} in ${pdf}`);

      await apri(page, server, 'Mezzi centesimi');
      await page.locator('.computo-tabella tr.riga').nth(4).waitFor();
      const importi = (await page.locator('.computo-tabella [data-campo=importo]').allTextContents()).map(piano);
      assert.deepEqual(importi, ['1,73 €', '8,33 €', '0,34 €', '0,34 €', '1,73 €']);
      for (const importo of ['1,73', '8,33', '0,34']) assert.match(pdf, new RegExp(` ${importo} `));
      const subtotali = await page
        .locator('tbody.capitolo')
        .evaluateAll((g) => g.map((x) => [x.dataset.capitolo, x.querySelector('.capitolo-subtotale')?.textContent ?? '']));
      assert.deepEqual(
        subtotali.map(([nome, s]) => [nome, piano(s)]),
        [
          ['Scavi', '1,73 €'],
          ['Murature', '8,33 €'],
          ['Intonaci', '0,68 €'],
          ['Sicurezza', '1,73 €'],
        ],
      );
      assert.equal(await totale(page, 'imponibile'), '12,47 €');
      assert.equal(await totale(page, 'sicurezza'), '1,73 €');
      const ivaSu = (await page.locator('[data-tot=iva-su] span').allTextContents()).map(piano);
      assert.deepEqual(ivaSu, ['IVA 22% su 12,47 €', '2,74 €']);
      assert.equal(await totale(page, 'totale'), '15,21 €');
      const stato = piano(await page.locator('[data-stato-computo]').textContent());
      assert.match(stato, /12,47 €.*2,74 €.*15,21 €/);
      const avviso = piano(await page.locator('.avviso', { hasText: testo('computo.sic.manca.tit') }).textContent());
      assert.match(avviso, /1,73 €/);
    });
  });

  test('a measured quantity and a computed labour share show as the papers print them', async () => {
    await conProgramma(async ({ server, page }) => {
      const { c } = await conRighe(server, 'Cifre', [{ descrizione: 'Intonaco', um: 'm2', prezzoUnitario: 10, incidenzaMdo: 59.63710284595693 }]);
      const [r] = await ipc(server, 'list_righe', { computoId: c.id });
      for (const linea of [
        { parti: 2, lung: 6.35, larg: 3.125 },
        { parti: 1, lung: 12.4, larg: 3.125 },
        { parti: 3, lung: 0.9, larg: 2.105, negativo: true },
      ])
        await ipc(server, 'create_misura', { rigaId: r.id, input: linea });
      await apri(page, server, 'Cifre');
      const riga = page.locator(`tr[data-riga="${r.id}"]`);
      await attendiChe(() => riga.locator('[data-campo=qty]').textContent(), (t) => t.trim() === '72,754', 'the measured quantity');
      await riga.getByTitle(testo('computo.riga.misureSezione')).click();
      const quota = page.locator(`tr[data-dettagli="${r.id}"] input[name=incidenza]`);
      assert.equal(await quota.inputValue(), '59,637');
      // Through the field and out again: the share kept is the computed one, not the shown one.
      await quota.focus();
      await quota.press('Tab');
      assert.equal(await quota.inputValue(), '59,637');
      assert.equal((await ipc(server, 'list_righe', { computoId: c.id }))[0].incidenzaMdo, 59.63710284595693);
    });
  });

  test('partials at three decimals add to the quantity, priced as printed; a fourth decimal typed is refused', async () => {
    await conProgramma(async ({ server, page, sql }) => {
      const { c } = await conRighe(server, 'Tre decimali', [
        { descrizione: 'Intonaco', um: 'mq', prezzoUnitario: 11.5 },
        { descrizione: 'Pavimento', um: 'mq', prezzoUnitario: 60.68 },
        { descrizione: 'Rasatura', um: 'mq', qty: 1, prezzoUnitario: 11.5 },
      ]);
      const [intonaco, pavimento, rasatura] = await ipc(server, 'list_righe', { computoId: c.id });
      for (const linea of [
        { parti: 1, lung: 4.35, larg: 2.7 },
        { parti: 1, lung: 2.15, larg: 2.7 },
        { parti: 1, lung: 0.8, larg: 2.1, negativo: true },
      ])
        await ipc(server, 'create_misura', { rigaId: intonaco.id, input: linea });
      await ipc(server, 'create_misura', { rigaId: pavimento.id, input: { lung: 5.4, larg: 4.15 } });
      // A quantity an older version stored with its binary residue.
      sql(`UPDATE righe_computo SET qty=15.869999999999997 WHERE id='${rasatura.id}'`);

      await apri(page, server, 'Tre decimali');
      const importo = (r) => page.locator(`tr[data-riga="${r.id}"] [data-campo=importo]`);
      await attendiChe(async () => piano(await importo(intonaco).textContent()), (t) => t === '182,51 €', 'the measured row');
      await attendiChe(async () => piano(await importo(rasatura).textContent()), (t) => t === '182,51 €', 'the older row');
      const intonacoRiga = page.locator(`tr[data-riga="${intonaco.id}"]`);
      assert.equal((await intonacoRiga.locator('[data-campo=qty]').textContent()).trim(), '15,87');
      await intonacoRiga.getByTitle(testo('computo.riga.misureSezione')).click();
      const parziali = page.locator(`tr[data-dettagli="${intonaco.id}"] .mis-parziale`);
      await parziali.nth(2).waitFor();
      assert.deepEqual((await parziali.allTextContents()).map(piano), ['11,745', '5,805', '-1,68']);

      // A line typed in: 3,25 × 2,95 = 9,5875 shows, and adds, as 9,588; 31,998 × 60,68 = 1.941,64.
      const pavimentoRiga = page.locator(`tr[data-riga="${pavimento.id}"]`);
      await pavimentoRiga.getByTitle(testo('computo.riga.misureSezione')).click();
      const dettagli = page.locator(`tr[data-dettagli="${pavimento.id}"]`);
      await dettagli.locator('tr.misura').first().waitFor();
      await dettagli.getByRole('button', { name: testo('mis.aggiungi') }).click();
      const nuova = dettagli.locator('tr.misura').nth(1);
      await nuova.waitFor();
      await scriviNumero(nuova.locator('input[name=mis-parti]'), '');
      await scriviNumero(nuova.locator('input[name=mis-lung]'), '3,25');
      await scriviNumero(nuova.locator('input[name=mis-larg]'), '2,95');
      await attendiChe(async () => piano(await nuova.locator('.mis-parziale').textContent()), (t) => t === '9,588', 'the partial');
      await attendiChe(async () => piano(await importo(pavimento).textContent()), (t) => t === '1.941,64 €', 'the amount');
      assert.equal((await pavimentoRiga.locator('[data-campo=qty]').textContent()).trim(), '31,998');
      assert.equal((await ipc(server, 'list_righe', { computoId: c.id }))[1].qty, 31.998);

      // A quantity typed by hand keeps three decimals: a fourth is refused, the field keeps its value.
      const qty = page.locator(`tr[data-riga="${rasatura.id}"] input[name=qty]`);
      await scriviNumero(qty, '15,8705');
      await toast(page, testo('com.numeroDecimali', '15,8705', '3'));
      assert.equal(await qty.inputValue(), '15,87');
      await scriviNumero(qty, '15,871');
      await attendiChe(async () => piano(await importo(rasatura).textContent()), (t) => t === '182,52 €', 'three decimals taken');
      assert.equal((await ipc(server, 'list_righe', { computoId: c.id }))[2].qty, 15.871);
    });
  });

  test('delete and undo with measurement lines; Ctrl+Z in a field does nothing', async () => {
    await conProgramma(async ({ server, page }) => {
      const { c } = await conRighe(server, 'Annulla', [
        { codice: 'A.1', descrizione: 'Muro', um: 'm³', prezzoUnitario: 100, iva: 10, incidenzaMdo: 30 },
        { descrizione: 'Altro', qty: 1, prezzoUnitario: 1 },
      ]);
      const [muro] = await ipc(server, 'list_righe', { computoId: c.id });
      await ipc(server, 'create_misura', { rigaId: muro.id, input: { descrizione: 'primo', parti: 2, lung: 3 } });
      await ipc(server, 'create_misura', { rigaId: muro.id, input: { descrizione: 'vano', lung: 1, negativo: true } });
      await apri(page, server, 'Annulla');
      const riga = page.locator(`tr[data-riga="${muro.id}"]`);
      await riga.waitFor();
      assert.equal(await riga.locator('[data-campo=qty]').getAttribute('title'), testo('computo.riga.qtyDerivata'));

      await riga.getByRole('button', { name: '✕' }).click();
      const dialogo = page.getByRole('dialog');
      await dialogo.getByText(testo('computo.elimina.tit', 'Muro')).waitFor();
      await dialogo.getByText(testo('computo.elimina.testo', testo('computo.elimina.misure.molti', 2))).waitFor();
      await dialogo.getByRole('button', { name: testo('computo.elimina.ok') }).click();
      await toast(page, testo('computo.elimina.fatto'));
      await riga.waitFor({ state: 'detached' });

      // Inside the description field Ctrl+Z is the field's own.
      const campo = page.locator('textarea[name=descrizione]').first();
      await campo.focus();
      await page.keyboard.press('Control+z');
      await page.waitForTimeout(300);
      assert.equal((await ipc(server, 'list_righe', { computoId: c.id })).length, 1);

      await campo.evaluate((el) => el.blur());
      await page.keyboard.press('Control+z');
      await toast(page, testo('computo.ripristina.fatto'));
      const righe = await ipc(server, 'list_righe', { computoId: c.id });
      assert.equal(righe.length, 2);
      const tornata = righe[1];
      assert.deepEqual(
        [tornata.codice, tornata.descrizione, tornata.um, tornata.prezzoUnitario, tornata.iva, tornata.incidenzaMdo, tornata.qty],
        ['A.1', 'Muro', 'm³', 100, 10, 30, 5],
      );
      const misure = await ipc(server, 'list_misure', { rigaId: tornata.id });
      assert.deepEqual(
        misure.map((m) => [m.descrizione, m.parti, m.lung, m.negativo]),
        [
          ['primo', 2, 3, false],
          ['vano', null, 1, true],
        ],
      );
      assert.equal(await page.getByRole('button', { name: testo('computo.undo') }).count(), 0);
    });
  });

  test('chapters, manual rows in the active chapter and the measurement lines of a row', async () => {
    await conProgramma(async ({ server, page }) => {
      const { c } = await conRighe(server, 'Sezioni', [
        { descrizione: 'Senza 1', qty: 1, prezzoUnitario: 10 },
        { descrizione: 'In A', capitolo: 'A', qty: 1, prezzoUnitario: 5 },
        { descrizione: 'Senza 2', qty: 2, prezzoUnitario: 10 },
      ]);
      await apri(page, server, 'Sezioni');
      const gruppi = page.locator('tbody.capitolo');
      await gruppi.nth(1).waitFor();
      assert.deepEqual(await gruppi.evaluateAll((g) => g.map((x) => x.dataset.capitolo)), ['', 'A']);
      assert.equal(piano(await gruppi.nth(0).locator('.capitolo-subtotale').textContent()), '30,00 €');

      // The no-chapter group renamed "Scavi" gathers every row without chapter.
      await gruppi.nth(0).locator('.capitolo-nome').dblclick();
      const nome = page.locator('input[name=rinomina-capitolo]');
      await nome.fill('Scavi');
      await nome.press('Enter');
      await toast(page, testo('computo.sezione.rinominata', 'Scavi'));
      const capitoli = async () => (await ipc(server, 'list_righe', { computoId: c.id })).map((r) => r.capitolo);
      // Each renamed row joins the block of the rows already renamed: the chapter stays one block.
      assert.deepEqual(await capitoli(), ['Scavi', 'Scavi', 'A']);

      // A new chapter from the dialog is active and empty; a manual row lands in it.
      await page.getByRole('button', { name: testo('computo.tb.capitolo') }).first().click();
      const dialogo = page.getByRole('dialog');
      await dialogo.locator('input[name=capitolo-nome]').fill('  Murature ');
      await dialogo.getByRole('button', { name: testo('computo.cap.crea') }).click();
      await page.getByText(testo('computo.sezioneAttiva', 'Murature')).waitFor();
      await page.locator('tbody.capitolo[data-capitolo=Murature]').getByText(testo('computo.sezione.vuota')).waitFor();
      await page.getByRole('button', { name: testo('computo.panel.voceMano') }).click();
      await page.locator('tbody.capitolo[data-capitolo=Murature] tr.riga').waitFor();
      const ultima = (await ipc(server, 'list_righe', { computoId: c.id })).at(-1);
      assert.deepEqual([ultima.capitolo, ultima.iva, ultima.descrizione], ['Murature', 22, '']);

      // The measurement lines of the new row: the quantity follows every reply.
      const riga = page.locator(`tr[data-riga="${ultima.id}"]`);
      await riga.locator('input[name=qty]').waitFor();
      await riga.getByTitle(testo('computo.riga.misureSezione')).click();
      const dettagli = page.locator(`tr[data-dettagli="${ultima.id}"]`);
      await dettagli.getByText(testo('mis.vuoto')).waitFor();
      await dettagli.getByRole('button', { name: testo('mis.aggiungi') }).click();
      const linea = dettagli.locator('tr.misura');
      await linea.waitFor();
      assert.equal(await riga.locator('input[name=qty]').count(), 0);
      await linea.locator('input[name=mis-lung]').fill('2,5');
      await linea.locator('input[name=mis-lung]').press('Enter');
      await page.waitForFunction(
        (id) => document.querySelector(`tr[data-riga="${id}"] [data-campo=qty]`)?.textContent?.trim() === '2,5',
        ultima.id,
      );
      await linea.locator('input[name=mis-negativo]').check();
      await page.waitForFunction(
        (id) => document.querySelector(`tr[data-riga="${id}"] [data-campo=qty]`)?.textContent?.trim() === '-2,5',
        ultima.id,
      );
      assert.match(await linea.getAttribute('class'), /negativa/);
      if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'sezioni.png'), fullPage: true });
      await linea.getByRole('button', { name: '✕' }).click();
      await riga.locator('input[name=qty]').waitFor();
      assert.equal((await ipc(server, 'list_righe', { computoId: c.id })).at(-1).misureCount, 0);
    });
  });

  test('a row put into a chapter joins its block; number fields keep what they cannot read', async () => {
    await conProgramma(async ({ server, page }) => {
      const { c } = await conRighe(server, 'Blocchi', [
        { codice: 'D1', capitolo: 'Demolizioni', qty: 1, prezzoUnitario: 10 },
        { codice: 'D2', capitolo: 'Demolizioni', qty: 1, prezzoUnitario: 10 },
        { codice: 'M1', capitolo: 'Murature', qty: 1, prezzoUnitario: 10 },
        { codice: 'T1', capitolo: 'Tinteggiature', qty: 1, prezzoUnitario: 10 },
      ]);
      const righe = async () => ipc(server, 'list_righe', { computoId: c.id });
      const d1 = (await righe())[0];
      await ipc(server, 'create_misura', { rigaId: d1.id, input: { lung: 4.2 } });
      await apri(page, server, 'Blocchi');
      const gruppi = page.locator('tbody.capitolo');
      await gruppi.nth(2).waitFor();
      // The safety symbol is drawn, not left to a font that lacks it.
      const scudo = await page.locator('tr.riga svg[data-simbolo=scudo]').first().boundingBox();
      assert.ok(scudo && scudo.width > 4 && scudo.height > 4, JSON.stringify(scudo));

      // D2 typed into Tinteggiature: the headers keep their order, D2 last of its new chapter.
      const d2 = (await righe())[1];
      await page.locator(`tr[data-riga="${d2.id}"]`).getByTitle(testo('computo.riga.misureSezione')).click();
      const sezione = page.locator(`tr[data-dettagli="${d2.id}"] input[name=capitolo]`);
      await sezione.fill('Tinteggiature');
      await sezione.press('Tab');
      await page.waitForFunction(
        (id) => [...document.querySelectorAll('tbody.capitolo[data-capitolo=Tinteggiature] tr.riga')].at(-1)?.dataset.riga === id,
        d2.id,
      );
      assert.deepEqual(await gruppi.evaluateAll((g) => g.map((x) => x.dataset.capitolo)), ['Demolizioni', 'Murature', 'Tinteggiature']);
      assert.deepEqual((await righe()).map((r) => r.codice), ['D1', 'M1', 'T1', 'D2']);

      // A formula in a measurement field is no number: the field and the line keep 4,20.
      await page.locator(`tr[data-riga="${d1.id}"]`).getByTitle(testo('computo.riga.misureSezione')).click();
      const lung = page.locator(`tr[data-dettagli="${d1.id}"] tr.misura input[name=mis-lung]`);
      await lung.fill('2*3.5');
      await lung.press('Tab');
      await toast(page, '2*3.5');
      assert.equal(await lung.inputValue(), '4,20');
      assert.equal((await ipc(server, 'list_misure', { rigaId: d1.id }))[0].lung, 4.2);

      // "abc" as a unit price leaves 10.
      const prezzo = page.locator(`tr[data-riga="${d1.id}"] input[name=prezzo]`);
      await prezzo.fill('abc');
      await prezzo.press('Tab');
      await toast(page, 'abc');
      assert.equal(await prezzo.inputValue(), '10,00');
      assert.equal((await righe())[0].prezzoUnitario, 10);
    });
  });

  test('a long bill: totals and print of every row; rows far down reached by scrolling, edited, tabbed into', async () => {
    await conProgramma(async ({ server, page }) => {
      const righe = Array.from({ length: 150 }, (_, i) => ({
        codice: `R.${i}`,
        descrizione: `Voce ${i}`,
        qty: 1,
        prezzoUnitario: i + 1,
        capitolo: i < 100 ? 'Scavi' : 'Murature',
      }));
      const { c } = await conRighe(server, 'Lungo', righe);
      const elenco = await ipc(server, 'list_righe', { computoId: c.id });
      const id = (i) => elenco.find((r) => r.codice === `R.${i}`).id;
      await apri(page, server, 'Lungo');
      const riga = (i) => page.locator(`tr[data-riga="${id(i)}"]`);
      await riga(0).waitFor();
      assert.equal(await totale(page, 'imponibile'), '11.325,00 €');
      await page.waitForFunction(() => document.querySelectorAll('#print-area tbody tr').length === 150);

      // A field left by scrolling far away is saved like a field left by a click.
      await riga(0).locator('textarea[name=descrizione]').click();
      await page.keyboard.press('End');
      await page.keyboard.type(' bis');
      await page.locator('.computo-tabella').hover();
      await page.mouse.wheel(0, 20_000);
      await riga(149).waitFor();
      const salvata = async () => (await ipc(server, 'list_righe', { computoId: c.id })).find((r) => r.codice === 'R.0');
      await attendiChe(salvata, (r) => r.descrizione === 'Voce 0 bis', 'the description of the first row saved');

      // The last row, reached by scrolling: edited, saved, counted in the totals.
      const prezzo = riga(149).locator('input[name=prezzo]');
      await prezzo.click();
      await prezzo.fill('2');
      await prezzo.press('Enter');
      await mostra(page, '.computo-totali [data-tot=imponibile] .numero', '11.177,00 €');
      // The total follows the screen; the row's save may still be on its way.
      const ultima = await attendiChe(
        async () => (await ipc(server, 'list_righe', { computoId: c.id })).find((r) => r.codice === 'R.149'),
        (r) => r.prezzoUnitario === 2,
        'the price stored',
      );
      assert.equal(ultima.prezzoUnitario, 2);

      // Scrolled up to the header of "Murature", the row just above it is dragged onto it.
      const testa = page.locator('tbody[data-capitolo=Murature] tr.capitolo-testa');
      for (let n = 0; n < 40 && (await testa.count()) === 0; n++) await page.mouse.wheel(0, -600);
      await riga(99).locator('.maniglia').dragTo(testa);
      await toast(page, testo('computo.voce.spostata', 'Murature'));
      assert.equal((await ipc(server, 'list_righe', { computoId: c.id })).find((r) => r.codice === 'R.99').capitolo, 'Murature');

      // Back at the top, Tab from the last row drawn goes on into the next row of the bill.
      await page.mouse.wheel(0, -40_000);
      await riga(0).waitFor();
      const codici = page.locator('tbody[data-capitolo=Scavi] tr.riga input[name=codice]');
      // The drawn part settles over a few frames after so long a scroll: the last row drawn is
      // read once it stays the same.
      let visto = '';
      const ultimo = await attendiChe(
        async () => {
          const prima = visto;
          visto = await codici.last().inputValue();
          return visto === prima ? visto : '';
        },
        (v) => v !== '',
        'the rows drawn at the top never settled',
      );
      const k = Number(ultimo.slice(2));
      assert.ok(k < 99, `rows down to R.${k} drawn at the top of a 150-row bill`);
      await riga(k).locator('input[name=codice]').click();
      // The click scrolls that row into view, and the rows below it are drawn in the next frame:
      // long before a user's Tab, not always before an automated one on a busy machine.
      await riga(k + 1).waitFor();
      await attendiChe(
        () => page.evaluate(() => document.activeElement?.value ?? ''),
        (v) => v === ultimo,
        'the clicked code field does not hold the focus',
      );
      let codice = '';
      for (let n = 0; n < 20 && codice === ''; n++) {
        await page.keyboard.press('Tab');
        codice = await page.evaluate(() => (document.activeElement?.name === 'codice' ? document.activeElement.value : ''));
      }
      assert.equal(codice, `R.${k + 1}`);
    });
  });

  test('a number field: raw and selected on focus, typing at once replaces it, a text that is no number is refused', async () => {
    await conProgramma(async ({ server, page }) => {
      const { c } = await conRighe(server, 'Numeri', [{ codice: 'N.1', descrizione: 'Voce', qty: 1, prezzoUnitario: 1234.5 }]);
      await apri(page, server, 'Numeri');
      const prezzo = page.locator('tr.riga input[name=prezzo]');
      await prezzo.waitFor();
      assert.equal(await prezzo.inputValue(), '1.234,50');
      const salvato = async () => (await ipc(server, 'list_righe', { computoId: c.id }))[0].prezzoUnitario;

      // A click shows the raw number, all of it selected once the click is over.
      await prezzo.click();
      await attendiChe(
        () => prezzo.evaluate((e) => [e.value, e.selectionStart, e.selectionEnd].join('|')),
        (v) => v === '1234,5|0|6',
        'the clicked field does not show its raw number selected',
      );

      // Typing that follows the focus without a pause replaces the number, character by character.
      await prezzo.press('Tab');
      for (const [scritto, atteso] of [
        ['87', 87],
        ['2,5', 2.5],
      ]) {
        await prezzo.focus();
        await page.keyboard.type(scritto);
        await page.keyboard.press('Tab');
        await attendiChe(salvato, (v) => v === atteso, `"${scritto}" typed at once was not saved as ${atteso}`);
      }
      await prezzo.focus();
      await prezzo.fill('12');
      await prezzo.press('Tab');
      await attendiChe(salvato, (v) => v === 12, 'a filled number was not saved');

      // A text that is no number: refused with a message, the value kept.
      await prezzo.focus();
      await prezzo.fill('12a');
      await prezzo.press('Tab');
      await toast(page, testo('com.numeroNonValido', '12a'));
      assert.equal(await prezzo.inputValue(), '12,00');
      assert.equal(await salvato(), 12);
    });
  });

  test('saves of one row reach the program in the order they were made, a slow one included', async () => {
    await conProgramma(async ({ server, page }) => {
      const { c } = await conRighe(server, 'Ordine', [{ codice: 'O.1', descrizione: 'Voce', qty: 1, prezzoUnitario: 10 }]);
      await apri(page, server, 'Ordine');
      const riga = page.locator('tr.riga').first();
      await riga.waitFor();
      const arrivati = await trattieniIlPrimo(page, 'update_riga');
      await scriviNumero(riga.locator('input[name=qty]'), '3');
      await scriviNumero(riga.locator('input[name=prezzo]'), '7');
      await attendiChe(() => arrivati.length, (n) => n === 2, 'the two saves did not both reach the program');
      assert.deepEqual(
        arrivati.map((a) => [a.input.qty, a.input.prezzoUnitario]),
        [
          [3, 10],
          [3, 7],
        ],
      );
      const salvata = async () => (await ipc(server, 'list_righe', { computoId: c.id }))[0];
      await attendiChe(salvata, (r) => r.qty === 3 && r.prezzoUnitario === 7, 'the row kept an older copy');
      await mostra(page, '.computo-totali [data-tot=imponibile] .numero', '21,00 €');
    });
  });

  test('a rate applied to every row keeps what is typed in a row while the rows before it are saved', async () => {
    await conProgramma(async ({ server, page }) => {
      const { c } = await conRighe(server, 'Lotto', [
        { codice: 'L.1', descrizione: 'Prima', qty: 1, prezzoUnitario: 10, iva: 22 },
        { codice: 'L.2', descrizione: 'Seconda', qty: 1, prezzoUnitario: 20, iva: 22 },
      ]);
      const righe = async () => ipc(server, 'list_righe', { computoId: c.id });
      const seconda = (await righe())[1];
      await apri(page, server, 'Lotto');
      await page.locator('tr.riga').nth(1).waitFor();
      // The first row's save is held: the rate reaches the second row only after it.
      const arrivati = await trattieniIlPrimo(page, 'update_riga', 1500);
      await page.locator('.computo-totali select').selectOption('10');
      await page.getByRole('button', { name: testo('computo.tot.applica') }).click();
      const descrizione = page.locator(`tr[data-riga="${seconda.id}"] textarea[name=descrizione]`);
      await descrizione.fill('Seconda, in cemento armato');
      await descrizione.press('Tab');
      await attendiChe(() => arrivati.length, (n) => n === 3, 'the three saves did not all reach the program');
      await attendiChe(
        righe,
        (l) => l.every((r) => r.iva === 10) && l[1].descrizione === 'Seconda, in cemento armato',
        'the rate was saved with the text the row had before it was typed',
      );
      await attendiChe(() => descrizione.inputValue(), (v) => v === 'Seconda, in cemento armato', 'the row shows the older text');
    });
  });

  test('rows read again after a move keep a row whose save is on its way as typed', async () => {
    await conProgramma(async ({ server, page }) => {
      const { c } = await conRighe(server, 'Sposta', [
        { codice: 'S.1', descrizione: 'Prima', qty: 1, prezzoUnitario: 10 },
        { codice: 'S.2', descrizione: 'Seconda', qty: 1, prezzoUnitario: 20 },
      ]);
      const [prima, seconda] = await ipc(server, 'list_righe', { computoId: c.id });
      await apri(page, server, 'Sposta');
      const trPrima = page.locator(`tr[data-riga="${prima.id}"]`);
      await trPrima.waitFor();
      await trattieniIlPrimo(page, 'update_riga', 1500);
      await trPrima.locator('textarea[name=descrizione]').fill('Prima, rivista');
      // The user's click on the other row's arrow leaves the field, whose save goes out too.
      await page.locator(`tr[data-riga="${seconda.id}"]`).getByTitle(testo('computo.riga.su')).click();
      await page.waitForFunction((id) => document.querySelector('tr.riga')?.dataset.riga === id, seconda.id);
      // A change of the row made as soon as the rows are read again, the text's save still on its
      // way, sends the row as the screen shows it.
      await scriviNumero(trPrima.locator('input[name=qty]'), '4');
      await attendiChe(
        () => ipc(server, 'list_righe', { computoId: c.id }),
        ([a, b]) => a.id === seconda.id && b.id === prima.id && b.descrizione === 'Prima, rivista' && b.qty === 4,
        'the row lost the text typed before the move',
      );
      await attendiChe(() => trPrima.locator('textarea[name=descrizione]').inputValue(), (v) => v === 'Prima, rivista', 'the row shows the older text');
    });
  });

  test('a measurement line added while a line’s save is on its way leaves that line as typed', async () => {
    await conProgramma(async ({ server, page }) => {
      const { c } = await conRighe(server, 'Misure', [{ codice: 'M.1', descrizione: 'Muro', prezzoUnitario: 100 }]);
      const [riga] = await ipc(server, 'list_righe', { computoId: c.id });
      await ipc(server, 'create_misura', { rigaId: riga.id, input: { parti: 1, lung: 4.2, larg: 1 } });
      await apri(page, server, 'Misure');
      await page.locator(`tr[data-riga="${riga.id}"]`).getByTitle(testo('computo.riga.misureSezione')).click();
      const dettagli = page.locator(`tr[data-dettagli="${riga.id}"]`);
      const prima = dettagli.locator('tr.misura').first();
      await prima.waitFor();
      await trattieniIlPrimo(page, 'update_misura', 1500);
      await prima.locator('input[name=mis-lung]').fill('5');
      // The user's click on the button leaves the field, whose save goes out too.
      await dettagli.getByRole('button', { name: testo('mis.aggiungi') }).click();
      await dettagli.locator('tr.misura').nth(1).waitFor();
      await attendiChe(() => prima.locator('input[name=mis-lung]').inputValue(), (v) => v === '5,00', 'the line shows the length stored before');
      // A later change of the line sends it as shown.
      await scriviNumero(prima.locator('input[name=mis-larg]'), '2');
      const linee = async () => ipc(server, 'list_misure', { rigaId: riga.id });
      await attendiChe(linee, (l) => l.length === 2 && l[0].lung === 5 && l[0].larg === 2, 'the line lost the length typed');
      await attendiChe(async () => (await ipc(server, 'list_righe', { computoId: c.id }))[0].qty, (q) => q === 11, 'the row quantity');
      await attendiChe(() => page.locator(`tr[data-riga="${riga.id}"] [data-campo=qty]`).textContent(), (t) => /^11(,0+)?$/.test(piano(t)), 'the row shows its quantity');
    });
  });

  test('a category chosen while the row’s save is answered late is not put back by that answer', async () => {
    await conProgramma(async ({ server, page, sql }) => {
      const { p, c } = await conRighe(server, 'Categorie', [{ codice: 'C.1', descrizione: 'Scavo', qty: 1, prezzoUnitario: 10 }]);
      sql(`UPDATE projects SET avvio_procedura='2025-03-01' WHERE id='${p.id}'`);
      const [riga] = await ipc(server, 'list_righe', { computoId: c.id });
      await apri(page, server, 'Categorie');
      const tr = page.locator(`tr[data-riga="${riga.id}"]`);
      const tol = tr.locator('select[name=tol]');
      await tol.waitFor();
      const risposte = await trattieniLaPrimaRisposta(page, 'update_riga', 1500);
      await tr.locator('textarea[name=descrizione]').fill('Scavo di sbancamento');
      // The user's click on the chooser takes the keyboard from the field, whose save goes out.
      await tol.focus();
      await tol.selectOption('4');
      const salvata = async () => (await ipc(server, 'list_righe', { computoId: c.id }))[0];
      await attendiChe(salvata, (r) => r.tol === 4 && r.descrizione === 'Scavo di sbancamento', 'the category and the text stored');
      await attendiChe(() => risposte.length, (n) => n === 1, 'the answer to the text never came');
      await attendiChe(() => tol.inputValue(), (v) => v === '4', 'the late answer put the category back on screen');
    });
  });

  test('two quick renames of the bill, the first held on its way, store the second', async () => {
    await conProgramma(async ({ server, page }) => {
      const { p, c } = await conRighe(server, 'Titoli', [{ codice: 'T.1', descrizione: 'Voce', qty: 1, prezzoUnitario: 10 }]);
      await apri(page, server, 'Titoli');
      const campo = page.locator('input[name=titolo-computo]');
      await page.locator('tr.riga').first().waitFor();
      const arrivati = await trattieniIlPrimo(page, 'update_computo', 2500);
      await campo.fill('Titolo A');
      await campo.press('Enter');
      await campo.fill('Titolo B');
      await campo.press('Enter');
      await attendiChe(() => arrivati.length, (n) => n === 2, 'the two renames did not both reach the program');
      assert.deepEqual(arrivati.map((a) => a.input.titolo), ['Titolo A', 'Titolo B']);
      const titolo = async () => (await ipc(server, 'list_computi', { projectId: p.id })).find((x) => x.id === c.id).titolo;
      await attendiChe(titolo, (t) => t === 'Titolo B', 'the bill kept the first title');
      assert.equal(await campo.inputValue(), 'Titolo B');
    });
  });

  test('the quadro economico: incidences, sums and one VAT sum per rate', async () => {
    await conProgramma(async ({ server, page }) => {
      await ipc(server, 'create_project', { input: { name: 'Zero' } });
      await apri(page, server, 'Zero', 'qe');
      await page.getByText(testo('qe.vuoto.lavori')).waitFor();
      assert.match(piano(await page.locator('[data-qe=a2]').textContent()), /0% dei lavori/);
      await page.getByRole('button', { name: testo('qe.btn.iva') }).click();
      await page.locator('.toast-error', { hasText: testo('qe.iva.nessuna') }).waitFor();

      const { p } = await conRighe(server, 'Lavori', [
        { descrizione: 'Opere', qty: 1, prezzoUnitario: 900, iva: 10 },
        { descrizione: 'Sicurezza', qty: 1, prezzoUnitario: 30, sicurezza: true },
        { descrizione: 'Altro', qty: 1, prezzoUnitario: 70 },
      ]);
      await apri(page, server, 'Lavori', 'qe');
      await mostra(page, '[data-qe=a1]', '1.000,00 €');
      assert.match(piano(await page.locator('[data-qe=a2]').textContent()), /3% dei lavori/);
      assert.equal(await page.getByText(testo('qe.vuoto.lavori')).count(), 0);

      await page.getByRole('button', { name: testo('qe.btn.somma') }).click();
      const somme = page.locator('tr.qe-somma');
      await somme.first().waitFor();
      assert.equal(await somme.first().locator('input[name=qe-descrizione]').inputValue(), testo('qe.somma.nuova'));
      await somme.first().locator('input[name=qe-importo]').fill('200');
      await somme.first().locator('input[name=qe-importo]').press('Enter');
      await mostra(page, '[data-qe=totaleSomme]', '200,00 €');

      await page.getByRole('button', { name: testo('qe.btn.iva') }).click();
      await toast(page, testo('qe.iva.aggiunte.molti', 2));
      await somme.nth(2).waitFor();
      const descrizioni = await somme.locator('input[name=qe-descrizione]').evaluateAll((l) => l.map((i) => i.value));
      // One sum per rate, in the order the program lists the rates.
      assert.deepEqual(descrizioni, [testo('qe.somma.nuova'), 'IVA 10% sui lavori', 'IVA 22% sui lavori']);
      assert.equal(await somme.nth(1).locator('input[name=qe-importo]').count(), 0);
      assert.equal(piano(await somme.nth(1).locator('[data-campo=importo]').textContent()), '90,00 €');
      assert.equal(piano(await somme.nth(2).locator('[data-campo=importo]').textContent()), '22,00 €');
      await mostra(page, '[data-qe=totale]', '1.312,00 €');
      if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'qe.png'), fullPage: true });

      // A description left for the amount, its save held on its way, is not sent back old with
      // the amount committed after it.
      await trattieniIlPrimo(page, 'update_qe_somma', 1500);
      const descrizione = somme.first().locator('input[name=qe-descrizione]');
      const importo = somme.first().locator('input[name=qe-importo]');
      await descrizione.fill('Imprevisti e arrotondamenti');
      await importo.click();
      await importo.fill('250');
      await importo.press('Enter');
      const prima = async () => (await ipc(server, 'quadro_economico', { projectId: p.id })).somme[0];
      await attendiChe(prima, (s) => s.descrizione === 'Imprevisti e arrotondamenti' && s.importo === 250, 'the amount was sent with the old description');
      await mostra(page, '[data-qe=totaleSomme]', '362,00 €');
      assert.equal(await descrizione.inputValue(), 'Imprevisti e arrotondamenti');

      await somme.first().getByRole('button', { name: '✕' }).click();
      await page.getByRole('dialog').getByRole('button', { name: testo('qe.somma.togli.ok') }).click();
      await page.waitForFunction(() => document.querySelectorAll('tr.qe-somma').length === 2);
    });
  });
});
