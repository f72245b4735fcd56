// The reading and writing rules of the number and month fields in the desktop window's own web
// engine (WebKitGTK under Xvfb), in English, German and Italian: its locale data decide how a
// month is written and which mark is the decimal one, as the browser's do in Chromium.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { focusWindow, hasXvfb, startWindow, startXvfb, waitFor, xdotool } from './desktop-harness.mjs';
import { dictionary, testoIn, VERSIONE_CONDIZIONI } from './pagina.mjs';

describe('field rules in the desktop window', { skip: hasXvfb ? false : 'Xvfb or xdotool is not installed', timeout: 300_000 }, () => {
  let x;

  before(async () => {
    x = await startXvfb();
  });

  after(async () => {
    await x?.stop();
  });

  test('months and numbers read and written as each language writes them', async () => {
    // language: the month shown, a number in the other language's marks and the one meant, a
    // number in its own marks, 1.23456 and 1234.5 as a two-decimal field shows them
    const attesi = {
      en: { mese: '06/2024', altro: ['1.234,56', ['altri', 1234.56]], proprio: ['1,234.5', 1234.5], esatto: '1.23456', pieno: '1,234.50' },
      de: { mese: '06.2024', altro: ['1,234.56', ['altri', 1234.56]], proprio: ['1.234,5', 1234.5], esatto: '1,23456', pieno: '1.234,50' },
      it: { mese: '06/2024', altro: ['1,234.56', ['altri', 1234.56]], proprio: ['1.234,5', 1234.5], esatto: '1,23456', pieno: '1.234,50' },
    };
    const w = await startWindow(x.display);
    try {
      for (const [lingua, a] of Object.entries(attesi)) {
        const condizioni = JSON.stringify({ versione: VERSIONE_CONDIZIONI, quando: '2026-08-03' });
        await w.evaluate(`(localStorage.setItem('tarvomelin.condizioni', ${JSON.stringify(condizioni)}),
          localStorage.setItem('tarvomelin.lingua', '${lingua}'), location.reload(), true)`);
        const salva = dictionary(lingua)['com.salva'];
        await waitFor(`the page in ${lingua}`, () =>
          w.evaluate(`!!window.__tarvomelinProva && window.__tarvomelinProva.t('com.salva') === ${JSON.stringify(salva)}`),
        );
        const risposta = await w.evaluate(`(() => {
          const P = window.__tarvomelinProva;
          const leggi = (s) => { const r = P.leggiTestoNumero(s);
            return r.tipo === 'numero' ? r.valore : r.tipo === 'altriSegni' ? ['altri', r.valore] : null; };
          const mese = P.scriviMese('2024-06');
          return JSON.stringify({ mese, riletto: P.leggiMese(mese), altro: leggi(${JSON.stringify(a.altro[0])}),
            proprio: leggi(${JSON.stringify(a.proprio[0])}), esatto: P.scriviEsatto(1.23456, 2), pieno: P.scriviEsatto(1234.5, 2) });
        })()`);
        const got = JSON.parse(risposta);
        assert.deepEqual(
          { ...got, mese: got.mese.replace(/\u00a0/g, ' ') },
          { mese: a.mese, riletto: '2024-06', altro: a.altro[1], proprio: a.proprio[1], esatto: a.esatto, pieno: a.pieno },
          lingua,
        );
      }
    } finally {
      await w.stop();
    }
  });

  test('typed on the real keyboard, a number field refuses what it cannot keep and shows what it keeps', async () => {
    const anno = { decimali: 0, raggruppa: false, consentiVuoto: true, minimo: 1900, massimo: 2100 };
    // language: [options, value held, typed, committed (undefined: refused), refusal, shown after]
    const casi = {
      en: [
        [anno, 2026, '2026.5', undefined, testoIn('en', 'com.numeroIntero', '2026.5'), '2026'],
        [anno, 2026, '24', undefined, testoIn('en', 'com.numeroFuoriIntervallo', '24', '1900–2100'), '2026'],
        [{}, 10, '1.234,56', undefined, testoIn('en', 'com.numeroAltriSegni', '1.234,56', '1,234.56'), '10.00'],
        [{}, 10, '1.23456', 1.23456, null, '1.23456'],
      ],
      de: [
        [anno, 2026, '99999', undefined, testoIn('de', 'com.numeroFuoriIntervallo', '99999', '1900–2100'), '2026'],
        [{}, 10, '1,234.56', undefined, testoIn('de', 'com.numeroAltriSegni', '1,234.56', '1.234,56'), '10,00'],
        [{}, 10, '1.234,5', 1234.5, null, '1.234,50'],
      ],
      it: [
        [anno, 2026, 'abc', undefined, testoIn('it', 'com.numeroNonValido', 'abc'), '2026'],
        [{}, 10, '1,234.56', undefined, testoIn('it', 'com.numeroAltriSegni', '1,234.56', '1.234,56'), '10,00'],
        [{ decimali: 0 }, 33, '33,333', undefined, testoIn('it', 'com.numeroIntero', '33,333'), '33'],
      ],
    };
    const w = await startWindow(x.display);
    try {
      for (const [lingua, elenco] of Object.entries(casi)) {
        const condizioni = JSON.stringify({ versione: VERSIONE_CONDIZIONI, quando: '2026-08-03' });
        await w.evaluate(`(localStorage.setItem('tarvomelin.condizioni', ${JSON.stringify(condizioni)}),
          localStorage.setItem('tarvomelin.lingua', '${lingua}'), location.reload(), true)`);
        const salva = dictionary(lingua)['com.salva'];
        await waitFor(`the page in ${lingua}`, () =>
          w.evaluate(`!!window.__tarvomelinProva && window.__tarvomelinProva.t('com.salva') === ${JSON.stringify(salva)}
            && !document.querySelector('[data-testid=splash]')`),
        );
        // The keyboard to the window, as a window manager would give it.
        const xid = xdotool(x.display, 'search', '--onlyvisible', '--name', 'Tarvomelin').trim().split('\n')[0];
        await focusWindow(x.display, xid);
        for (const [opzioni, valore, scritto, atteso, rifiuto, mostrato] of elenco) {
          const caso = `${lingua} ${JSON.stringify(opzioni)} ${valore} ← "${scritto}"`;
          await w.evaluate(`(window.__tarvomelinProva.montaNumero(${JSON.stringify({ ...opzioni, value: valore })}), true)`);
          await waitFor(`the field of ${caso}`, () =>
            w.evaluate(`(() => { const c = document.querySelector('input[name=numeroProva]');
              if (!c) return false; c.focus(); return document.activeElement === c && c.selectionEnd === c.value.length; })()`),
          );
          xdotool(x.display, 'type', '--delay', '30', scritto);
          xdotool(x.display, 'key', 'Tab');
          const esito = JSON.parse(
            await waitFor(`the outcome of ${caso}`, () =>
              w.evaluate(`(() => { const e = window.__tarvomelinProva.esitiNumero();
                const commit = e.filter(([k]) => k === 'commit').map(([, v]) => v);
                const toast = [...document.querySelectorAll('.toast-error')].map((t) => t.textContent);
                const c = document.querySelector('input[name=numeroProva]');
                if (document.activeElement === c) return null;
                if (commit.length === 0 && !toast.some((t) => t.includes(${JSON.stringify(rifiuto ?? '')}))) return null;
                return JSON.stringify({ commit, toast, mostrato: c.value }); })()`),
            ),
          );
          if (atteso === undefined) assert.deepEqual(esito.commit, [], `${caso}: nothing committed`);
          else assert.deepEqual(esito.commit, [atteso], caso);
          assert.equal(esito.mostrato, mostrato, caso);
        }
      }
    } finally {
      await w.stop();
    }
  });
});
