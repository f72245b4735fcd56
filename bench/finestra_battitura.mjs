// Types 100 keys at 20 ms each into a row's description of a 200-row bill in the desktop window
// (WebKitGTK under Xvfb, real keys through xdotool) and measures how long after the last key the
// whole text is in the field (target: within 1 s; a field that laid out the table around it at
// every key took 19 s on a loaded machine). A script, not a test: run it with
// `node bench/finestra_battitura.mjs` after the build (TARVOMELIN_BIN overrides the program's
// path; VOLTE how many times the text is typed).
import { startXvfb, xdotool } from '../tests/e2e/desktop-harness.mjs';
import { apriFinestra } from '../tests/e2e/finestra.mjs';

const RIGHE = 200;
const VOLTE = Number(process.env.VOLTE ?? 3);
const TESTO = 'rifacimento completo dell impianto elettrico con tubazioni sottotraccia e quadro di piano a norma di legge '
  .repeat(2)
  .slice(0, 100);

const x = await startXvfb();
const f = await apriFinestra(x.display);
try {
  const p = await f.ipc('create_project', { input: { name: 'Battitura' } });
  const c = await f.ipc('create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
  for (let i = 0; i < RIGHE; i++) {
    await f.ipc('create_riga', { computoId: c.id, input: { descrizione: `Voce ${i + 1}`, um: 'mq', qty: i + 1, prezzoUnitario: 10 + i } });
  }
  await f.scheda('Battitura', 'computo');
  const [prima] = await f.ipc('list_righe', { computoId: c.id });
  const campo = `tr[data-riga="${prima.id}"] textarea[name=descrizione]`;
  await f.attendi('the bill shown', (s) => !!document.querySelector(s), campo);
  const ritardi = [];
  for (let volta = 0; volta < VOLTE; volta++) {
    await f.clic(campo);
    await f.attendi('the description holding the keyboard', (s) => document.activeElement?.matches(s), campo);
    await f.valuta((s) => document.querySelector(s).select(), campo);
    xdotool(x.display, 'type', '--delay', '20', '--', TESTO);
    const fine = Date.now();
    await f.attendi('every key on screen', ([s, t]) => document.querySelector(s)?.value === t, [campo, TESTO], 60_000);
    ritardi.push(Date.now() - fine);
    xdotool(x.display, 'key', 'Tab');
  }
  console.log(`100 keys on screen after the last: ${ritardi.map((r) => `${r} ms`).join(', ')} (target: 1000 ms)`);
} finally {
  await f.stop();
  x.stop();
}
