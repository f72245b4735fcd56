// Typing in the desktop window (WebKitGTK under Xvfb, real keys): on a bill of 200 rows, 100 keys
// typed at 20 ms each into a row's description all reach the field, which grows to show them, and
// the text typed is what the program stores once the field is left. How soon they show is
// measured by bench/finestra_battitura.mjs (target: within a second of the last key).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { hasXvfb, startXvfb, xdotool } from './desktop-harness.mjs';
import { apriFinestra } from './finestra.mjs';
import { attendiChe } from './pagina.mjs';

const RIGHE = 200;
// 100 characters: words of a real description, cut to length.
const TESTO = 'Rifacimento completo dell impianto elettrico con tubazioni sottotraccia e quadro di piano a norma di legge '.repeat(2).slice(0, 100);

describe('typing in the window', { skip: hasXvfb ? false : 'Xvfb or xdotool is not installed', timeout: 240_000 }, () => {
  let x;
  before(async () => {
    x = await startXvfb();
  });
  after(() => x?.stop());

  test('100 keys into a description of a 200-row bill all show and are stored', async () => {
    const f = await apriFinestra(x.display);
    try {
      assert.equal(TESTO.length, 100);
      const nome = 'Battitura';
      const p = await f.ipc('create_project', { input: { name: nome } });
      const c = await f.ipc('create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
      for (let i = 0; i < RIGHE; i++) {
        await f.ipc('create_riga', {
          computoId: c.id,
          input: { descrizione: `Voce ${i + 1} con una descrizione di qualche parola`, um: 'mq', qty: i + 1, prezzoUnitario: 10 + i },
        });
      }
      await f.scheda(nome, 'computo');
      const [prima] = await f.ipc('list_righe', { computoId: c.id });
      const campo = `tr[data-riga="${prima.id}"] textarea[name=descrizione]`;
      await f.attendi('the bill shown', (s) => !!document.querySelector(s), campo);
      await f.clic(campo);
      await f.attendi('the description holding the keyboard', (s) => document.activeElement?.matches(s), campo);
      await f.valuta((s) => {
        const a = document.querySelector(s);
        a.select();
        return true;
      }, campo);
      xdotool(x.display, 'type', '--delay', '20', '--', TESTO);
      const fineTasti = Date.now();
      for (const fine = fineTasti + 20_000; Date.now() < fine; await new Promise((r) => setTimeout(r, 20))) {
        if ((await f.valuta((s) => document.querySelector(s)?.value, campo)) === TESTO) break;
      }
      assert.equal(await f.valuta((s) => document.querySelector(s)?.value, campo), TESTO, 'the text on screen 20 s after the last key');
      // The field grew as the text wrapped: all of it shows.
      assert.ok(await f.valuta((s) => {
        const a = document.querySelector(s);
        return a.scrollHeight <= a.clientHeight + 1 && a.clientHeight > 30;
      }, campo), 'the description grew to show its whole text');
      xdotool(x.display, 'key', 'Tab');
      await attendiChe(() => f.ipc('list_righe', { computoId: c.id }), (r) => r[0].descrizione === TESTO, 'the description stored', 15_000);
    } finally {
      await f.stop();
    }
  });
});
