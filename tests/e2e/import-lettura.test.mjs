// What the import page shows of its reading before anything is stored, in Chromium against the
// real program, in each of the five languages: a workbook printed as publishers print them (the
// code over three columns, the article's and the item's text in two, chapter titles on rows of
// their own, last year's price beside this year's, a hidden row and column, a cover sheet) read
// by pressing Next, its sample showing every field stored and a line per field over the whole
// file; and a list that reads badly, whose warnings say so.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, limite } from './harness.mjs';
import { caricaPagina, conProva, testo, testoIn } from './pagina.mjs';

const LINGUE = ['it', 'en', 'fr', 'de', 'sl'];

// The workbook, written by openpyxl: a cover sheet, then one sheet per chapter under one header
// (a title block above it), each of 3 articles of 4 variants (36 items) whose chapter's code is
// the same on every row of the sheet; one more item on a hidden row, and a hidden column of old
// codes.
const FOGLI = String.raw`
import sys
from openpyxl import Workbook
wb = Workbook()
note = wb.active
note.title = 'Note'
note['A1'] = 'Avvertenze generali'
note['A2'] = 'I prezzi comprendono spese generali e utile di impresa.'
titoli = ['Scavi e rinterri', 'Calcestruzzi', 'Murature']
for c in range(1, 4):
    ws = wb.create_sheet(titoli[c - 1])
    ws.append(['REGIONE ESEMPIO - ELENCO PREZZI 2025'])
    ws.append(['Aggiornato al 31/01/2025'])
    ws.append([])
    ws.append(['Capitolo', 'Articolo', 'Voce', 'Descrizione articolo', 'Descrizione voce', 'U.M.',
               'Vecchio codice', 'Prezzo 2024', 'Prezzo 2025', '% M.O.'])
    for a in range(1, 4):
        for i, v in enumerate('abcd'):
            p25 = round(10 * c + a + i * 0.25 + 0.28, 2)
            ws.append(['1.0%d' % c, str(a), v, 'Lavorazione %d.%d: %s.' % (c, a, titoli[c - 1].lower()),
                       'variante %s di misura %d' % (v, i + 1), 'mq' if a != 2 else 'm3',
                       'OLD-%d%d%s' % (c, a, v), round(p25 * 0.967, 2), p25, 20 + i])
        if c == 2 and a == 1:
            ws.append(['1.02', '9', 'z', 'VOCE SOPPRESSA', 'non più in uso', 'mq', 'OLD', 1, 1, 10])
            ws.row_dimensions[ws.max_row].hidden = True
    ws.column_dimensions['G'].hidden = True
wb.save(sys.argv[1])
`;

// 250 items that read badly: codes used twice, texts that differ only by price, no labour share,
// no chapter.
function listinoConfuso() {
  let csv = 'Codice;Descrizione;UM;Prezzo\n';
  for (let i = 0; i < 250; i++) csv += `B.${Math.floor(i / 2)};Fornitura di inerte tipo ${i % 100};t;${10 + i},00\n`;
  return csv;
}

describe('what the import page read, before anything is stored', { timeout: limite(600_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  async function scegli(page, nome) {
    await page.locator('button[name=scegliFile], button[name=cambiaFile]').first().click();
    const dialogo = page.locator('.modal.file-browser');
    await dialogo.locator('.fb-voce', { hasText: nome }).click();
    await dialogo.locator('.modal-piede .btn-primary').click();
    await page.locator('[data-testid=analisi-import]').waitFor();
    await page.locator('.imp-analizzando').waitFor({ state: 'detached' });
  }

  const lingua = async (page, l) => {
    await page.locator('select[name=linguaInterfaccia]').selectOption(l);
    await page.locator('html').and(page.locator(`[lang^=${l}]`)).waitFor();
  };

  test('the sample shows every field stored, a line per field, and each warning in five languages', async () => {
    await conProva(browser, { nome: 'lettura', viewport: { width: 1400, height: 900 } }, async ({ server, page, dataDir, documentsDir }) => {
      execFileSync('/usr/bin/python3', ['-c', FOGLI, join(documentsDir, 'Elenco 2025.xlsx')]);
      await writeFile(join(documentsDir, 'Inerti.csv'), listinoConfuso());
      await caricaPagina(page, server);
      await page.click('[data-vista=prezzari]');
      await page.locator('[data-testid=stato-prezzari]').waitFor();
      await page.getByRole('button', { name: testo('prz.importa') }).click();
      await page.locator('[data-testid=import-wizard]').waitFor();

      // The workbook as proposed: nothing changed by hand.
      await scegli(page, 'Elenco 2025.xlsx');
      const prima = page.locator('.imp-campione tbody tr').first();
      const campo = (riga, c) => riga.locator(`[data-campo=${c}]`).textContent();
      assert.equal(await campo(prima, 'codice'), '1.01.1.a');
      assert.equal(await campo(prima, 'descrizione'), 'Lavorazione 1.1: scavi e rinterri. variante a di misura 1');
      assert.equal(await campo(prima, 'um'), 'mq');
      assert.match(await campo(prima, 'prezzo'), /11,28/);
      assert.equal(await campo(prima, 'incidenzaMdo'), '20,00');
      assert.equal(await campo(prima, 'capitolo'), 'Scavi e rinterri');
      const codici = await page.locator('.imp-campione tbody [data-campo=codice]').allTextContents();
      assert.ok(!codici.includes('1.02.9.z'), 'the hidden row is not read');
      assert.ok(codici.includes('1.03.3.d'), `the last sheet is read: ${codici}`);

      for (const l of LINGUE) {
        await lingua(page, l);
        const riepilogo = page.locator('[data-testid=riepilogo-import]');
        const riga = (k) => riepilogo.locator(`[data-riepilogo=${k}]`).textContent();
        assert.equal(await riga('codici'), testoIn(l, 'imp.riep.codici.molti', '36'));
        assert.equal(await riga('manodopera'), testoIn(l, 'imp.riep.manodopera.molti', '36'));
        assert.equal(await riga('capitoli'), testoIn(l, 'imp.riep.capitoli', '3'));
        assert.equal(await riga('fogli'), testoIn(l, 'imp.riep.fogli', '3'));
        assert.equal(await riga('righeNascoste'), testoIn(l, 'imp.riep.righeNascoste', '1'));
        assert.equal(await page.locator('[data-testid=fogli-letti]').textContent(), `${testoIn(l, 'imp.fogli.molti', '3')} ${testoIn(l, 'imp.fogli.soloUno', 'Scavi e rinterri')}`);
        const segnale = (k) => page.locator(`[data-testid=segnali-import] [data-segnale=${k}]`).textContent();
        assert.equal(await segnale('altraColonnaPrezzo'), testoIn(l, 'imp.segn.altraColonnaPrezzo', '1', 'Prezzo 2024'));
        assert.equal(await segnale('righeNascoste'), testoIn(l, 'imp.segn.righeNascoste.uno', '1'));
        assert.match(await segnale('colonneNascoste'), /\d/);
        assert.equal(await segnale('fogliNonLetti'), testoIn(l, 'imp.segn.fogliNonLetti.uno', '1', 'Note'));
        assert.equal(await page.locator('[data-segnale=codiciRipetuti]').count(), 0);
      }
      await lingua(page, 'it');

      // One column of the code taken away gives repeated codes, and put back none; one sheet
      // kept leaves the other two unread.
      await page.locator('button[name="togli-colCodice-2"]').click();
      await page.locator('[data-segnale=codiciRipetuti]').waitFor();
      await page.locator('button[name=aggiungi-colCodice]').click();
      await page.locator('[data-segnale=codiciRipetuti]').waitFor({ state: 'detached' });
      await page.locator('button[name=soloUnFoglio]').click();
      await page.locator('[data-segnale=fogliNonLetti]', { hasText: testo('imp.segn.fogliNonLetti.molti', '3', 'Note, Calcestruzzi, Murature') }).waitFor();
      assert.equal(await page.locator('[data-testid=fogli-letti]').count(), 0);

      // The list that reads badly: every warning of what it lacks, in every language.
      await scegli(page, 'Inerti.csv');
      for (const l of LINGUE) {
        await lingua(page, l);
        const segnale = (k) => page.locator(`[data-segnale=${k}]`).textContent();
        assert.equal(await segnale('codiciRipetuti'), testoIn(l, 'imp.segn.codiciRipetuti.molti', '125', 'B.0, B.1, B.2, B.3, B.4'));
        assert.equal(await segnale('descrizioniUguali'), testoIn(l, 'imp.segn.descrizioniUguali.molti', '150', 'B.50, B.50, B.51, B.51, B.52'));
        assert.equal(await segnale('manodoperaAssente'), testoIn(l, 'imp.segn.manodoperaAssente.molti', '250'));
        assert.equal(await segnale('capitoliAssenti'), testoIn(l, 'imp.segn.capitoliAssenti.molti', '250'));
        assert.equal(
          await page.locator('[data-testid=campione-mostrato]').textContent(),
          testoIn(l, 'imp.mostrate.senzaCapitoli.molti', '250', '40'),
        );
      }
      assert.equal(execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), 'SELECT count(*) FROM voci_prezzo']).toString().trim(), '0');
    });
  });
});
