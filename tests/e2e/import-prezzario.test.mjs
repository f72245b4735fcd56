// The price-list import page in Chromium against the real program: a CSV chosen in the page's
// file browser, its preview and guessed columns, the analysis after a burst of edits (late
// answers dropped), saved and broken profiles, the veil and the new list back in the view; the
// warnings of what the reading cannot vouch for, in every language, before the import; a
// dropped file, a file without valid rows, and a PDF read by its layouts and imported.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { caricaPagina, conProva, dictionary, testo, testoIn, trattieni } from './pagina.mjs';

const listini = join(dirname(fileURLToPath(import.meta.url)), '../fixtures/listini');
const ok = (value) => ({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: value }) });
const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

// A header whose third column is "Numero" (guessed as the unit, as it contains "um"), then 100
// items of which every 10th has no price.
function listinoCento() {
  let csv = 'Codice;Descrizione;Numero;Prezzo\n';
  for (let i = 1; i <= 100; i++) csv += `A.${i};Voce numero ${i};m2;${i % 10 === 0 ? '' : `${i},50`}\n`;
  return csv;
}

// A one-page PDF whose lines are the given ASCII texts, in a standard font.
function pdfDiRighe(righe) {
  const testo = righe.map((r, i) => `BT /F1 10 Tf 40 ${800 - 14 * i} Td (${r}) Tj ET`).join('\n');
  const oggetti = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>',
    `<< /Length ${testo.length} >>\nstream\n${testo}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.4\n';
  const posizioni = [];
  oggetti.forEach((o, i) => {
    posizioni.push(out.length);
    out += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${oggetti.length + 1}\n0000000000 65535 f \n`;
  for (const p of posizioni) out += `${String(p).padStart(10, '0')} 00000 n \n`;
  return `${out}trailer\n<< /Size ${oggetti.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
}

describe('price-list import page', { timeout: limite(600_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  async function conProgramma(corpo) {
    await conProva(browser, { nome: 'imp', viewport: { width: 1280, height: 900 } }, async ({ server, page, dataDir, documentsDir }) => {
      await page.route('**/ipc/catalogo_prezzari', (route) =>
        route.fulfill(ok({ online: true, generato: null, aggiornamenti: [], nota: null })),
      );
      const sql = (text) => execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), text]).toString().trim();
      await corpo({ server, page, sql, documentsDir });
    });
  }

  async function apriImport(page, server) {
    await caricaPagina(page, server);
    await page.click('[data-vista=prezzari]');
    await page.locator('[data-testid=stato-prezzari]').waitFor();
    await page.getByRole('button', { name: testo('prz.importa') }).click();
    await page.locator('[data-testid=import-wizard]').waitFor();
  }

  const toast = (page, text, kind) => page.locator(`.toast.toast-${kind}`, { hasText: text }).first().waitFor();
  const cifra = (page, k) => page.locator(`[data-kpi=${k}]`).textContent();

  test('a CSV: preview, guess, debounced analysis, profiles, veil and the new list', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      await writeFile(join(documentsDir, 'Listino Lombardia 2025.csv'), listinoCento());
      await ipc(server, 'save_import_profile', { nome: 'Rotto', mapping: '{non json' });
      const analisi = [];
      let ritarda = null;
      let tardiva = Promise.resolve();
      await trattieni(page, '**/ipc/import_analyze', async (route) => {
        const { mapping } = JSON.parse(route.request().postData());
        analisi.push(mapping);
        if (ritarda !== null && mapping.headerRows === ritarda) {
          tardiva = pausa(1500);
          await tardiva;
        }
        await route.continue();
      });
      const chiamate = async (n) => {
        for (let i = 0; i < 100 && analisi.length < n; i++) await pausa(50);
        await pausa(500); // room for any further call that should not come
        assert.equal(analisi.length, n);
      };
      await apriImport(page, server);

      await page.locator('button[name=scegliFile]').click();
      const browserFile = page.locator('.modal.file-browser');
      await browserFile.locator('.fb-voce', { hasText: 'Listino Lombardia 2025.csv' }).click();
      await browserFile.locator('.modal-piede .btn-primary').click();

      const anteprima = page.locator('[data-testid=anteprima-foglio]');
      await anteprima.waitFor();
      assert.equal(await anteprima.locator('tbody tr').count(), 25);
      assert.deepEqual(await anteprima.locator('tbody tr').nth(1).locator('td').allTextContents(), [
        '2', 'A.1', 'Voce numero 1', 'm2', '1,50',
      ]);
      await page.getByText(testo('imp.anteprima.righe.molti', '101', 'CSV')).waitFor();
      assert.equal(await page.locator('input[name=nome]').inputValue(), 'Listino Lombardia 2025');
      // The guess from the header: "Numero" is taken for the unit.
      const mappa = {};
      for (const campo of ['colCodice', 'colDescrizione', 'colUm', 'colPrezzo', 'colMdo']) {
        mappa[campo] = await page.locator(`select[name=${campo}]`).inputValue();
      }
      assert.deepEqual(mappa, { colCodice: '0', colDescrizione: '1', colUm: '2', colPrezzo: '3', colMdo: '' });
      assert.equal(
        await page.locator('select[name=colUm] option').nth(3).textContent(),
        `${testo('imp.col', 3)} — Numero`,
      );

      // The analysis of the whole file, a sample of 40.
      await page.locator('[data-testid=analisi-import]').waitFor();
      assert.equal(await cifra(page, 'total'), '100');
      assert.equal(await cifra(page, 'valid'), '90');
      assert.equal(await cifra(page, 'invalid'), '10');
      assert.equal(await page.locator('.imp-campione tbody tr').count(), 40);
      await page.getByText(testo('imp.mostrate.senzaCapitoli.molti', '100', '40')).waitFor();
      const nona = page.locator('.imp-campione tbody tr').nth(9);
      assert.equal(await nona.locator('.pill-warn').textContent(), 'prezzo mancante');
      await chiamate(1);

      // A burst of edits sends one analysis, 250 ms after the last; the answer of a superseded
      // call that comes late is dropped.
      const righe = page.locator('input[name=headerRows]');
      ritarda = 5;
      await righe.fill('5');
      for (let i = 0; i < 100 && analisi.length < 2; i++) await pausa(50);
      assert.equal(analisi.length, 2);
      // Typed in the page, 40 ms apart: the machine's load must not stretch the burst.
      await righe.evaluate(async (input) => {
        for (const v of ['3', '', '-2', '1']) {
          input.value = v;
          input.dispatchEvent(new Event('input', { bubbles: true }));
          await new Promise((r) => setTimeout(r, 40));
        }
      });
      await chiamate(3);
      assert.equal(analisi[2].headerRows, 1);
      await tardiva;
      await pausa(300);
      assert.equal(await cifra(page, 'total'), '100');
      await page.locator('.imp-analizzando').waitFor({ state: 'detached' });

      // Profiles: a broken one changes nothing; a saved one comes back with the preview's sheet.
      await page.locator('select[name=colMdo]').selectOption('2');
      await page.locator('button[name=salvaProfilo]').click();
      const dlg = page.locator('.modal');
      assert.equal(await dlg.locator('input[name=nomeProfilo]').inputValue(), 'Listino Lombardia 2025');
      await dlg.locator('input[name=nomeProfilo]').fill('Lombardia');
      await dlg.locator('input[name=nomeProfilo]').press('Enter');
      await toast(page, testo('imp.profilo.salvato'), 'success');
      const salvato = JSON.parse(sql("SELECT mapping FROM import_profiles WHERE nome='Lombardia'"));
      assert.equal(salvato.colMdo, 2);
      await page.locator('select[name=colMdo]').selectOption('');
      const profilo = page.locator('select[name=profilo]');
      await profilo.selectOption({ label: 'Rotto' });
      await toast(page, testo('imp.profilo.nonValido'), 'error');
      assert.equal(await page.locator('select[name=colMdo]').inputValue(), '');
      await profilo.selectOption({ label: 'Lombardia' });
      await toast(page, testo('imp.profilo.applicato', 'Lombardia'), 'success');
      assert.equal(await page.locator('select[name=colMdo]').inputValue(), '2');

      // The import button: disabled without a name; the veil while the list is stored.
      const importa = page.locator('button[name=importa]');
      assert.equal(await importa.textContent(), testo('imp.btn.importa.molti', 90));
      await page.locator('input[name=nome]').fill('  ');
      assert.equal(await importa.isDisabled(), true);
      await page.locator('input[name=nome]').fill(' Lombardia 2025 ');
      // A year out of range, typed and imported with one press: refused, and no import starts.
      const anno = page.locator('input[name=anno]');
      const avviati = [];
      page.on('request', (r) => {
        if (r.url().endsWith('/ipc/import_commit')) avviati.push(r.url());
      });
      await anno.fill('20255');
      await importa.click();
      await toast(page, testo('com.numeroFuoriIntervallo', '20255', '1900–2100'), 'error');
      assert.equal(await anno.inputValue(), '');
      await anno.fill('2025');
      await page.locator('input[name=regione]').fill('Lombardia');
      await trattieni(page, '**/ipc/import_commit', async (route) => {
        await pausa(2000);
        await route.continue();
      });
      // The whole page in one picture: the view scrolls inside the frame, so the window grows.
      await page.setViewportSize({ width: 1280, height: 2600 });
      await page.screenshot({ path: join(process.env.E2E_SCREENSHOTS ?? tmpdir(), 'import-prezzario.png') });
      await page.setViewportSize({ width: 1280, height: 900 });
      await importa.click();
      const velo = page.locator('.imp-velo');
      // Both texts at once: the veil goes when the list is stored, and a busy machine may be slow
      // to look twice.
      await velo.filter({ hasText: testo('imp.attesa.conVoci.molti', '90') }).filter({ hasText: testo('imp.velo.2') }).waitFor();
      await toast(page, testo('imp.fatto.molti', 90), 'success');
      assert.equal(avviati.length, 1, 'one import, with the year taken');
      await page.locator('[data-testid=import-wizard]').waitFor({ state: 'detached' });
      const riga = page.locator('.prz-tabella tbody tr', { hasText: 'Lombardia 2025' });
      await riga.waitFor();
      assert.equal(sql("SELECT nome || '|' || anno || '|' || regione || '|' || ifnull(fonte,'-') FROM prezzari WHERE nome='Lombardia 2025'"),
        'Lombardia 2025|2025|Lombardia|-');
      assert.equal(sql("SELECT count(*) FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id WHERE p.nome='Lombardia 2025'"), '90');
    });
  });

  test('lists of several rows an item: the proposed structure, each structure chosen, the decimal warning', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      // Printed by an estimating program: the code and the article's text, then the price in
      // words, the unit and the price with a point, then a blank row.
      await writeFile(
        join(documentsDir, 'Elenco prezzi.csv'),
        'TARIFFA;DESCRIZIONE dell\'ARTICOLO;Unità di misura;Prezzo\n' +
          'A.01.001;Scavo di sbancamento in terreno di qualsiasi natura;;\n;euro (otto/28);m³;8.28\n;;;\n' +
          'A.01.002;Calcestruzzo per strutture in elevazione,;;\n;classe C25/30, gettato in opera;;\n' +
          ';euro (duecentotrentaquattro/50);m³;234.50\n;;;\n' +
          'A.02.001;Nolo di autocarro con autista;;\n;euro (sessantacinque/00);ora;65.00\n;;;\n',
      );
      // Hierarchical: chapter, article and sub-heading rows above short sub-items.
      await writeFile(
        join(documentsDir, 'Sondaggi.csv'),
        'Codice;Descrizione;U.M.;Prezzo\n1.01.;SONDAGGI GEOGNOSTICI A ROTAZIONE;;\n' +
          '1.01.3.;Perforazione a carotaggio continuo. Per ogni metro:;;\n' +
          '1.01.3.a.;in terreni a granulometria fine:;;\n' +
          '1.01.3.a.1.;da 0,00 m a 20,00 m;m;€ 80,37\n1.01.3.a.2.;da 20,00 m a 40,00 m;m;€ 96,45\n',
      );
      await apriImport(page, server);
      const scegli = async (nome, bottone) => {
        await page.locator(`button[name=${bottone}]`).click();
        const browserFile = page.locator('.modal.file-browser');
        await browserFile.locator('.fb-voce', { hasText: nome }).click();
        await browserFile.locator('.modal-piede .btn-primary').click();
      };
      const attendiCifra = (k, v) =>
        page.waitForFunction(([k, v]) => document.querySelector(`[data-kpi=${k}]`)?.textContent === v, [k, v], { timeout: 30_000 });
      const descrizione = (i) => page.locator('.imp-campione tbody tr').nth(i).locator('.imp-descrizione');

      await scegli('Elenco prezzi.csv', 'scegliFile');
      await page.locator('[data-testid=analisi-import]').waitFor();
      assert.equal(await page.locator('select[name=struttura]').inputValue(), 'continua');
      assert.equal(await page.locator('select[name=decimal]').inputValue(), '.');
      assert.equal(await page.locator('select[name=colCodice]').inputValue(), '0');
      await attendiCifra('total', '3');
      assert.equal(await page.locator('input[name=livelliCapitolo]').count(), 0);
      assert.equal(await page.locator('[data-testid=prezzi-dubbi]').count(), 0);
      await descrizione(1).filter({ hasText: 'Calcestruzzo per strutture in elevazione, classe C25/30, gettato in opera' }).waitFor();

      // The comma read on prices written with a point: every item is flagged.
      await page.locator('select[name=decimal]').selectOption(',');
      await page.locator('[data-testid=prezzi-dubbi]', { hasText: testo('imp.prezziDubbi.molti', '3') }).waitFor();
      await page.locator('select[name=decimal]').selectOption('.');
      await page.locator('[data-testid=prezzi-dubbi]').waitFor({ state: 'detached' });
      // One item a row: every row that is not blank stands alone.
      await page.locator('select[name=struttura]').selectOption('righe');
      await attendiCifra('total', '7');
      // Hierarchical: the chapter levels are asked for; no code here extends another, and the
      // rows without a code under each one bring its price, as the list prints them.
      await page.locator('select[name=struttura]').selectOption('gerarchica');
      await page.locator('input[name=livelliCapitolo]').waitFor();
      await attendiCifra('total', '3');
      await attendiCifra('invalid', '0');
      await page.locator('select[name=struttura]').selectOption('continua');
      await page.locator('input[name=livelliCapitolo]').waitFor({ state: 'detached' });
      await attendiCifra('total', '3');
      await page.locator('button[name=importa]').click();
      await toast(page, testo('imp.fatto.molti', 3), 'success');
      await page.locator('[data-testid=import-wizard]').waitFor({ state: 'detached' });
      assert.equal(
        sql("SELECT group_concat(codice || '=' || um || '=' || prezzo, ' ') FROM (SELECT v.codice, v.um, v.prezzo FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id WHERE p.nome='Elenco prezzi' ORDER BY v.rowid)"),
        'A.01.001=m³=8.28 A.01.002=m³=234.5 A.02.001=ora=65.0',
      );

      // The hierarchical list: its headings open the sub-items' texts; two chapter levels leave
      // only the sub-heading; the profile keeps both choices.
      await page.getByRole('button', { name: testo('prz.importa') }).click();
      await scegli('Sondaggi.csv', 'scegliFile');
      await page.locator('[data-testid=analisi-import]').waitFor();
      assert.equal(await page.locator('select[name=struttura]').inputValue(), 'gerarchica');
      assert.equal(await page.locator('input[name=livelliCapitolo]').inputValue(), '1');
      await attendiCifra('total', '2');
      await attendiCifra('invalid', '0');
      await descrizione(0)
        .filter({ hasText: 'Perforazione a carotaggio continuo. Per ogni metro: in terreni a granulometria fine: da 0,00 m a 20,00 m' })
        .waitFor();
      await page.locator('input[name=livelliCapitolo]').fill('2');
      await descrizione(0).filter({ hasText: /^in terreni a granulometria fine: da 0,00 m a 20,00 m$/ }).waitFor();
      await page.locator('button[name=salvaProfilo]').click();
      await page.locator('.modal input[name=nomeProfilo]').fill('Sondaggi');
      await page.locator('.modal input[name=nomeProfilo]').press('Enter');
      await toast(page, testo('imp.profilo.salvato'), 'success');
      const salvato = JSON.parse(sql("SELECT mapping FROM import_profiles WHERE nome='Sondaggi'"));
      assert.equal(salvato.struttura, 'gerarchica');
      assert.equal(salvato.livelliCapitolo, 2);
    });
  });

  test('long descriptions: no preview text runs over its neighbour, no mapping box over another', async () => {
    await conProgramma(async ({ server, page, documentsDir }) => {
      let csv = 'Codice articolo;Unità;Descrizione estesa della lavorazione;Um;Prezzo unitario\n';
      for (let i = 1; i <= 30; i++)
        csv += `B.${i};mq;Fornitura e posa in opera di pavimento in piastrelle di gres porcellanato ${i};mq;${i},00\n`;
      await writeFile(join(documentsDir, 'Lunghe.csv'), csv);
      await apriImport(page, server);
      await page.locator('button[name=scegliFile]').click();
      const browserFile = page.locator('.modal.file-browser');
      await browserFile.locator('.fb-voce', { hasText: 'Lunghe.csv' }).click();
      await browserFile.locator('.modal-piede .btn-primary').click();
      await page.locator('[data-testid=anteprima-foglio] tbody tr').first().waitFor();
      for (const width of [1200, 1440]) {
        await page.setViewportSize({ width, height: 900 });
        const problemi = await page.evaluate(() => {
          const fuori = [];
          const taglia = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
          // The text of every preview cell stays within its own cell.
          for (const td of document.querySelectorAll('[data-testid=anteprima-foglio] td')) {
            const range = document.createRange();
            range.selectNodeContents(td);
            const testo = range.getBoundingClientRect();
            const cella = td.getBoundingClientRect();
            if (testo.width > 0 && (testo.left < cella.left - 0.5 || testo.right > cella.right + 0.5))
              fuori.push(`cella ${td.textContent}`);
          }
          const card = document.querySelector('.imp-mappa').closest('.card').getBoundingClientRect();
          const campi = [...document.querySelectorAll('.imp-mappa select, .imp-mappa input')].map((c) => [c.name, c.getBoundingClientRect()]);
          for (const [nome, r] of campi) if (r.left < card.left || r.right > card.right) fuori.push(`${nome} esce dalla scheda`);
          for (let i = 0; i < campi.length; i++)
            for (let j = i + 1; j < campi.length; j++)
              if (taglia(campi[i][1], campi[j][1])) fuori.push(`${campi[i][0]} sopra ${campi[j][0]}`);
          return fuori;
        });
        assert.deepEqual(problemi, [], `at ${width} px`);
      }
    });
  });

  test('two published lists imported as proposed: a regional hierarchy and a cost table', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      await copyFile(join(listini, 'lazio_2023_A.csv'), join(documentsDir, 'Lazio 2023 A.csv'));
      await copyFile(join(listini, 'mipaaf_bosco.xlsx'), join(documentsDir, 'Bosco.xlsx'));
      const importaComeProposto = async (nome) => {
        await apriImport(page, server);
        await page.locator('button[name=scegliFile]').click();
        const browserFile = page.locator('.modal.file-browser');
        await browserFile.locator('.fb-voce', { hasText: nome }).click();
        await browserFile.locator('.modal-piede .btn-primary').click();
        await page.locator('[data-testid=analisi-import]').waitFor();
        await page.locator('.imp-analizzando').waitFor({ state: 'detached' });
      };
      const conferma = async () => {
        await page.locator('button[name=importa]').click();
        await page.locator('[data-testid=import-wizard]').waitFor({ state: 'detached', timeout: 60_000 });
      };

      // The regional list: no header row, hierarchical, two levels of chapters; the sample
      // shows items of many chapters, the invalid rows are listed with their line.
      await importaComeProposto('Lazio 2023 A.csv');
      assert.equal(await page.locator('input[name=headerRows]').inputValue(), '0');
      assert.equal(await page.locator('select[name=struttura]').inputValue(), 'gerarchica');
      assert.equal(await page.locator('input[name=livelliCapitolo]').inputValue(), '2');
      const codici = await page.locator('.imp-campione tbody tr .imp-codice').allTextContents();
      const capitoli = new Set(codici.map((c) => c.trim().split('.')[0]));
      assert.ok(capitoli.size >= 10, `chapters in the sample: ${[...capitoli]}`);
      await page.locator('[data-testid=testi-da]').waitFor();
      const nonValide = page.locator('[data-testid=righe-non-valide]');
      await nonValide.locator('summary').click();
      assert.ok((await nonValide.locator('tbody tr').count()) > 0);
      await conferma();
      assert.equal(
        sql("SELECT descrizione || ' | ' || capitolo || ' | ' || prezzo || ' | ' || um FROM voci_prezzo WHERE codice='1.01.2.a.'"),
        'Installazione di attrezzatura per sondaggio, a rotazione in corrispondenza di ciascun punto di perforazione, ' +
          'su aree accessibili alle attrezzature di perforazione, compreso l’onere per lo spostamento da un foro al ' +
          'successivo. È compreso quanto occorre per dare l’installazione completa. Per ogni installazione compresa la ' +
          'prima e l’ultima: per distanza fino a 300 m | SONDAGGI GEOGNOSTICI A ROTAZIONE | 263.12 | cad',
      );
      assert.ok(Number(sql("SELECT count(*) FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id WHERE p.nome='Lazio 2023 A'")) >= 2857);

      // The cost table: the code is the column headed "CODICE", not the running number.
      await importaComeProposto('Bosco.xlsx');
      assert.equal(await page.locator('select[name=colCodice]').inputValue(), '3');
      await conferma();
      assert.equal(
        sql("SELECT count(*) || ' ' || min(v.codice) FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id WHERE p.nome='Bosco'"),
        '27 1.A.1',
      );
    });
  });

  test('a workbook that hides rows, a column and sheets: none of them shown or stored unless asked', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      // Last year's price in a hidden column B, a withdrawn item on a hidden row, a hidden sheet
      // before the list and a very hidden one after it, as openpyxl writes them.
      const script = [
        'import sys, openpyxl',
        'wb = openpyxl.Workbook()',
        'h = wb.active; h.title = "Nascosto"; h["A1"] = "segreto"; h.sheet_state = "hidden"',
        'ws = wb.create_sheet("Prezzi")',
        'for r in [["Codice", "Descrizione", "Prezzo 2024", "Prezzo 2025"], ["A.01", "Scavo", 8.01, 8.28],',
        '          ["A.02", "VOCE SOPPRESSA", 1, 3], ["A.03", "Muro", 1, 2]]: ws.append(r)',
        'ws.column_dimensions["C"].hidden = True',
        'ws.row_dimensions[3].hidden = True',
        'v = wb.create_sheet("Molto"); v["A1"] = "nulla"; v.sheet_state = "veryHidden"',
        'wb.active = 1',
        'wb.save(sys.argv[1])',
      ].join('\n');
      execFileSync('/usr/bin/python3', ['-c', script, join(documentsDir, 'Nascoste.xlsx')]);
      await apriImport(page, server);
      await page.locator('button[name=scegliFile]').click();
      const browserFile = page.locator('.modal.file-browser');
      await browserFile.locator('.fb-voce', { hasText: 'Nascoste.xlsx' }).click();
      await browserFile.locator('.modal-piede .btn-primary').click();
      await page.locator('[data-testid=analisi-import]').waitFor();
      const anteprima = page.locator('[data-testid=anteprima-foglio] tbody');
      assert.deepEqual(await anteprima.locator('tr').nth(1).locator('td').allTextContents(), ['2', 'A.01', 'Scavo', '8.28']);
      assert.equal(await anteprima.locator('tr').count(), 3);
      // Only the sheet shown is listed; the hidden ones are offered, and listed once asked for.
      assert.equal(await page.locator('select[name=foglio]').count(), 0);
      const nascosti = page.locator('input[name=fogliNascosti]');
      assert.equal((await page.locator('.imp-nascosti').textContent()).trim(), testo('imp.mostraNascosti', '2'));
      await nascosti.check();
      const fogli = page.locator('select[name=foglio] option');
      await fogli.nth(2).waitFor({ state: 'attached' });
      assert.deepEqual(await fogli.allTextContents(), [
        testo('imp.foglioNascosto', 'Nascosto'),
        'Prezzi',
        testo('imp.foglioNascosto', 'Molto'),
      ]);
      assert.equal(await page.locator('select[name=foglio]').inputValue(), 'Prezzi');
      await nascosti.uncheck();
      await page.locator('select[name=foglio]').waitFor({ state: 'detached' });
      await page.locator('.imp-analizzando').waitFor({ state: 'detached' });
      await page.locator('input[name=nome]').fill('Nascoste');
      await page.locator('button[name=importa]').click();
      await page.locator('[data-testid=import-wizard]').waitFor({ state: 'detached', timeout: 60_000 });
      assert.equal(
        sql("SELECT group_concat(codice || ' ' || prezzo, ', ') FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id WHERE p.nome='Nascoste'"),
        'A.01 8.28, A.03 2.0',
      );
    });
  });

  test('a workbook as offices print it: a header over two rows, codes shown by their format, chapters in bold', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      // "Prezzo unitario (€)" merged over "2024 | 2025", "Incidenze %" over "Manodopera |
      // Sicurezza", the other headers merged down both rows; codes kept as numbers shown "0.00";
      // chapter titles in mixed case told only by bold type.
      const script = [
        'import sys, openpyxl',
        'from openpyxl.styles import Font',
        'wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Elenco"',
        'for c, t in [("A1", "Codice"), ("B1", "Descrizione"), ("C1", "U.M."), ("D1", "Prezzo unitario (€)"), ("F1", "Incidenze %")]: ws[c] = t',
        'for r in ["A1:A2", "B1:B2", "C1:C2", "D1:E1", "F1:G1"]: ws.merge_cells(r)',
        'ws["D2"] = 2024; ws["E2"] = 2025; ws["F2"] = "Manodopera"; ws["G2"] = "Sicurezza"',
        'r = 3',
        'for k, titolo in [(1, "Scavi e rinterri"), (2, "Murature in laterizio")]:',
        '    ws.cell(r, 1, titolo).font = Font(bold=True); r += 1',
        '    for i in range(1, 13):',
        '        c = ws.cell(r, 1, round(k + i / 100, 2)); c.number_format = "0.00"',
        '        ws.cell(r, 2, "Lavorazione %d del capitolo %d" % (i, k)); ws.cell(r, 3, "m")',
        '        ws.cell(r, 4, 10 + i); ws.cell(r, 5, 11.5 + i); ws.cell(r, 6, 30 + i); ws.cell(r, 7, 2)',
        '        r += 1',
        'wb.save(sys.argv[1])',
      ].join('\n');
      execFileSync('/usr/bin/python3', ['-c', script, join(documentsDir, 'Ufficio.xlsx')]);
      await apriImport(page, server);
      await page.locator('button[name=scegliFile]').click();
      const browserFile = page.locator('.modal.file-browser');
      await browserFile.locator('.fb-voce', { hasText: 'Ufficio.xlsx' }).click();
      await browserFile.locator('.modal-piede .btn-primary').click();
      await page.locator('[data-testid=analisi-import]').waitFor();
      // The choices read each column's upper and lower header, never "Col N" alone.
      assert.equal(await page.locator('select[name=colPrezzo]').inputValue(), '4');
      assert.equal(await page.locator('select[name=colMdo]').inputValue(), '5');
      const opzione = (campo, c) => page.locator(`select[name=${campo}] option[value="${c}"]`).textContent();
      assert.equal(await opzione('colPrezzo', 4), `${testo('imp.col', '5')} — Prezzo unitario (€) 2025`);
      assert.equal(await opzione('colPrezzo', 3), `${testo('imp.col', '4')} — Prezzo unitario (€) 2024`);
      assert.equal(await opzione('colMdo', 5), `${testo('imp.col', '6')} — Incidenze % Manodopera`);
      assert.equal(await opzione('colPrezzo', 0), `${testo('imp.col', '1')} — Codice`);
      await page.locator('.imp-analizzando').waitFor({ state: 'detached' });
      await page.locator('input[name=nome]').fill('Ufficio');
      await page.locator('button[name=importa]').click();
      await page.locator('[data-testid=import-wizard]').waitFor({ state: 'detached', timeout: 60_000 });
      const voce = (codice) =>
        sql(
          `SELECT codice || '|' || descrizione || '|' || prezzo || '|' || incidenza_mdo || '|' || capitolo FROM voci_prezzo v ` +
            `JOIN prezzari p ON p.id=v.prezzario_id WHERE p.nome='Ufficio' AND codice='${codice}'`,
        );
      assert.equal(voce('1.10'), '1.10|Lavorazione 10 del capitolo 1|21.5|40.0|Scavi e rinterri');
      assert.equal(voce('2.01'), '2.01|Lavorazione 1 del capitolo 2|12.5|31.0|Murature in laterizio');
      assert.equal(sql("SELECT count(*) FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id WHERE p.nome='Ufficio'"), '24');
    });
  });

  test('what the reading cannot vouch for: notes at the foot, items without their article, formulas, titles glued to an item', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      // A workbook a script wrote: ten items, an article whose items start mid-sentence, a price
      // that is a formula the file keeps no value of, two rows of notes at the foot.
      const script = [
        'import sys, openpyxl',
        'wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Elenco"',
        'ws.append(["Codice", "Descrizione", "U.M.", "Prezzo", "% M.O."])',
        'for i in range(1, 11): ws.append(["A.%d" % i, "Lavorazione %d in muratura" % i, "m2", 10 + i, 30])',
        'ws.append(["B.1.a", "per spessore fino a 10 cm", "m2", 5, 30])',
        'ws.append(["B.1.b", "per spessore oltre 10 cm", "m2", 8, 30])',
        'ws.append(["B.1.c", "Sovrapprezzo per finitura", "m2", 1, 30])',
        'ws.append(["C.1", "Intonaco civile", "m2", "=10*2", 30])',
        'ws.append([None, "Note:"])',
        'ws.append([None, "(*) I prezzi comprendono il trasporto a discarica."])',
        'wb.save(sys.argv[1])',
      ].join('\n');
      execFileSync('/usr/bin/python3', ['-c', script, join(documentsDir, 'Scritto.xlsx')]);
      // Delimited text whose items go on over rows, with chapter titles on rows of their own:
      // read as one item from each code to the next, each title ends the item above it.
      await writeFile(
        join(documentsDir, 'Titoli.csv'),
        'Codice;Descrizione;U.M.;Prezzo\nA.1;Scavo di sbancamento;m3;8,28\n;eseguito con mezzi meccanici;;\n' +
          'A.2;Scavo a sezione obbligata;m3;12,00\n;Murature e tramezzi;;\nB.1;Muratura in mattoni pieni;m2;40,00\n' +
          ';Opere di consolidamento e di risanamento delle strutture murarie in elevazione;;\n' +
          'C.1;Iniezioni di malta;m2;20,00\n',
      );
      const scegli = async (nome) => {
        await apriImport(page, server);
        await page.locator('button[name=scegliFile]').click();
        const browserFile = page.locator('.modal.file-browser');
        await browserFile.locator('.fb-voce', { hasText: nome }).click();
        await browserFile.locator('.modal-piede .btn-primary').click();
        await page.locator('[data-testid=analisi-import]').waitFor();
        await page.locator('.imp-analizzando').waitFor({ state: 'detached' });
      };
      // The warning as the page writes it in `lingua`: its count, then its examples.
      const forme = { zero: '.molti', one: '.uno', two: '.due', few: '.pochi', other: '.molti', many: '.molti' };
      const atteso = (lingua, chiave, n, esempi) => {
        const d = dictionary(lingua);
        const forma = forme[new Intl.PluralRules(d.$locale).select(n)];
        const k = `imp.segn.${chiave}${d[`imp.segn.${chiave}${forma}`] !== undefined ? forma : n === 1 ? '.uno' : '.molti'}`;
        return testoIn(lingua, k, n, esempi.join(', '));
      };
      const segnali = async (attesi) => {
        for (const l of ['it', 'en', 'fr', 'de', 'sl']) {
          await page.locator('select[name=linguaInterfaccia]').selectOption(l);
          await page.locator('html').and(page.locator(`[lang^=${l}]`)).waitFor();
          for (const [chiave, n, esempi] of attesi)
            assert.equal(
              await page.locator(`[data-testid=segnali-import] [data-segnale=${chiave}]`).textContent(),
              atteso(l, chiave, n, esempi),
            );
        }
        await page.locator('select[name=linguaInterfaccia]').selectOption('it');
        await page.locator('html').and(page.locator('[lang^=it]')).waitFor();
      };
      const importa = async (nome, voci) => {
        const bottone = page.locator('button[name=importa]');
        assert.equal(await bottone.textContent(), testo('imp.btn.importa.molti', voci));
        await page.locator('input[name=nome]').fill(nome);
        await bottone.click();
        await page.locator('[data-testid=import-wizard]').waitFor({ state: 'detached', timeout: 60_000 });
        // The button counted what is stored.
        assert.equal(
          sql(`SELECT count(*) FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id WHERE p.nome='${nome}'`),
          String(voci),
        );
      };

      await scegli('Scritto.xlsx');
      // Every row an item of its own, chosen by hand: the rows without a code are no headings.
      const struttura = page.locator('select[name=struttura]');
      await struttura.selectOption('continua');
      await page.locator('.imp-analizzando').waitFor({ state: 'detached' });
      await struttura.selectOption('righe');
      await page.locator('.imp-analizzando').waitFor({ state: 'detached' });
      await page.locator('[data-testid=segnali-import] [data-segnale=notePiede]').waitFor();
      await segnali([
        ['notePiede', 2, ['Note:', '(*) I prezzi comprendono il trasporto a discarica.']],
        ['articoloSenzaTesto', 2, ['B.1.a', 'B.1.b']],
        ['formuleSenzaValore', 1, ['C.1']],
      ]);
      await page.screenshot({ path: join(process.env.E2E_SCREENSHOTS ?? tmpdir(), 'import-prezzario-segnali.png') });
      await importa('Scritto', 13);
      assert.equal(
        sql("SELECT count(*) FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id WHERE p.nome='Scritto' AND (codice='C.1' OR descrizione LIKE '%Note%')"),
        '0',
      );

      await scegli('Titoli.csv');
      await page.locator('select[name=struttura]').selectOption('continua');
      await page.locator('.imp-analizzando').waitFor({ state: 'detached' });
      await page.locator('[data-testid=segnali-import] [data-segnale=titoloInCoda]').waitFor();
      await segnali([
        ['titoloInCoda', 2, ['Murature e tramezzi', 'Opere di consolidamento e di risanamento delle strutture murarie in elevazione']],
      ]);
      await importa('Titoli', 4);
    });
  });

  test('a dropped file, a file without valid rows, and a PDF by its layouts', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      await writeFile(
        join(documentsDir, 'Elenco 2025.pdf'),
        pdfDiRighe([
          'PREZZARIO REGIONALE 2025',
          '1   E.01.001   Scavo di sbancamento              mc      12,50',
          '2   E.01.002   Muratura in mattoni pieni         mq      45,00',
          '3   E.01.003   Intonaco civile                   mq',
        ]),
      );
      const pdf = [];
      await page.route('**/ipc/import_pdf_analyze', async (route) => {
        pdf.push(JSON.parse(route.request().postData()).template);
        await route.continue();
      });
      await apriImport(page, server);

      // Dropped: the page hands the bytes to the program, which gives it a path to read.
      const lascia = (nome, contenuto) =>
        page.locator('button[name=scegliFile]').evaluate((card, [n, c]) => {
          const dt = new DataTransfer();
          dt.items.add(new File([c], n, { type: 'text/csv' }));
          card.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
        }, [nome, contenuto]);
      await lascia('senza prezzi.csv', 'Testo;Valore\nUno;\nDue;n.d.\n');
      await page.locator('[data-testid=anteprima-foglio]').waitFor();
      // No recognised word in the header: description from column 0, price from column 1.
      assert.equal(await page.locator('select[name=colDescrizione]').inputValue(), '0');
      assert.equal(await page.locator('select[name=colPrezzo]').inputValue(), '1');
      assert.equal(await page.locator('select[name=colCodice]').inputValue(), '');
      assert.equal(await page.locator('input[name=nome]').inputValue(), 'senza prezzi');
      assert.match(await page.locator('.imp-file').getAttribute('title'), /tarvomelin-import\/senza prezzi\.csv$/);
      await page.locator('[data-testid=analisi-import]').waitFor();
      assert.equal(await cifra(page, 'valid'), '0');
      assert.equal(await page.locator('button[name=importa]').isDisabled(), true);

      // A PDF: the layouts instead of the preview; the chosen one is analysed. The typed name
      // stays when another file is chosen.
      await page.locator('input[name=nome]').fill('Elenco regionale');
      await page.locator('button[name=cambiaFile]').click();
      const browserFile = page.locator('.modal.file-browser');
      await browserFile.locator('.fb-voce', { hasText: 'Elenco 2025.pdf' }).click();
      await browserFile.locator('.modal-piede .btn-primary').click();
      await page.locator('button[name=template-tabellare][aria-pressed=true]').waitFor();
      assert.equal(await page.locator('[data-testid=anteprima-foglio]').count(), 0);
      const importa = page.locator('button[name=importa]');
      await page.waitForFunction(() => document.querySelector('[data-kpi=total]')?.textContent === '3');
      assert.equal(await cifra(page, 'valid'), '2');
      assert.deepEqual(pdf, ['tabellare']);
      assert.equal(await page.locator('.imp-campione tbody tr').first().locator('td').first().textContent(), 'E.01.001');
      assert.equal(await page.locator('[data-segnale=codiciNonLetti]').count(), 0);
      // A sample row opens its printed page, with what was read boxed over it, a colour a field,
      // the clicked item's boxes marked.
      await page.locator('.imp-campione tbody tr.imp-cliccabile').nth(1).click();
      const foglio = page.locator('[data-testid=pagina-letta]');
      await foglio.locator('img').waitFor();
      await page.getByRole('heading', { name: testo('imp.pagina.tit', 1, 1) }).waitFor();
      assert.ok(await foglio.locator('img').evaluate((img) => img.complete && img.naturalWidth > 500));
      const scelte = async () =>
        (await foglio.locator('.imp-casella[data-scelta]').evaluateAll((el) => el.map((e) => e.dataset.campo))).sort();
      assert.deepEqual(await scelte(), ['codice', 'prezzo', 'testo', 'um']);
      // Over the page's lines, top down: the second item's boxes sit below the first's.
      const cima = (campo, scelta) =>
        foglio
          .locator(`.imp-casella[data-campo=${campo}]${scelta ? '[data-scelta]' : ':not([data-scelta])'}`)
          .first()
          .evaluate((e) => e.getBoundingClientRect().top);
      assert.ok((await cima('codice', true)) > (await cima('codice', false)));
      const colori = await foglio.locator('.imp-casella[data-scelta]').evaluateAll((el) =>
        Object.fromEntries(el.map((e) => [e.dataset.campo, getComputedStyle(e).borderTopColor])),
      );
      assert.equal(new Set(Object.values(colori)).size, 4, JSON.stringify(colori));
      if (process.env.TARVOMELIN_SCREENSHOT_DIR)
        await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'import-prezzario-pagina.png') });
      await page.locator('.imp-pagina-letta .modal-chiudi').click();
      await foglio.waitFor({ state: 'detached' });
      // Another layout reads the same text otherwise: here, nothing to import, and it says that
      // the three lines with a code made no item, showing them, in every language.
      await page.locator('button[name=template-descrittivo]').click();
      await page.waitForFunction(() => document.querySelector('[data-kpi=valid]')?.textContent === '0');
      assert.equal(pdf.at(-1), 'descrittivo');
      assert.equal(await page.locator('.imp-campione tbody tr.imp-cliccabile').count(), 0);
      assert.equal(await importa.isDisabled(), true);
      const righeNonLette =
        '1 E.01.001 Scavo di sbancamento mc 12,50 · 2 E.01.002 Muratura in mattoni pieni mq 45,00 · 3 E.01.003 Intonaco civile mq';
      for (const l of ['it', 'en', 'fr', 'de', 'sl']) {
        await page.locator('select[name=linguaInterfaccia]').selectOption(l);
        await page.locator('html').and(page.locator(`[lang^=${l}]`)).waitFor();
        assert.equal(
          await page.locator('[data-testid=segnali-import] [data-segnale=codiciNonLetti]').textContent(),
          testoIn(l, `imp.segn.codiciNonLetti.${l === 'sl' ? 'pochi' : 'molti'}`, 3, righeNonLette),
        );
      }
      await page.locator('select[name=linguaInterfaccia]').selectOption('it');
      await page.locator('html').and(page.locator('[lang^=it]')).waitFor();
      await page.locator('button[name=template-tabellare]').click();
      await page.waitForFunction(() => document.querySelector('[data-kpi=valid]')?.textContent === '2');
      assert.equal(await page.locator('input[name=nome]').inputValue(), 'Elenco regionale');
      assert.equal(await importa.textContent(), testo('imp.btn.importa.molti', 2));
      await page.screenshot({ path: join(process.env.E2E_SCREENSHOTS ?? tmpdir(), 'import-prezzario-pdf.png') });
      await importa.click();
      await toast(page, testo('imp.fatto.molti', 2), 'success');
      await page.locator('.prz-tabella tbody tr', { hasText: 'Elenco regionale' }).waitFor();
      assert.equal(sql("SELECT group_concat(codice || '=' || prezzo, ' ') FROM (SELECT v.codice, v.prezzo FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id WHERE p.nome='Elenco regionale' ORDER BY v.rowid)"),
        'E.01.001=12.5 E.01.002=45.0');

      // The page again, and back to the lists without importing.
      await page.getByRole('button', { name: testo('prz.importa') }).click();
      await page.getByRole('button', { name: testo('imp.indietro') }).click();
      await page.locator('[data-testid=stato-prezzari]').waitFor();
    });
  });
});
