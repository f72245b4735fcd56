// The reading and writing rules of the number and month fields in the desktop window's own web
// engine (WebKitGTK under Xvfb), in English, German and Italian: its locale data decide how a
// month is written and which mark is the decimal one, as the browser's do in Chromium.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { hasXvfb, startWindow, startXvfb, waitFor } from './desktop-harness.mjs';
import { dictionary, VERSIONE_CONDIZIONI } from './pagina.mjs';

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
});
