// The analysis views in Chromium against the real program: the library with its live price, the
// scope and search panel, a price list's analyses imported, copied and removed, the Word export
// read back, and an analysis inserted as a bill row from the bill editor.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, testo, trattieniIlPrimo, trattieniLaPrimaRisposta } from './pagina.mjs';

// Amounts as the page writes them, with ordinary spaces for the locale's no-break ones.
const piano = (s) => (s ?? '').replace(/[\u00a0\u202f]/g, ' ').trim();

async function nuovaAnalisi(server, nome, componenti = [], pct = {}) {
  const a = await ipc(server, 'create_analisi', {
    input: { nome, speseGeneraliPct: pct.sg ?? 15, utilePct: pct.utile ?? 10 },
  });
  for (const c of componenti) await ipc(server, 'create_componente', { analisiId: a.id, input: c });
  return a;
}

describe('analysis views', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  const conProgramma = (corpo) => conProva(browser, { nome: 'analisi', viewport: { width: 1400, height: 900 } }, corpo);

  const toast = (page, text, kind = '') =>
    page.locator(`.toast${kind ? `.toast-${kind}` : ''}`, { hasText: text }).first().waitFor();

  async function apriVista(page, server, vista) {
    if (page.url().startsWith(server.origin)) await page.reload();
    else await page.goto(server.url);
    await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
    await page.locator(`.navbar [data-vista=${vista}]`).click();
  }

  const voci = (page) => page.locator('.ana-voce');
  const nomi = (page) => page.locator('.ana-voce .ana-voce-nome').allTextContents();
  const totale = async (page, chiave) => piano(await page.locator(`.ana-totali [data-tot=${chiave}] dd`).textContent());

  test('own library: new analysis, live price of the example, head saved, rename, delete', async () => {
    await conProgramma(async ({ server, page }) => {
      await apriVista(page, server, 'analisi');
      await page.getByText(testo('ana.vuoto')).waitFor();
      await page.getByText(testo('ana.editor.vuoto')).waitFor();

      await page.getByRole('button', { name: testo('ana.nuova') }).click();
      const nome = page.locator('input[name=nome-analisi]');
      await nome.waitFor();
      assert.equal(await nome.inputValue(), testo('ana.nuova.nome'));
      assert.match(await voci(page).first().getAttribute('class'), /scelta/);
      const [creata] = await ipc(server, 'list_analisi');
      assert.deepEqual([creata.nome, creata.speseGeneraliPct, creata.utilePct], [testo('ana.nuova.nome'), 15, 10]);
      await page.getByText(testo('ana.comp.vuoto')).waitFor();

      // Two components typed in: 2 × 10 of labour and 1 × 30 of material.
      const righe = page.locator('.ana-componenti tbody tr[data-componente]');
      for (const [tipo, descrizione, q, p] of [
        ['manodopera', 'Operaio comune', '2', '10'],
        [null, 'Cemento', '1', '30'],
      ]) {
        const n = await righe.count();
        await page.getByRole('button', { name: testo('ana.componente.nuovo') }).click();
        const riga = righe.nth(n);
        await riga.waitFor();
        assert.equal(await riga.locator('select[name=tipo]').inputValue(), 'materiale');
        if (tipo) await riga.locator('select[name=tipo]').selectOption(tipo);
        await riga.locator('input[name=descrizione]').fill(descrizione);
        await riga.locator('input[name=quantita]').fill(q);
        await riga.locator('input[name=prezzo]').fill(p);
        await riga.locator('input[name=prezzo]').press('Enter');
      }
      assert.equal(await totale(page, 'diretto'), '50,00 €');
      assert.equal(await totale(page, 'sg'), '7,50 €');
      assert.equal(await totale(page, 'utile'), '5,75 €');
      assert.equal(await totale(page, 'prezzo'), '63,25 €');
      assert.equal(await totale(page, 'mdo'), '40%');
      assert.equal(piano(await righe.nth(0).locator('[data-col=importo]').textContent()), '20,00 €');

      // The preview follows a percentage as it is typed; the commit saves it.
      const utile = page.locator('input[name=utile-analisi]');
      // As a user does: focus (the field turns to its raw number), select all, type.
      await utile.focus();
      await page.waitForFunction(() => document.querySelector('input[name=utile-analisi]')?.value === '10');
      await page.keyboard.press('Control+A');
      await page.keyboard.type('20');
      assert.equal(await totale(page, 'prezzo'), '69,00 €');
      await utile.press('Enter');
      const salvata = async () => (await ipc(server, 'list_analisi')).find((a) => a.id === creata.id);
      await attendiChe(salvata, (a) => a.utilePct === 20, 'the profit saved');
      const componenti = await ipc(server, 'list_componenti', { analisiId: creata.id });
      assert.deepEqual(
        componenti.map((c) => [c.tipo, c.descrizione, c.quantita, c.prezzoUnitario]),
        [
          ['manodopera', 'Operaio comune', 2, 10],
          ['materiale', 'Cemento', 1, 30],
        ],
      );

      // An emptied name saves the "no name" text; an emptied unit saves null.
      await page.locator('input[name=um-analisi]').fill('m²');
      await nome.fill('   ');
      await nome.press('Enter');
      await page.waitForFunction((n) => document.querySelector('input[name=nome-analisi]')?.value === n, testo('ana.senzaNome'));
      assert.deepEqual([(await salvata()).nome, (await salvata()).um], [testo('ana.senzaNome'), 'm²']);
      assert.deepEqual(await nomi(page), [testo('ana.senzaNome')]);
      await page.locator('input[name=um-analisi]').fill('');
      await page.locator('input[name=um-analisi]').blur();
      await attendiChe(salvata, (a) => a.um === null, 'the unit emptied');

      // "✕" on a component deletes it at once.
      await righe.nth(1).getByRole('button', { name: testo('com.elimina') }).click();
      await page.waitForFunction(() => document.querySelectorAll('.ana-componenti tr[data-componente]').length === 1);
      assert.equal((await ipc(server, 'list_componenti', { analisiId: creata.id })).length, 1);

      // Rename in the list: Escape keeps the old name, Enter saves the new one.
      await page.getByRole('button', { name: testo('ana.nuova') }).click();
      await page.waitForFunction(() => document.querySelectorAll('.ana-voce').length === 2);
      await voci(page).nth(1).locator('.ana-voce-nome').dblclick();
      const campo = page.locator('input[name=rinomina]');
      await campo.fill('Da non tenere');
      await campo.press('Escape');
      await campo.waitFor({ state: 'detached' });
      assert.deepEqual(await nomi(page), [testo('ana.nuova.nome'), testo('ana.senzaNome')]);
      await voci(page).nth(1).locator('.ana-voce-nome').dblclick();
      await campo.fill('Massetto');
      await campo.press('Enter');
      await voci(page).nth(1).getByText('Massetto').waitFor();
      // The list shows the new name at once; its save may still be on its way.
      await attendiChe(async () => (await salvata()).nome, (n) => n === 'Massetto', 'the new name was not stored');
      // The double click chose the entry: its editor takes the new name, and a later save keeps it.
      await page.waitForFunction(() => document.querySelector('input[name=nome-analisi]')?.value === 'Massetto');
      await page.locator('input[name=um-analisi]').fill('m³');
      await page.locator('input[name=um-analisi]').press('Tab');
      await attendiChe(salvata, (a) => a.um === 'm³', 'the unit saved');
      assert.deepEqual([(await salvata()).nome, (await salvata()).um], ['Massetto', 'm³']);

      // Deleting the selected analysis asks, then selects the first remaining one.
      await voci(page).nth(0).click();
      await page.waitForFunction((n) => document.querySelector('input[name=nome-analisi]')?.value === n, testo('ana.nuova.nome'));
      await voci(page).nth(0).getByRole('button', { name: testo('ana.elimina.ok') }).click();
      const dialogo = page.getByRole('dialog');
      await dialogo.getByText(testo('ana.elimina.tit', testo('ana.nuova.nome'))).waitFor();
      await dialogo.getByRole('button', { name: testo('ana.elimina.ok') }).click();
      await page.waitForFunction(() => document.querySelectorAll('.ana-voce').length === 1);
      assert.match(await voci(page).nth(0).getAttribute('class'), /scelta/);
      assert.equal(await nome.inputValue(), 'Massetto');
      assert.deepEqual((await ipc(server, 'list_analisi')).map((a) => a.nome), ['Massetto']);
    });
  });

  test('a component or an analysis made while its list is on its way stays listed beside the stored one', async () => {
    await conProgramma(async ({ server, page }) => {
      await nuovaAnalisi(server, 'Intonaco', [{ tipo: 'materiale', descrizione: 'Malta', quantita: 1, prezzoUnitario: 10 }]);
      await trattieniLaPrimaRisposta(page, 'list_componenti', 1500);
      await apriVista(page, server, 'analisi');
      await page.getByRole('button', { name: testo('ana.componente.nuovo') }).click();
      const descrizioni = page.locator('.ana-componenti tbody tr[data-componente] input[name=descrizione]');
      await attendiChe(
        () => descrizioni.evaluateAll((d) => d.map((x) => x.value).join('|')),
        (v) => v === 'Malta|',
        'the component added left the table',
      );
      // The hold goes, once the replies it is handing over have gone: a reply still in its hands
      // when the page moves on or closes is lost with an error.
      await page.unrouteAll({ behavior: 'wait' });

      await trattieniLaPrimaRisposta(page, 'search_analisi', 1500);
      await apriVista(page, server, 'analisi');
      await page.getByRole('button', { name: testo('ana.nuova') }).click();
      await attendiChe(() => nomi(page), (n) => n.join('|') === `${testo('ana.nuova.nome')}|Intonaco`, 'the analysis made left the list');
      await page.unrouteAll({ behavior: 'wait' });
    });
  });

  test('two quick renames in the list, the first held on its way, store the second', async () => {
    await conProgramma(async ({ server, page }) => {
      const a = await ipc(server, 'create_analisi', { input: { nome: 'Prima', speseGeneraliPct: 15, utilePct: 10 } });
      await apriVista(page, server, 'analisi');
      const nome = voci(page).first().locator('.ana-voce-nome');
      await nome.waitFor();
      const arrivati = await trattieniIlPrimo(page, 'update_analisi', 2500);
      const campo = page.locator('input[name=rinomina]');
      for (const nuovo of ['Nome A', 'Nome B']) {
        await nome.dblclick();
        await campo.fill(nuovo);
        await campo.press('Enter');
        await campo.waitFor({ state: 'detached' });
      }
      await attendiChe(() => arrivati.length, (n) => n === 2, 'the two renames did not both reach the program');
      assert.deepEqual(arrivati.map((x) => x.input.nome), ['Nome A', 'Nome B']);
      const salvata = async () => (await ipc(server, 'list_analisi')).find((x) => x.id === a.id);
      await attendiChe(salvata, (x) => x.nome === 'Nome B', 'the analysis kept the first name');
      await voci(page).first().getByText('Nome B').waitFor();
    });
  });

  test('renamed and renamed back while the first save is on its way, the name typed last is stored', async () => {
    await conProva(browser, { nome: 'analisi', viewport: { width: 1400, height: 900 }, archivio: { 'tarvomelin.lingua': 'de' } }, async ({ server, page }) => {
      const a = await ipc(server, 'create_analisi', { input: { nome: 'Estrich', speseGeneraliPct: 15, utilePct: 10 } });
      await apriVista(page, server, 'analisi');
      const nome = voci(page).first().locator('.ana-voce-nome');
      await nome.waitFor();
      const arrivati = await trattieniIlPrimo(page, 'update_analisi', 2500);
      const campo = page.locator('input[name=rinomina]');
      for (const nuovo of ['Estrich alt', 'Estrich']) {
        await nome.dblclick();
        await campo.fill(nuovo);
        await campo.press('Enter');
        await campo.waitFor({ state: 'detached' });
      }
      await attendiChe(() => arrivati.length, (n) => n === 2, 'the rename back did not reach the program');
      assert.deepEqual(arrivati.map((x) => x.input.nome), ['Estrich alt', 'Estrich']);
      const salvata = async () => (await ipc(server, 'list_analisi')).find((x) => x.id === a.id);
      await attendiChe(salvata, (x) => x.nome === 'Estrich', 'the analysis kept the first rename');
      await voci(page).first().getByText('Estrich', { exact: true }).waitFor();
    });
  });

  test('a rename in the list still on its way is kept by a save of the head made in the editor after it', async () => {
    await conProgramma(async ({ server, page }) => {
      const a = await ipc(server, 'create_analisi', { input: { nome: 'Intonaco', um: 'm²', speseGeneraliPct: 15, utilePct: 10 } });
      await apriVista(page, server, 'analisi');
      const nome = voci(page).first().locator('.ana-voce-nome');
      await nome.waitFor();
      const arrivati = await trattieniIlPrimo(page, 'update_analisi', 1500);
      await nome.dblclick();
      await page.locator('input[name=rinomina]').fill('Intonaco civile');
      // The user's click on the editor's field leaves the list's field, whose rename goes out.
      const um = page.locator('input[name=um-analisi]');
      await um.click();
      await um.fill('m');
      await um.press('Tab');
      await attendiChe(() => arrivati.length, (n) => n === 2, 'the rename and the head did not both reach the program');
      const salvata = async () => (await ipc(server, 'list_analisi')).find((x) => x.id === a.id);
      await attendiChe(salvata, (x) => x.nome === 'Intonaco civile' && x.um === 'm', 'the head saved after the rename put the old name back');
      await attendiChe(() => page.locator('input[name=nome-analisi]').inputValue(), (v) => v === 'Intonaco civile', 'the editor shows the old name');
      await voci(page).first().getByText('Intonaco civile', { exact: true }).waitFor();
    });
  });

  test('the totals box shows the price a bill row gets, each part in whole cents', async () => {
    await conProgramma(async ({ server, page }) => {
      // Unrounded, 192,29 + 28,8435 + 22,113… would show 243,25 €.
      const a = await nuovaAnalisi(server, 'Copertura', [
        { tipo: 'materiale', descrizione: 'Coppi', quantita: 1, prezzoUnitario: 192.29 },
      ]);
      await apriVista(page, server, 'analisi');
      await voci(page).first().click();
      await page.locator('.ana-componenti tbody tr[data-componente]').first().waitFor();
      const mostrati = {};
      for (const chiave of ['diretto', 'sg', 'utile', 'prezzo']) mostrati[chiave] = await totale(page, chiave);
      assert.deepEqual(mostrati, { diretto: '192,29 €', sg: '28,84 €', utile: '22,11 €', prezzo: '243,24 €' });
      assert.equal((await ipc(server, 'calcola_analisi', { analisiId: a.id })).prezzo, 243.24);
      // The rates show as typed, as the documents print them.
      assert.equal(piano(await page.locator('.ana-totali [data-tot=sg] dt').textContent()), testo('ana.tot.sg', '15'));
      await ipc(server, 'update_analisi', { id: a.id, input: { nome: 'Copertura', speseGeneraliPct: 13.5, utilePct: 10 } });
      await apriVista(page, server, 'analisi');
      await voci(page).first().click();
      await page.locator('.ana-totali [data-tot=sg] dt', { hasText: testo('ana.tot.sg', '13,5') }).waitFor();
    });
  });

  test('scope and search: hidden with 5, shown with 9; one character, search, 200 at most', async () => {
    await conProgramma(async ({ server, page }) => {
      for (let i = 1; i <= 5; i++) await nuovaAnalisi(server, `Intonaco ${i}`);
      await apriVista(page, server, 'analisi');
      await page.waitForFunction(() => document.querySelectorAll('.ana-voce').length === 5);
      assert.match(await voci(page).first().getAttribute('class'), /scelta/);
      assert.equal(await page.locator('select[name=ambito]').count(), 0);
      assert.equal(await page.locator('input[name=cerca-analisi]').count(), 0);

      for (let i = 6; i <= 8; i++) await nuovaAnalisi(server, `Intonaco ${i}`);
      await nuovaAnalisi(server, 'Scavo di sbancamento');
      await apriVista(page, server, 'analisi');
      const cerca = page.locator('input[name=cerca-analisi]');
      await cerca.waitFor();
      assert.equal(await page.locator('select[name=ambito]').count(), 0);
      const stato = page.getByTestId('stato-ricerca');
      await page.waitForFunction((t) => document.querySelector('[data-testid=stato-ricerca]')?.textContent === t, testo('ana.cerca.tutte.molti', 9));

      await cerca.fill('s');
      await stato.getByText(testo('cerca.troppoCorto')).waitFor();
      assert.equal(await voci(page).count(), 9);
      await cerca.fill('  scavo ');
      await page.waitForFunction(() => document.querySelectorAll('.ana-voce').length === 1);
      assert.equal(await stato.textContent(), testo('ana.cerca.esito.molti', 9, 1));
      await cerca.fill('zzz');
      await page.getByText(testo('ana.cerca.niente')).waitFor();
      assert.equal(await stato.textContent(), testo('ana.cerca.esito.molti', 9, 0));

      // More than 200 hits: 200 shown and the notice.
      for (let i = 10; i <= 205; i++) await nuovaAnalisi(server, `Intonaco ${i}`);
      await apriVista(page, server, 'analisi');
      await page.waitForFunction(() => document.querySelectorAll('.ana-voce').length === 200);
      await page.getByText(testo('ana.cerca.troppe', 200)).waitFor();
    });
  });

  test("a price list's analyses: import with warnings, scope, read-only, copy, export, removal", async () => {
    await conProgramma(async ({ server, page, documentsDir }) => {
      const listino = await ipc(server, 'create_libreria', { nome: 'Listino Prova' });
      for (const codice of ['A.01', 'A.02']) {
        await ipc(server, 'create_voce', { prezzarioId: listino.id, input: { codice, descrizione: `Voce ${codice}`, prezzo: 1 } });
      }
      await nuovaAnalisi(server, 'Mia analisi');
      await writeFile(
        join(documentsDir, 'analisi.csv'),
        [
          'CodiceVoce;DescrizioneVoce;Tipo;Quantita;PrezzoUnitario;SpeseGeneraliPct;UtilePct;PrezzoVoce;UM',
          'A.01;Muratura;Manodopera;2;10;15;10;63,25;h',
          'A.01;;materiali;1;30;;;;kg',
          'A.02;Tinta;materiale;1;5;0;0;9;l',
          'Z.99;Ignota;materiale;1;1;0;0;0;',
        ].join('\r\n'),
      );

      await apriVista(page, server, 'prezzari');
      const riga = page.locator(`tr[data-prezzario="${listino.id}"]`);
      await riga.waitFor();
      assert.equal(await riga.locator('[data-col=analisi]').textContent(), '—');
      assert.equal(await riga.locator('button[name=togli-analisi]').count(), 0);
      await riga.locator('button[name=importa-analisi]').click();
      const fileBrowser = page.locator('.modal.file-browser');
      await fileBrowser.waitFor();
      await fileBrowser.locator('.fb-voce', { hasText: 'analisi.csv' }).click();
      await fileBrowser.locator('.modal-piede .btn-primary').click();
      await toast(page, testo('prz.analisi.fatto.molti', 2) + testo('prz.analisi.componenti.molti', 3), 'success');
      const avvisi = page.locator('.toast.toast-error');
      await avvisi.first().waitFor();
      const testoAvvisi = await avvisi.first().textContent();
      assert.match(testoAvvisi, /In 1 analisi il prezzo rifatto/);
      assert.match(testoAvvisi, /1 analisi non sono state importate .*Z\.99/);
      await page.waitForFunction(
        (id) => document.querySelector(`tr[data-prezzario="${id}"] [data-col=analisi]`)?.textContent === '2',
        listino.id,
      );

      // The library offers the scopes; a list's analysis opens read-only under its notice.
      await page.locator('.navbar [data-vista=analisi]').click();
      const ambito = page.locator('select[name=ambito]');
      await ambito.waitFor();
      assert.deepEqual(await ambito.locator('option').allTextContents(), [
        `${testo('ana.ambito.mie')} · 1`,
        'Listino Prova · 2',
        testo('ana.ambito.tutte'),
      ]);
      await page.locator('input[name=cerca-analisi]').waitFor();
      await ambito.selectOption({ label: 'Listino Prova · 2' });
      await page.getByText(testo('ana.editor.vuoto')).waitFor();
      await page.waitForFunction(() => document.querySelectorAll('.ana-voce').length === 2);
      assert.equal(await page.getByRole('button', { name: testo('ana.nuova') }).count(), 0);
      assert.equal(await page.locator('.ana-voce button[name=elimina-analisi]').count(), 0);
      await voci(page).filter({ hasText: 'A.01' }).click();
      await page.getByText(testo('ana.diListino', 'Listino Prova')).waitFor();
      assert.equal(await page.locator('input[name=nome-analisi]').getAttribute('readonly'), '');
      assert.equal(await page.locator('select[name=tipo]').first().isDisabled(), true);
      assert.equal(await page.getByRole('button', { name: testo('ana.componente.nuovo') }).count(), 0);
      assert.equal(await totale(page, 'prezzo'), '63,25 €');

      // Renaming a list's analysis shows the program's refusal.
      await voci(page).filter({ hasText: 'A.01' }).locator('.ana-voce-nome').dblclick();
      await page.locator('input[name=rinomina]').fill('Non si può');
      await page.locator('input[name=rinomina]').press('Enter');
      await page.locator('.toast.toast-error').last().waitFor();
      assert.equal((await ipc(server, 'list_analisi')).some((a) => a.nome === 'Non si può'), false);

      // The Word export of the selected analysis, read back.
      await page.getByRole('button', { name: testo('ana.esporta') }).click();
      await fileBrowser.waitFor();
      const nomeFile = `${testo('ana.file', 'A.01 — Muratura')}.docx`;
      assert.equal(await fileBrowser.locator('input[name=nomeFile]').inputValue(), nomeFile);
      await fileBrowser.locator('.modal-piede .btn-primary').click();
      await toast(page, testo('ana.esportata'), 'success');
      const paragrafi = execFileSync(
        '/usr/bin/python3',
        ['-c', 'import sys, docx; print("\\n".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))', join(documentsDir, nomeFile)],
        { encoding: 'utf8' },
      );
      assert.match(paragrafi, /A\.01 — Muratura/);
      assert.match(paragrafi, /Costo diretto: 50,00/);
      assert.match(paragrafi, /Prezzo unitario: 63,25/);

      // The copy becomes an own analysis, selected in the own scope and editable.
      await page.getByRole('button', { name: testo('ana.copia') }).click();
      await toast(page, testo('ana.copiata'), 'success');
      await page.waitForFunction(() => document.querySelectorAll('.ana-voce').length === 2);
      assert.equal(await ambito.inputValue(), 'mie');
      assert.equal(await page.getByText(testo('ana.diListino', 'Listino Prova')).count(), 0);
      const scelta = page.locator('.ana-voce.scelta');
      assert.match(await scelta.textContent(), /A\.01 — Muratura/);
      assert.equal(await page.locator('input[name=nome-analisi]').getAttribute('readonly'), null);
      await page.getByRole('button', { name: testo('ana.componente.nuovo') }).waitFor();
      // The scopes' counts are read again after the copy is selected.
      await attendiChe(
        () => ambito.locator('option').first().textContent(),
        (v) => v === `${testo('ana.ambito.mie')} · 2`,
        'the own scope does not count the copy',
      );

      // Removing the list's analyses: asked with the counts, done, and the table reloads.
      await page.locator('.navbar [data-vista=prezzari]').click();
      await riga.locator('button[name=togli-analisi]').click();
      const dialogo = page.getByRole('dialog');
      await dialogo.getByText(testo('ana.togli.tit.molti', 2, 'Listino Prova')).waitFor();
      await dialogo.getByText(`${testo('ana.togli.testo.molti', 2, 'Listino Prova')} ${testo('ana.togli.restano.molti', 2)}`).waitFor();
      await dialogo.getByRole('button', { name: testo('ana.togli.ok') }).click();
      await toast(page, testo('ana.togli.fatto.molti', 2), 'success');
      await page.waitForFunction(
        (id) => document.querySelector(`tr[data-prezzario="${id}"] [data-col=analisi]`)?.textContent === '—',
        listino.id,
      );
      assert.equal(await riga.locator('button[name=togli-analisi]').count(), 0);
      assert.deepEqual((await ipc(server, 'count_analisi')).daiListini, 0);
    });
  });

  test('the bill editor inserts an analysis as a row with the project VAT and the active chapter', async () => {
    await conProgramma(async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Analisi', ivaDefault: 10 } });
      const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
      await apriProgetto(page, server, 'Scuola Analisi', 'computo');

      // No analysis yet: the dialog says so.
      const voceAnalisi = page.getByRole('button', { name: testo('computo.panel.voceAnalisi') });
      await voceAnalisi.click();
      const dialogo = page.getByRole('dialog');
      await dialogo.getByText(testo('computo.analisi.vuoto')).waitFor();
      await dialogo.getByRole('button', { name: testo('com.chiudi') }).click();
      await dialogo.waitFor({ state: 'detached' });

      await nuovaAnalisi(server, 'Massetto', [
        { tipo: 'manodopera', descrizione: 'Operaio', quantita: 2, prezzoUnitario: 10 },
        { tipo: 'materiale', descrizione: 'Sabbia', quantita: 1, prezzoUnitario: 30, um: 'm³' },
      ]);
      await page.getByRole('button', { name: testo('computo.tb.capitolo') }).first().click();
      await dialogo.locator('input[name=capitolo-nome]').fill('Sottofondi');
      await dialogo.getByRole('button', { name: testo('computo.cap.crea') }).click();
      await page.getByText(testo('computo.sezioneAttiva', 'Sottofondi')).waitFor();

      await voceAnalisi.click();
      await dialogo.getByText(testo('computo.analisi.desc')).waitFor();
      const voce = dialogo.locator('li', { hasText: 'Massetto' });
      await voce.getByRole('button', { name: testo('computo.analisi.inserisci') }).click();
      await toast(page, testo('computo.analisi.inserita', 'Massetto'), 'success');
      await dialogo.waitFor({ state: 'detached' });
      await page.locator('tbody.capitolo[data-capitolo=Sottofondi] tr.riga').waitFor();
      const [riga] = await ipc(server, 'list_righe', { computoId: c.id });
      assert.deepEqual(
        [riga.descrizione, riga.capitolo, riga.iva, riga.prezzoUnitario],
        ['Massetto', 'Sottofondi', 10, 63.25],
      );

      // When setting VAT and chapter fails, the row the program made is still shown, with the
      // error, and the dialog stays for another choice.
      await page.route('**/ipc/update_riga', (route) =>
        route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: 'disco pieno' }) }),
      );
      await voceAnalisi.click();
      await voce.getByRole('button', { name: testo('computo.analisi.inserisci') }).click();
      await toast(page, 'disco pieno', 'error');
      await page.waitForFunction(() => document.querySelectorAll('tr.riga').length === 2);
      assert.equal(await dialogo.isVisible(), true);
      assert.equal((await ipc(server, 'list_righe', { computoId: c.id })).length, 2);
    });
  });
});
