// The keyboard finds its way back in the desktop window (WebKitGTK under Xvfb, real keys): a
// dialog opened with Enter and closed with Escape gives the focus back to the button that opened
// it, so the next Tab goes on from there; the about screen takes the focus as it opens and
// closes with Escape, the focus going back too.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { hasXvfb, startXvfb } from './desktop-harness.mjs';
import { apriFinestra } from './finestra.mjs';

const NUOVO = 'button[name=nuovoProgetto]';

describe('the keyboard finds its way back, in the window', { skip: hasXvfb ? false : 'Xvfb or xdotool is not installed', timeout: 120_000 }, () => {
  let x;
  before(async () => {
    x = await startXvfb();
  });
  after(() => x?.stop());

  test('a dialog opened with Enter and the about screen give the focus back when Escape closes them', async () => {
    const f = await apriFinestra(x.display);
    const sulNuovo = () => f.attendi('the focus on the new project button', (s) => document.activeElement?.matches(s), NUOVO);
    try {
      // To the button by Tab from the one before it, opened with Enter.
      await f.attendi('the project list', (s) => {
        const b = document.querySelector(s);
        const prima = document.querySelector('button[name=importaBackup]');
        prima?.focus();
        return !!b && document.activeElement === prima;
      }, NUOVO);
      await f.tasto('Tab');
      await sulNuovo();
      await f.tasto('Return');
      await f.attendi('the new project dialog with the focus', () => document.querySelector('.modal')?.contains(document.activeElement));
      await f.tasto('Escape');
      await f.attendi('the dialog closed', () => !document.querySelector('.modal'));
      await sulNuovo();
      await f.tasto('Tab');
      const dopo = await f.attendi('the focus moved on by Tab', (s) => {
        const b = document.querySelector(s);
        const a = document.activeElement;
        return a && a !== b && a !== document.body && [!!(b.compareDocumentPosition(a) & Node.DOCUMENT_POSITION_FOLLOWING), a.outerHTML.slice(0, 80)];
      }, NUOVO);
      assert.equal(dopo[0], true, `Tab went back before the button, to ${dopo[1]}`);

      // The about screen, from the program's menu.
      await f.valuta((s) => document.querySelector(s).focus(), NUOVO);
      await sulNuovo();
      assert.deepEqual(await f.w.send('click', 'info'), { ok: true });
      await f.attendi('the about screen with the focus', () => document.querySelector('[data-testid=about]')?.contains(document.activeElement));
      await f.tasto('Escape');
      await f.attendi('the about screen closed', () => !document.querySelector('[data-testid=about]'));
      await sulNuovo();
    } finally {
      await f.stop();
    }
  });
});
