// Keyboard only: the focus never falls to the page. A row deleted with the keyboard hands the
// focus to the row after it; the "Progetti" breadcrumb and the preferences' shortcut hand it to
// the heading of the view they show; the project's tabs are one Tab stop, walked with the arrows,
// Home and End; the rich text area shows its focus as every field does.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, emitUntil, progettoConComputo, testo } from './pagina.mjs';

/** What has the focus: null for the page itself, else its tag and the attributes that tell it. */
const fuoco = (page) =>
  page.evaluate(() => {
    const a = document.activeElement;
    if (!a || a === document.body || a === document.documentElement) return null;
    return {
      tag: a.tagName,
      name: a.getAttribute('name'),
      scheda: a.dataset.scheda ?? null,
      riga: a.closest('tr.riga')?.dataset.riga ?? null,
      testo: a.textContent?.trim().slice(0, 60) ?? '',
    };
  });

describe('the focus never falls to the page', { timeout: limite(120_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('a deletion, the breadcrumb, the preferences shortcut, the tab strip and the rich text area', async () => {
    await conProva(browser, { nome: 'tastiera', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const { computo: c } = await progettoConComputo(server, 'Tastiera');
      const righe = [];
      for (const d of ['Prima', 'Seconda', 'Terza'])
        righe.push(await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: d, qty: 1, prezzoUnitario: 1 } }));
      await apriProgetto(page, server, 'Tastiera', 'computo');

      // The second row's delete button, pressed and confirmed with the keyboard.
      const elimina = page.locator(`tr.riga[data-riga="${righe[1].id}"]`).getByTitle(testo('computo.riga.elimina'));
      await elimina.focus();
      await page.keyboard.press('Enter');
      const dialogo = page.locator('.modal');
      await dialogo.waitFor();
      await dialogo.getByRole('button', { name: testo('computo.elimina.ok') }).focus();
      await page.keyboard.press('Enter');
      await page.locator(`tr.riga[data-riga="${righe[1].id}"]`).waitFor({ state: 'detached' });
      const dopo = await attendiChe(() => fuoco(page), (f) => f?.riga === righe[2].id, 'after the deletion the focus is not in the next row');
      assert.equal(dopo.tag, 'BUTTON', 'the next row’s delete button');

      // The tab strip: one Tab stop, on the tab shown; the arrows, Home and End walk it.
      const computo = page.locator('.navbar [data-scheda=computo]');
      await computo.focus();
      await page.keyboard.press('Tab');
      const fuori = await fuoco(page);
      assert.equal(fuori?.scheda ?? null, null, `Tab stayed in the tab strip, on ${JSON.stringify(fuori)}`);
      await page.keyboard.press('Shift+Tab');
      assert.equal((await fuoco(page))?.scheda, 'computo', 'Shift+Tab comes back to the tab shown');
      const schede = await page.locator('.navbar [role=tab]').evaluateAll((t) => t.map((x) => x.dataset.scheda));
      const dove = schede.indexOf('computo');
      for (const [tasto, atteso] of [
        ['ArrowRight', schede[dove + 1]],
        ['ArrowLeft', 'computo'],
        ['End', schede.at(-1)],
        ['ArrowRight', schede[0]],
        ['End', schede.at(-1)],
        ['Home', schede[0]],
        ['ArrowLeft', schede.at(-1)],
        ['ArrowLeft', schede.at(-2)],
      ]) {
        await page.keyboard.press(tasto);
        assert.equal((await fuoco(page))?.scheda, atteso, tasto);
      }
      const fermate = await page.locator('.navbar [role=tab]').evaluateAll((t) => t.filter((x) => x.tabIndex === 0).length);
      assert.equal(fermate, 1, 'one Tab stop in the strip');
      // Enter shows the tab reached.
      await page.keyboard.press('Enter');
      await attendiChe(
        () => page.locator(`.navbar [data-scheda=${schede.at(-2)}]`).getAttribute('aria-selected'),
        (v) => v === 'true',
        'Enter did not show the tab reached',
      );

      // The rich text area of the reports shows its focus.
      await page.locator('.navbar [data-scheda=relazioni]').click();
      const area = page.locator('.editor-ricco').first();
      await area.waitFor();
      await area.focus();
      const anello = await area.evaluate((e) => getComputedStyle(e).outlineStyle);
      assert.notEqual(anello, 'none', 'the rich text area shows no focus');

      // The "Progetti" breadcrumb: the focus goes to the projects view's heading.
      const briciola = page.locator('.briciole .briciola-link');
      await briciola.focus();
      await page.keyboard.press('Enter');
      await page.locator('.prj-nome', { hasText: 'Tastiera' }).waitFor();
      const lista = await attendiChe(() => fuoco(page), (f) => f !== null, 'after the breadcrumb the focus fell to the page');
      assert.match(lista.tag, /^H[1-3]$|^MAIN$/, `after the breadcrumb: ${JSON.stringify(lista)}`);

      // The preferences' shortcut from a field of a project: the focus goes to their heading.
      await page.locator('.prj-nome', { hasText: 'Tastiera' }).click();
      const descrizione = page.locator('tr.riga [name=descrizione]').first();
      await descrizione.focus();
      // The window's menu and its Ctrl+, raise this event.
      await emitUntil(server, 'show-preferenze', null, page.locator('.vista-titolo', { hasText: testo('pref.titolo') }));
      const pref = await attendiChe(() => fuoco(page), (f) => f !== null, 'after the shortcut the focus fell to the page');
      assert.equal(pref.testo, testo('pref.titolo'), `after the shortcut: ${JSON.stringify(pref)}`);
    });
  });
});
