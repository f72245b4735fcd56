// The shared pieces of the interface, in the built page: number reading and rounding, text
// lookup, the confirmation dialog's focus and keys, the toasts' timing, the file chooser.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, limite, startServer } from './harness.mjs';
import { accettaTermini, bridge, dictionary, testo } from './pagina.mjs';

describe('shared interface components', { timeout: limite(180_000) }, () => {
  let server;
  let browser;

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  async function apri({ orologio = false } = {}) {
    const context = await browser.newContext();
    await accettaTermini(context);
    const page = await context.newPage();
    if (orologio) await page.clock.install({ time: new Date('2026-09-15T08:00:00Z') });
    await page.goto(server.url);
    await bridge(page);
    if (orologio) {
      // Past the splash, then time stands still so that only runFor moves it.
      const adesso = await page.evaluate(() => Date.now());
      await page.clock.pauseAt(new Date(adesso + 2000));
    }
    await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
    return { context, page };
  }

  test('typed numbers are read with either separator; the other language\'s marks are refused', async () => {
    const { context, page } = await apri();
    try {
      // typed, Italian (decimal ","), English (decimal "."): a number, null for none, or
      // ['altri', n] for a text refused as written with the other marks, n being what was meant.
      const casi = [
        ['1.234', 1234, 1.234],
        ['12.5', 12.5, 12.5],
        ['0.500', 0.5, 0.5],
        ['1.234.567', 1234567, ['altri', 1234567]],
        ['20,52', 20.52, 20.52],
        ['1,234', 1.234, 1234],
        ['0,5', 0.5, 0.5],
        ['1.234,56', 1234.56, ['altri', 1234.56]],
        ['1,234.56', ['altri', 1234.56], 1234.56],
        ['€ 1.000,00', 1000, ['altri', 1000]],
        ['1.234,5', 1234.5, ['altri', 1234.5]],
        ['-1.234,5', -1234.5, ['altri', -1234.5]],
        ['1,234,567.5', ['altri', 1234567.5], 1234567.5],
        ['1,234,567', ['altri', 1234567], 1234567],
        ['1,2,3', null, null],
        ['1.2.3', null, null],
        ['1,5.2,5', null, null],
        ['-', null, null],
        ['', null, null],
        ['+', null, null],
        ["1'250,5 %", 1250.5, 1250.5],
        ['1e5', null, null],
        ['abc', null, null],
      ];
      const got = await page.evaluate(
        (c) =>
          c.map(([s]) =>
            [',', '.'].map((d) => {
              const l = window.__tarvomelinProva.leggiTestoNumero(s, d);
              return l.tipo === 'numero' ? l.valore : l.tipo === 'altriSegni' ? ['altri', l.valore] : null;
            }),
          ),
        casi,
      );
      casi.forEach(([typed, it, en], i) => {
        assert.deepEqual(got[i], [it, en], `"${typed}": got ${JSON.stringify(got[i])}, wanted ${JSON.stringify([it, en])}`);
      });
      // The plain reading refuses the same texts.
      assert.deepEqual(
        await page.evaluate(() => ['1.234,56', '1.234'].map((s) => window.__tarvomelinProva.leggiNumero(s, '.'))),
        [null, 1.234],
      );
    } finally {
      await context.close();
    }
  });

  test('amounts: exact on the decimals typed, ties away from zero, as the documents round', async () => {
    const { context, page } = await apri();
    try {
      // [operation, arguments, wanted]
      const casi = [
        ['round2', [1.005], 1.01],
        ['round2', [2.675], 2.68],
        ['round2', [8.325], 8.33],
        ['round2', [2.135], 2.14],
        ['round2', [1.004], 1],
        ['round2', [0.125], 0.13],
        ['round2', [-0.125], -0.13],
        ['round2', [-1.005], -1.01],
        ['round2', [-0.001], 0],
        ['round2', [10.2], 10.2],
        ['round2', [0], 0],
        ['round2', [123456.785], 123456.79],
        ['calcImporto', [1.5, 1.15], 1.73],
        ['calcImporto', [0.05, 0.7], 0.04],
        ['calcImporto', [0.005, 1], 0.01],
        ['calcImporto', [-1.5, 1.15], -1.73],
        ['calcImportoPct', [427, 0.5], 2.14],
        ['calcImportoPct', [1665, 0.5], 8.33],
        ['calcImportoPct', [427, 99.5], 424.87],
        ['calcImportoPct', [12.47, 22], 2.74],
        ['calcImportoPct', [192.29, 15], 28.84],
        // A quantity is priced as printed, at three decimals; a partial is its product at three.
        ['calcImportoQuantita', [15.869999999999997, 11.5], 182.51],
        ['calcImportoQuantita', [31.9975, 60.68], 1941.64],
        ['calcImportoQuantita', [-0.0015, 1000], -2],
        ['prodottoQuantita', [[3.25, 2.95]], 9.588],
        ['prodottoQuantita', [[5.4, 4.15]], 22.41],
        ['prodottoQuantita', [[1, 0.8, 2.1]], 1.68],
        ['sommaQuantita', [11.745 + 5.805, -1.68], 15.87],
        // A lump-sum row: the contract amount × the executed percentage at four decimals, from
        // the quantity the editor stores for the typed percentage (p ÷ 100 × the bill's quantity).
        ['percentualeCorpo', [(33.333 / 100) * 1, 1], 33.333],
        ['percentualeCorpo', [(12.3456 / 100) * 7, 7], 12.3456],
        ['percentualeCorpo', [5, 0], 0],
        ['calcImportoCorpo', [(33.333 / 100) * 1, 1, 100000], 33333],
        ['calcImportoCorpo', [(12.3456 / 100) * 7, 7, 1000], 864.19],
        ['calcImportoCorpo', [(50 / 100) * 2.5, 2.5, 4.21], 5.27],
      ];
      const got = await page.evaluate(
        (c) => c.map(([f, args]) => window.__tarvomelinProva[f](...args)),
        casi,
      );
      casi.forEach(([f, args, wanted], i) =>
        assert.ok(Object.is(got[i], wanted), `${f}(${args.join(', ')}): got ${got[i]}, wanted ${wanted}`),
      );
    } finally {
      await context.close();
    }
  });

  test('a number field refuses a word, the other marks, a value out of range or decimals it cannot keep', async () => {
    const { context, page } = await apri();
    try {
      const campo = page.locator('input[name=numeroProva]');
      const giorni = { decimali: 0, minimo: 0 };
      const indice = { decimali: 1, raggruppa: false, consentiVuoto: true, minimo: 0, minimoEscluso: true };
      const anno = { decimali: 0, raggruppa: false, consentiVuoto: true, minimo: 1900, massimo: 2100 };
      const nonNumero = (s) => testo('com.numeroNonValido', s);
      const fuori = (s, r) => testo('com.numeroFuoriIntervallo', s, r);
      const intero = (s) => testo('com.numeroIntero', s);
      const altri = (s, n) => testo('com.numeroAltriSegni', s, n);
      // [options, value held, typed, committed (undefined: refused), refusal, shown after]
      const casi = [
        [{}, 12.5, 'abc', undefined, nonNumero('abc'), '12,50'],
        [{}, 12.5, '1.234,5', 1234.5, null, '1.234,50'],
        [{}, 12.5, '1,234.56', undefined, altri('1,234.56', '1.234,56'), '12,50'],
        [{}, 12.5, '1,234,567', undefined, altri('1,234,567', '1.234.567'), '12,50'],
        [{}, 12.5, '1,2,3', undefined, nonNumero('1,2,3'), '12,50'],
        // Every decimal kept is shown; an amount keeps cents.
        [{}, 1, '1,23456', 1.23456, null, '1,23456'],
        [{}, 1, '1.23456', 1.23456, null, '1,23456'],
        // No field takes a number beyond 10^15: the program stores none.
        [{}, 12.5, '1.000.000.000.000.002', undefined, fuori('1.000.000.000.000.002', '±10¹⁵'), '12,50'],
        [{ decimali: 0 }, 7, '-2000000000000000', undefined, fuori('-2000000000000000', '±10¹⁵'), '7'],
        [{}, 12.5, '1.000.000.000.000.000', 1e15, null, '1.000.000.000.000.000,00'],
        [{ centesimi: true }, 1, '1,23456', 1.23, null, '1,23'],
        [indice, 110.3, '11,44', 11.44, null, '11,44'],
        // A field of whole numbers takes none with decimals.
        [{ decimali: 0 }, 10, '7,5', undefined, intero('7,5'), '10'],
        [{ decimali: 0, consentiVuoto: true }, 33, '33,333', undefined, intero('33,333'), '33'],
        [{ decimali: 0 }, 0, '-2,5', undefined, intero('-2,5'), '0'],
        [{ decimali: 0 }, 0, '1.000', 1000, null, '1.000'],
        [{ decimali: 0, consentiVuoto: true }, 12, 'dodici', undefined, nonNumero('dodici'), '12'],
        [{ decimali: 0, consentiVuoto: true }, 12, '', null, null, ''],
        [giorni, 30, '-5', undefined, fuori('-5', '≥ 0'), '30'],
        [giorni, 30, '0', 0, null, '0'],
        [giorni, 30, '', 0, null, '0'],
        [giorni, 90, 'novanta', undefined, nonNumero('novanta'), '90'],
        [indice, 110.3, '0,0', undefined, fuori('0,0', '> 0'), '110,3'],
        [indice, 110.3, 'alto', undefined, nonNumero('alto'), '110,3'],
        [indice, 110.3, '-3', undefined, fuori('-3', '> 0'), '110,3'],
        [indice, 110.3, '101,5', 101.5, null, '101,5'],
        [indice, 110.3, '', null, null, ''],
        // A year: whole, 1900 to 2100, or empty.
        [anno, 2026, 'abc', undefined, nonNumero('abc'), '2026'],
        [anno, 2026, '2026,5', undefined, intero('2026,5'), '2026'],
        [anno, 2026, '-5', undefined, fuori('-5', '1900–2100'), '2026'],
        [anno, 2026, '24', undefined, fuori('24', '1900–2100'), '2026'],
        [anno, 2026, '99999', undefined, fuori('99999', '1900–2100'), '2026'],
        [anno, 2026, '2100', 2100, null, '2100'],
        [anno, 2026, '1900', 1900, null, '1900'],
        [anno, 2026, '', null, null, ''],
      ];
      for (const [opzioni, valore, scritto, atteso, rifiuto, mostrato] of casi) {
        const caso = `${JSON.stringify(opzioni)} ${valore} ← "${scritto}"`;
        await page.evaluate((o) => window.__tarvomelinProva.montaNumero(o), { ...opzioni, value: valore });
        await campo.fill(scritto);
        await campo.press('Tab');
        const esiti = await page.evaluate(() => window.__tarvomelinProva.esitiNumero());
        const commit = esiti.filter(([k]) => k === 'commit').map(([, v]) => v);
        const cambi = esiti.filter(([k]) => k === 'change').map(([, v]) => v);
        if (atteso === undefined) {
          assert.deepEqual(commit, [], `${caso}: nothing committed`);
          assert.ok(cambi.every((v) => v === valore), `${caso}: only the value held handed over, got ${cambi}`);
          await page.locator('.toast-error', { hasText: rifiuto }).first().waitFor({ timeout: 5000 });
        } else {
          assert.deepEqual(commit, [atteso], caso);
          assert.equal(cambi.at(-1), atteso, `${caso}: the last value handed over while typing`);
        }
        assert.equal(await campo.inputValue(), mostrato, caso);
      }
    } finally {
      await context.close();
    }
  });

  test('dates show and read in each interface language, day, month and year in its order', async () => {
    const { context, page } = await apri();
    try {
      // language, 2026-12-04 as shown
      const lingue = [
        ['it', '04/12/2026'],
        ['en', '04/12/2026'],
        ['fr', '04/12/2026'],
        ['de', '04.12.2026'],
        ['sl', '04. 12. 2026'],
      ];
      // typed, the day read (the same in every language: all five write day, month, year)
      const casi = [
        ['05.12.2026', '2026-12-05'],
        ['5/12/2026', '2026-12-05'],
        [' 5-12-2026 ', '2026-12-05'],
        ['5 12 2026', '2026-12-05'],
        ['5. 12. 2026.', '2026-12-05'],
        ['29.02.2028', '2028-02-29'],
        ['31.12.1999', '1999-12-31'],
        ['29.02.2026', null],
        ['31.02.2026', null],
        ['31/04/2026', null],
        ['0.12.2026', null],
        ['12/31/2026', null],
        ['5.12.26', null],
        ['2026-12-05', null],
        ['5.12', null],
        ['5.12.2026.1', null],
        ['5 dic 2026', null],
        ['', null],
      ];
      const got = await page.evaluate(
        ([lingue, casi]) =>
          lingue.map(([, , locale]) => {
            const { leggiData, scriviData } = window.__tarvomelinProva;
            const mostrato = scriviData('2026-12-04', locale);
            return { mostrato, riletto: leggiData(mostrato, locale), letti: casi.map(([s]) => leggiData(s, locale)) };
          }),
        [lingue.map(([l, m]) => [l, m, dictionary(l)['$locale']]), casi],
      );
      lingue.forEach(([lingua, mostrato], i) => {
        assert.equal(got[i].mostrato.replace(/\u00a0/g, ' '), mostrato, lingua);
        assert.equal(got[i].riletto, '2026-12-04', `${lingua}: its own text read back`);
        casi.forEach(([typed, wanted], j) => assert.equal(got[i].letti[j], wanted, `${lingua} "${typed}"`));
      });
      // The order is the locale's: a month-first locale reads the same digits another way; a
      // stored text that is no day is shown as it is.
      const altro = await page.evaluate(() => {
        const { leggiData, scriviData } = window.__tarvomelinProva;
        return [leggiData('12/05/2026', 'en-US'), scriviData('2025-02-30', 'it-IT'), scriviData('', 'it-IT')];
      });
      assert.deepEqual(altro, ['2026-12-05', '2025-02-30', '']);
    } finally {
      await context.close();
    }
  });

  test('months show and read in each interface language and are stored year first', async () => {
    const { context, page } = await apri();
    try {
      // language, 2024-06 as shown
      const lingue = [
        ['it', '06/2024'],
        ['en', '06/2024'],
        ['fr', '06/2024'],
        ['de', '06.2024'],
        ['sl', '06. 2024'],
      ];
      // typed, the month read (the same in every language)
      const casi = [
        ['06/2024', '2024-06'],
        ['6/2024', '2024-06'],
        ['06.2024', '2024-06'],
        [' 6. 2024 ', '2024-06'],
        ['6-2024', '2024-06'],
        ['2024-06', '2024-06'],
        ['2024/6', '2024-06'],
        ['12/1999', '1999-12'],
        ['13/2024', null],
        ['00/2024', null],
        ['6/24', null],
        ['06/2024/01', null],
        ['062024', null],
        ['giugno 2024', null],
        ['2024', null],
        ['', null],
      ];
      const got = await page.evaluate(
        ([lingue, casi]) =>
          lingue.map(([, , locale]) => {
            const { leggiMese, scriviMese } = window.__tarvomelinProva;
            const mostrato = scriviMese('2024-06', locale);
            return { mostrato, riletto: leggiMese(mostrato), letti: casi.map(([s]) => leggiMese(s)) };
          }),
        [lingue.map(([l, m]) => [l, m, dictionary(l)['$locale']]), casi],
      );
      lingue.forEach(([lingua, mostrato], i) => {
        assert.equal(got[i].mostrato.replace(/\u00a0/g, ' '), mostrato, lingua);
        assert.equal(got[i].riletto, '2024-06', `${lingua}: its own text read back`);
        casi.forEach(([typed, wanted], j) => assert.equal(got[i].letti[j], wanted, `${lingua} "${typed}"`));
      });
      // A stored text that is no month is shown as it is.
      const altro = await page.evaluate(() => ['giugno 2024', '2024-13'].map((m) => window.__tarvomelinProva.scriviMese(m, 'it-IT')));
      assert.deepEqual(altro, ['giugno 2024', '2024-13']);
      // A list of months, as the five languages write them or as stored; the first piece that is
      // no month is named.
      const elenchi = [
        ['02/2026 03/2026, 04/2026', { mesi: ['2026-02', '2026-03', '2026-04'] }],
        ['02. 2026 03. 2026', { mesi: ['2026-02', '2026-03'] }],
        ['02.2026;2026-03', { mesi: ['2026-02', '2026-03'] }],
        ['02/2026 marzo', { nonMese: 'marzo' }],
        ['02/2026 13/2026', { nonMese: '13/2026' }],
        ['', { mesi: [] }],
      ];
      const letti = await page.evaluate((c) => c.map(([s]) => window.__tarvomelinProva.leggiElencoMesi(s)), elenchi);
      elenchi.forEach(([s, atteso], i) => assert.deepEqual(letti[i], atteso, `"${s}"`));
    } finally {
      await context.close();
    }
  });

  test('text lookup falls back to the key, fills placeholders and picks the plural', async () => {
    const { context, page } = await apri();
    try {
      const got = await page.evaluate(() => {
        const { t, tPlurale, dataLunga, scriviNumero } = window.__tarvomelinProva;
        return {
          missing: t('chiave.che.non.esiste', 'x'),
          errore: t('com.errore', 'disco pieno'),
          zero: tPlurale('cert.giorni', 0),
          one: tPlurale('cert.giorni', 1),
          many: tPlurale('cert.giorni', 12),
          data: dataLunga('2026-08-02'),
          nonData: dataLunga('2026-agosto-02'),
          numero: scriviNumero(0),
          grande: scriviNumero(1234567.891, 2),
        };
      });
      assert.equal(got.missing, 'chiave.che.non.esiste');
      assert.equal(got.errore, testo('com.errore', 'disco pieno'));
      assert.equal(got.zero, testo('cert.giorni.molti', 0));
      assert.equal(got.one, testo('cert.giorni.uno', 1));
      assert.equal(got.many, testo('cert.giorni.molti', 12));
      assert.equal(got.data, '2 agosto 2026');
      assert.equal(got.nonData, '2026-agosto-02');
      assert.equal(got.numero, '0,00');
      assert.equal(got.grande, '1.234.567,891');
    } finally {
      await context.close();
    }
  });

  test('a count takes the form and the grouping of each language', async () => {
    const { context, page } = await apri();
    try {
      // [language, count, form]: French says 0 with its singular, Slovenian has a dual and a
      // plural of three and four, and all of them group a count of four figures.
      const casi = [
        ['it', 0, 'molti'], ['it', 1, 'uno'], ['it', 2862, 'molti'],
        ['en', 1, 'uno'], ['en', 2, 'molti'], ['en', 2862, 'molti'],
        ['fr', 0, 'uno'], ['fr', 1, 'uno'], ['fr', 2, 'molti'], ['fr', 2862, 'molti'],
        ['de', 0, 'molti'], ['de', 1, 'uno'], ['de', 2862, 'molti'],
        ['sl', 1, 'uno'], ['sl', 2, 'due'], ['sl', 3, 'pochi'], ['sl', 4, 'pochi'], ['sl', 5, 'molti'],
        ['sl', 101, 'uno'], ['sl', 102, 'due'], ['sl', 103, 'pochi'], ['sl', 2862, 'molti'],
      ];
      const scritto = { it: '2.862', en: '2,862', fr: '2\u202f862', de: '2.862', sl: '2.862' };
      const got = await page.evaluate(async (casi) => {
        const { setLingua, linguaComunicata, tPlurale } = window.__tarvomelinProva;
        const out = [];
        for (const [lingua, n] of casi) {
          await setLingua(lingua);
          out.push([tPlurale('imp.btn.importa', n), tPlurale('ana.cerca.tutte', n)]);
        }
        // The program keeps the language and the next page adopts it: Italian must have reached
        // it before this page closes.
        await setLingua('it');
        await linguaComunicata();
        return out;
      }, casi);
      casi.forEach(([lingua, n, forma], i) => {
        const d = dictionary(lingua);
        const conteggio = n === 2862 ? scritto[lingua] : String(n);
        assert.equal(got[i][0], d[`imp.btn.importa.${forma}`].replace('{0}', conteggio), `${lingua} ${n}`);
        // A form the language does not write out for this text is its ".molti".
        const altra = d[`ana.cerca.tutte.${forma}`] ?? d['ana.cerca.tutte.molti'];
        assert.equal(got[i][1], altra.replace('{0}', conteggio), `${lingua} ${n}`);
      });
      assert.equal(got[casi.findIndex(([l, n]) => l === 'sl' && n === 2862)][0], 'Uvozi 2.862 postavk');
    } finally {
      await context.close();
    }
  });

  test('the confirmation keeps Tab inside, answers false on Escape and the backdrop, true on confirm', async () => {
    const { context, page } = await apri();
    try {
      const chiedi = () =>
        page.evaluate(() => {
          window.__esito = undefined;
          window.__tarvomelinProva
            .conferma({ titolo: 'Eliminare la voce?', testo: 'Riga uno\nRiga due', etichettaOk: 'Elimina' })
            .then((v) => (window.__esito = v));
        });
      const esito = () => page.waitForFunction(() => window.__esito !== undefined).then(() => page.evaluate(() => window.__esito));
      const focused = () => page.evaluate(() => document.activeElement?.textContent?.trim());

      await chiedi();
      const dialog = page.getByRole('dialog');
      await dialog.waitFor();
      assert.equal(await page.locator('.conferma-testo').innerText(), 'Riga uno\nRiga due');
      await page.waitForFunction(() => document.activeElement?.closest('[role=dialog]'));
      assert.equal(await focused(), '✕', 'the first button takes the focus');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), testo('com.annulla'));
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'Elimina');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), '✕', 'Tab on the last goes back to the first');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(), 'Elimina', 'Shift+Tab on the first goes to the last');
      // A focus found outside the dialog is brought back to its first element.
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press('Tab');
      assert.equal(await focused(), '✕');
      await page.keyboard.press('Escape');
      assert.equal(await esito(), false);
      await dialog.waitFor({ state: 'detached' });

      await chiedi();
      await dialog.waitFor();
      await page.mouse.click(5, 5);
      assert.equal(await esito(), false, 'a press on the backdrop cancels');

      await chiedi();
      await dialog.getByText('Elimina', { exact: true }).click();
      assert.equal(await esito(), true);
      await dialog.waitFor({ state: 'detached' });
    } finally {
      await context.close();
    }
  });

  test('each toast stays 3.2 s from its own start; two alike are never merged', async () => {
    const { context, page } = await apri({ orologio: true });
    try {
      await page.evaluate(() => {
        window.__tarvomelinProva.toast('Salvato');
        window.__tarvomelinProva.toast('Salvato', 'success');
      });
      const toasts = page.locator('.toast');
      assert.equal(await toasts.count(), 2);
      assert.deepEqual(await toasts.evaluateAll((t) => t.map((x) => x.className)), ['toast toast-default', 'toast toast-success']);
      await page.clock.runFor(1000);
      await page.evaluate(() => window.__tarvomelinProva.toast('Errore', 'error'));
      await page.clock.runFor(2199);
      assert.equal(await toasts.count(), 3);
      await page.clock.runFor(1);
      assert.equal(await toasts.count(), 1, 'the first two go at 3,200 ms');
      await page.clock.runFor(999);
      assert.equal(await toasts.count(), 1);
      await page.clock.runFor(1);
      assert.equal(await toasts.count(), 0);
    } finally {
      await context.close();
    }
  });

  test('a failed command shows the program’s message in the error toast', async () => {
    const { context, page } = await apri();
    try {
      // The sample-data call is sent to a command the program does not have, so that the
      // program itself produces the failure and its message.
      await page.route('**/ipc/create_demo_data', (route) =>
        route.continue({ url: route.request().url().replace('create_demo_data', 'comando_inesistente') }),
      );
      await page.click('[data-vista=preferenze]');
      await page.click('button[name=creaEsempio]');
      const toast = page.locator('.toast-error');
      await toast.waitFor();
      assert.equal(await toast.textContent(), 'command comando_inesistente not found');
      assert.equal(await page.isEnabled('button[name=creaEsempio]'), true, 'the button is usable again');
    } finally {
      await context.close();
    }
  });

  test('the browser’s file chooser lists folders and answers absolute paths', async (t) => {
    const { context, page } = await apri();
    try {
      const listed = await page.evaluate(async () => {
        const r = await fetch('/shell/list_dir', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Tarvomelin-Token': sessionStorage.getItem('tarvomelin.token') },
          body: JSON.stringify({ path: '/' }),
        });
        return r.json();
      });
      if (!listed.ok) {
        t.skip(`waits for the list_dir service (${listed.err})`);
        return;
      }
      await page.evaluate(() => {
        window.__scelta = undefined;
        window.__tarvomelinProva.apriFile({ title: 'Scegli', directory: true, defaultPath: '/' }).then((v) => (window.__scelta = v));
      });
      const dialog = page.getByRole('dialog');
      await dialog.waitFor();
      await page.waitForFunction(() => document.activeElement?.classList.contains('fb-percorso'));
      await dialog.locator('.fb-dir', { hasText: /^tmp$/ }).dblclick();
      await page.waitForFunction(() => document.querySelector('.fb-percorso').value === '/tmp');
      await dialog.locator('.btn-primary').click();
      await page.waitForFunction(() => window.__scelta !== undefined);
      assert.equal(await page.evaluate(() => window.__scelta), '/tmp');

      await page.evaluate(() => {
        window.__scelta = undefined;
        window.__tarvomelinProva.salvaFile({ defaultPath: '/tmp/computo.xlsx' }).then((v) => (window.__scelta = v));
      });
      await dialog.waitFor();
      assert.equal(await page.inputValue('input[name=nomeFile]'), 'computo.xlsx');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.__scelta !== undefined);
      assert.equal(await page.evaluate(() => window.__scelta), null, 'cancelling answers null');
    } finally {
      await context.close();
    }
  });
});
