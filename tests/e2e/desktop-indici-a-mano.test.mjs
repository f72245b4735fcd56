// The ISTAT indices typed by hand in the desktop window (Xvfb, 1200 × 800), in English, German and
// Italian: a user without a connection types a month the archive lacks as the language writes a
// month, finds an empty field for each of its twenty categories, types one value with the
// language's decimal mark on the real keyboard and sees it stored and marked as typed by hand.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { hasXvfb, startXvfb } from './desktop-harness.mjs';
import { apriFinestra } from './finestra.mjs';
import { attendiChe, testoIn } from './pagina.mjs';

// language: the month typed, the one stored, the value typed
const CASI = {
  en: ['02/2025', '2025-02', '101.5'],
  de: ['03.2025', '2025-03', '101,5'],
  it: ['04/2025', '2025-04', '101,5'],
};

describe('ISTAT indices by hand in the window', { skip: hasXvfb ? false : 'Xvfb or xdotool is not installed', timeout: 300_000 }, () => {
  let x;
  before(async () => {
    x = await startXvfb();
  });
  after(() => x?.stop());

  test('a month the archive lacks gets a field per category; a value typed in the language’s marks is stored by hand', async () => {
    const f = await apriFinestra(x.display, 'en');
    try {
      for (const [lingua, [scritto, mese, valore]] of Object.entries(CASI)) {
        await f.ipc('imposta_lingua_ui', { lingua });
        await f.inLingua(lingua);
        await f.vista('preferenze');
        await f.scrivi('input[name=meseTol]', scritto);

        const righe = await f.attendi(`${lingua}: twenty empty categories`, () => {
          const r = [...document.querySelectorAll('[data-testid=mese-tol] tbody tr')];
          return r.length === 20 && r.map((x) => x.dataset.fonte);
        });
        assert.ok(righe.every((fonte) => fonte === 'manca'), JSON.stringify(righe));
        assert.equal(await f.valuta(() => document.querySelector('[data-testid=tol-a-mano]').textContent), testoIn(lingua, 'pref.tol.incompleto.aMano'));

        await f.scrivi('input[name=indice-1]', valore);
        const fonte = await f.attendi(`${lingua}: the value marked as typed by hand`, () =>
          document.querySelector('tr[data-tol="1"][data-fonte=mano]')?.textContent);
        assert.ok(fonte.includes(testoIn(lingua, 'pref.tol.fonte.mano')), fonte);
        const salvati = await attendiChe(async () => (await f.ipc('indici_tol_mese', { mese })).valori, (v) => v.length === 1, `${lingua}: the value stored`);
        assert.deepEqual(salvati, [{ tol: 1, valore: 101.5, fonte: 'mano' }], lingua);
      }
    } finally {
      await f.stop();
    }
  });
});
