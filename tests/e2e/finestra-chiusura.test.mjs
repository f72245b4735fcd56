// Closing the desktop window (WebKitGTK under Xvfb, real keys) right after typing keeps what was
// typed: the identifying data and a report, closed by the close button's request, the window
// menu's "Close" and the end of the session, each before its view's save timer has run; the
// text is read from the database file once the program has ended.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { closeAsWindowManager, hasXvfb, startXvfb, waitFor, xdotool } from './desktop-harness.mjs';
import { apriFinestra } from './finestra.mjs';

const stored = (f, sql) => execFileSync('sqlite3', [join(f.w.dataDir, 'tarvomelin.sqlite'), sql], { encoding: 'utf8' }).trim();

// What is typed where, and where the program keeps it.
const VISTE = {
  async anagrafica(f, display, p) {
    const testo = 'Via dei Mille 12, Udine';
    await f.scheda(p.name, 'anagrafica');
    await f.scrivi('input[name=location]', testo, null);
    return [testo, () => stored(f, `SELECT location FROM projects WHERE id='${p.id}'`)];
  },
  async relazione(f, display, p) {
    const testo = 'Relazione tecnica illustrativa';
    await f.scheda(p.name, 'relazioni');
    await f.clic('.editor-ricco');
    await f.attendi('the report’s text area in use', () => document.activeElement?.matches('.editor-ricco'));
    xdotool(display, 'type', '--delay', '20', '--', testo);
    await f.attendi('the text in the report', (t) => document.querySelector('.editor-ricco')?.textContent.includes(t), testo);
    return [testo, () => stored(f, `SELECT corpo FROM relazioni WHERE project_id='${p.id}'`)];
  },
};

// How the window is asked to close: each readied before typing, so that the close comes before
// the view's own timer saves; the readied close is run right after.
const CHIUSURE = {
  async pulsante(f, display) {
    const xid = xdotool(display, 'search', '--onlyvisible', '--name', 'Tarvomelin').trim().split('\n')[0];
    return closeAsWindowManager(display, xid);
  },
  async menu(f, display) {
    const titolo = (await f.w.send('geometry', 'menu-3')).rect;
    return async () => {
      xdotool(display, 'mousemove', String(titolo.x + 5), String(titolo.y + 5), 'click', '1');
      const voce = await waitFor('the window menu open', async () => (await f.w.send('geometry', 'close-window')).rect);
      xdotool(display, 'mousemove', String(voce.x + 10), String(voce.y + 5), 'click', '1');
    };
  },
  async fineSessione(f) {
    return () => f.w.signal('SIGTERM');
  },
};

describe('closing the window keeps what was typed', { skip: hasXvfb ? false : 'Xvfb or xdotool is not installed', timeout: 300_000 }, () => {
  let x;
  before(async () => {
    x = await startXvfb();
  });
  after(() => x?.stop());

  for (const [vista, chiusura] of [
    ['anagrafica', 'pulsante'],
    ['relazione', 'menu'],
    ['anagrafica', 'fineSessione'],
  ]) {
    test(`${vista}, closed by ${chiusura} right after typing`, async () => {
      const f = await apriFinestra(x.display);
      try {
        const p = await f.ipc('create_project', { input: { name: `Chiusura ${vista} ${chiusura}` } });
        const chiudi = await CHIUSURE[chiusura](f, x.display);
        const [testo, letto] = await VISTE[vista](f, x.display, p);
        await chiudi();
        const fine = await Promise.race([f.w.exited, new Promise((r) => setTimeout(() => r('still open'), 10_000))]);
        assert.deepEqual(fine, { code: 0, signal: null }, f.w.output());
        assert.ok(letto().includes(testo), `${vista}: "${testo}" not stored, found "${letto()}"`);
      } finally {
        await f.stop();
      }
    });
  }
});
