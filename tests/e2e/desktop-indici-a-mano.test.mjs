// The ISTAT indices typed by hand in the desktop window (Xvfb, 1200 × 800), in German: a user
// without a connection opens a month the archive lacks, finds an empty field for each of its
// twenty categories, types one value with the German decimal comma and sees it stored and marked
// as typed by hand.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startWindow, startXvfb, waitFor } from './desktop-harness.mjs';
import { dictionary, VERSIONE_CONDIZIONI } from './pagina.mjs';

const de = dictionary('de');

/** Sends `cmd` through the window's bridge and waits for its answer ({ok} or {err}). */
async function ipcFinestra(w, cmd, args) {
  const chiave = `__risposta${Math.random().toString(36).slice(2)}`;
  await w.evaluate(`(window.webkit.messageHandlers.ipc.postMessage(${JSON.stringify(JSON.stringify({ cmd, args }))})
    .then((r) => { window.${chiave} = r; }), true)`);
  return JSON.parse(await waitFor(`the answer to ${cmd}`, () => w.evaluate(`window.${chiave} || null`)));
}

/** Types `testo` into the field `selettore` as a user does (focus, input, leave). */
function scrivi(w, selettore, testo) {
  return w.evaluate(`(() => {
    const campo = document.querySelector(${JSON.stringify(selettore)});
    campo.dispatchEvent(new FocusEvent('focus'));
    campo.value = ${JSON.stringify(testo)};
    campo.dispatchEvent(new Event('input', { bubbles: true }));
    campo.dispatchEvent(new FocusEvent('blur'));
    return true;
  })()`);
}

describe('ISTAT indices by hand in the window', { timeout: 180_000 }, () => {
  let x;
  before(async () => {
    x = await startXvfb();
  });
  after(() => x?.stop());

  test('a month the archive lacks gets a field per category; a value typed in German is stored by hand', async () => {
    const w = await startWindow(x.display);
    try {
      assert.deepEqual(await ipcFinestra(w, 'imposta_lingua_ui', { lingua: 'de' }), { ok: null });
      await w.evaluate(`(localStorage.setItem('tarvomelin.condizioni', JSON.stringify({ versione: '${VERSIONE_CONDIZIONI}', quando: '2026-08-03' })),
        localStorage.setItem('tarvomelin.startupHint', 'off'), localStorage.setItem('tarvomelin.lingua', 'de'), location.reload(), true)`);
      await waitFor('the project list', () =>
        w.evaluate(`!!document.querySelector('[data-vista=preferenze]') && !document.querySelector('[data-testid=splash]')`));
      assert.equal(await w.evaluate('document.documentElement.lang'), 'de');
      await w.evaluate(`(document.querySelector('[data-vista=preferenze]').click(), true)`);
      await waitFor('the month field', () => w.evaluate(`!!document.querySelector('input[name=meseTol]')`));
      await scrivi(w, 'input[name=meseTol]', '2025-02');

      const righe = await waitFor('twenty empty categories', () =>
        w.evaluate(`(() => { const r = [...document.querySelectorAll('[data-testid=mese-tol] tbody tr')];
          return r.length === 20 ? r.map((x) => x.dataset.fonte) : null; })()`));
      assert.ok(righe.every((f) => f === 'manca'), JSON.stringify(righe));
      assert.equal(await w.evaluate(`document.querySelector('[data-testid=tol-a-mano]').textContent`), de['pref.tol.incompleto.aMano']);

      await scrivi(w, 'input[name=indice-1]', '101,5');
      const fonte = await waitFor('the value marked as typed by hand', () =>
        w.evaluate(`(() => { const r = document.querySelector('tr[data-tol="1"][data-fonte=mano]'); return r ? r.textContent : null; })()`));
      assert.ok(fonte.includes(de['pref.tol.fonte.mano']), fonte);
      const mese = await ipcFinestra(w, 'indici_tol_mese', { mese: '2025-02' });
      assert.deepEqual(mese.ok.valori, [{ tol: 1, valore: 101.5, fonte: 'mano' }]);
    } finally {
      await w.stop();
    }
  });
});
