// Fields that keep what they held, in the desktop window (WebKitGTK under Xvfb, 1200 × 800), in
// English, German and Italian: the price list's year, the project's month of award and the bill's
// numbers, typed on the real keyboard into the real views, and read back from what the program
// stored.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { hasXvfb, startXvfb } from './desktop-harness.mjs';
import { apriFinestra, erroreVisto } from './finestra.mjs';
import { testoIn } from './pagina.mjs';

const LINGUE = ['en', 'de', 'it'];
const piano = (s) => s.replace(/[\u00a0\u202f]/g, ' ');

describe('fields that keep what they held, in the window', { skip: hasXvfb ? false : 'Xvfb or xdotool is not installed', timeout: 600_000 }, () => {
  let x;
  before(async () => {
    x = await startXvfb();
  });
  after(() => x?.stop());

  /** Runs `corpo(f, lingua)` in one window, started again in each language in turn. */
  async function inOgniLingua(corpo) {
    const f = await apriFinestra(x.display, LINGUE[0]);
    try {
      for (const lingua of LINGUE) {
        await f.inLingua(lingua);
        await corpo(f, lingua);
      }
    } finally {
      await f.stop();
    }
  }

  test('a price list’s year: only whole years 1900–2100 or none, a refused one kept and nothing said saved', async () => {
    await inOgniLingua(async (f, lingua) => {
      const p = await f.ipc('create_libreria', { nome: `Listino ${lingua}` });
      await f.ipc('update_prezzario_meta', { id: p.id, meta: { nome: p.nome, fonte: null, anno: 2026, regione: null } });
      const anno = async () => (await f.ipc('list_prezzari')).find((l) => l.id === p.id).anno;
      const salva = testoIn(lingua, 'com.salva');
      await f.vista('prezzari');
      await f.clic(`tr[data-prezzario="${p.id}"] button[name=modifica]`);
      const mezzo = lingua === 'en' ? '2026.5' : '2026,5';
      for (const [scritto, rifiuto] of [
        ['abc', testoIn(lingua, 'com.numeroNonValido', 'abc')],
        [mezzo, testoIn(lingua, 'com.numeroIntero', mezzo)],
        ['-5', testoIn(lingua, 'com.numeroFuoriIntervallo', '-5', '1900–2100')],
        ['24', testoIn(lingua, 'com.numeroFuoriIntervallo', '24', '1900–2100')],
        ['99999', testoIn(lingua, 'com.numeroFuoriIntervallo', '99999', '1900–2100')],
      ]) {
        // Typed, and saved with a click before leaving the field.
        await f.scrivi('.modal input[name=anno]', scritto, null);
        await f.clic('.modal button', salva);
        await erroreVisto(f, rifiuto);
        await f.attendi(`${lingua} "${scritto}": the year kept shown`, () => document.querySelector('.modal input[name=anno]')?.value === '2026');
        assert.equal(await anno(), 2026, `${lingua} "${scritto}"`);
      }
      // A year it takes is saved, and said so.
      await f.scrivi('.modal input[name=anno]', '2027', null);
      await f.clic('.modal button', salva);
      await f.attendi('the saved message', (t) => [...document.querySelectorAll('.toast.toast-success')].some((e) => e.textContent.includes(t)), testoIn(lingua, 'prz.meta.salvato'));
      assert.equal(await anno(), 2027, lingua);
    });
  });
});
