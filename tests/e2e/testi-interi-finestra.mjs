// Nothing cut at the window's size, in the desktop window itself (WebKitGTK under Xvfb), whose
// engine draws fonts, choosers and fields its own way: at its default size 1200 × 800 (the page
// 1200 × 775 below the menu bar) and at 1280 × 800, in the five languages, no field, chooser or
// cell holds a text wider than its box. The named views with what they must show first, then
// every top view and every tab of a project with its sub-tabs; views opened with the real mouse.
// Each view, once open, is measured at both sizes in turn, the window resized under it: the
// interface lays itself out by its style alone. The walk is long, so its parts run as files of
// their own, side by side: the named views, and every tab in some of the languages each.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { hasXvfb, startXvfb, waitFor } from './desktop-harness.mjs';
import { apriFinestra } from './finestra.mjs';
import { forme, formeGuaste, MISURE, NOMI_LUNGHI, preparaProgetto, tagliati } from './misure.mjs';
import { limite } from './harness.mjs';

/**
 * The room WebKitGTK's chooser keeps beside its text, within its padding, in px: 5 before the
 * text, and 5 + a 16 px arrow after it (Chromium keeps about 20). Seen on the screen: a text
 * given 20 or 22 px of room loses its last letter under the arrow, one given 26 shows whole.
 */
const FRECCIA = 26;

/** In the page: the errors it raised since `ascolta` was last called after a load. */
function errori() {
  return window.__erroriPagina ?? ['the page was loaded again without its error listener'];
}

/** In the page: starts writing down the page's uncaught errors. */
function ascolta() {
  if (!window.__erroriPagina) {
    window.__erroriPagina = [];
    addEventListener('error', (e) => window.__erroriPagina.push(e.message));
    addEventListener('unhandledrejection', (e) => window.__erroriPagina.push(String(e.reason)));
  }
  return true;
}

/**
 * In the page: whether the content under `.contenuto` holds and has not changed over the last
 * two readings (one reading every poll), a tab's lists having arrived.
 */
function ferma() {
  const ora = document.querySelector('.contenuto')?.innerHTML ?? '';
  const uguali = ora !== '' && ora === window.__fermaPrima ? (window.__fermaUguali ?? 0) + 1 : 0;
  window.__fermaPrima = ora;
  window.__fermaUguali = uguali;
  if (uguali < 2) return false;
  window.__fermaPrima = undefined;
  return true;
}

/** The options of each part's `describe`. */
export const OPZIONI = { skip: hasXvfb ? false : 'Xvfb or xdotool is not installed', timeout: limite(900_000) };

/**
 * The walk's part, the body of a `describe` made in the test file itself (so that the runner
 * counts its time for that file): `viste` the named views, else every top view and tab; in the
 * languages `lingue`, each view at every size of MISURE.
 */
export function testiInteriFinestra({ viste, lingue }) {
  return () => {
    let x;
    let f;
    let lib;
    let lista;
    const problemi = [];

    before(async () => {
      x = await startXvfb();
      f = await apriFinestra(x.display, lingue[0]);
      await f.valuta(ascolta);
      ({ lib, lista } = await preparaProgetto(f.ipc));
    });

    after(async () => {
      await f?.stop();
      x?.stop();
    });

    /** The page started again in `lingua`, its errors so far kept. */
    async function inLingua(lingua) {
      problemi.push(...(await f.valuta(errori)));
      await f.inLingua(lingua);
      await f.valuta(ascolta);
    }

    const misura = (radice) => f.valuta(tagliati, [radice, FRECCIA]);

    /** Runs `leggi(dove)` at each size in turn, the view as it is; `dove` names size and place. */
    const aOgniMisura = async (dove, leggi) => {
      for (const [larghezza, altezza] of MISURE) {
        await f.dimensiona(larghezza, altezza);
        // Two frames drawn at the new size: the fields that grow with their text take their new
        // height in the frame after their width changed.
        await f.valuta(() => {
          window.__fotogrammi = 0;
          requestAnimationFrame(() => requestAnimationFrame(() => (window.__fotogrammi = 2)));
          return true;
        });
        await f.attendi('two frames at the new size', () => window.__fotogrammi === 2);
        await leggi(`${larghezza} px, ${dove}`);
      }
    };
    // A view settles in a second or two; on a machine busy with other walks each reading of the
    // page may take seconds itself, and three are needed.
    const assestata = (vista) => f.attendi(`${vista} to settle`, ferma, null, 60_000);

    const aCasa = async () => {
      if (await f.valuta(() => !!document.querySelector('.briciola-link'))) await f.clic('.briciola-link');
      await f.vista('progetti');
      await f.attendi('the project list', () => !!document.querySelector('.prj-nome'));
    };

    const apriScheda = async (scheda) => {
      if (!(await f.valuta(() => !!document.querySelector('.briciola-link')))) await f.clic('.prj-nome');
      await f.clic(`.navbar [data-scheda=${scheda}]`);
      await f.attendi(`the tab ${scheda}`, (s) => !!document.querySelector(`.navbar [data-scheda=${s}][aria-selected=true]`), scheda);
    };

    /** The schedule shown in weeks or months, chosen in its own chooser. */
    const inScala = async (scala) => {
      await f.scegli('select[name=scala]', scala);
      await f.attendi(`the schedule in ${scala}`, (x) => !!document.querySelector(`.crono-tabella[data-scala=${x}] tfoot .crono-periodo.numero`), scala);
    };

    // Each named view: how to reach it, and what shows once it is loaded.
    const VISTE = [
      ['project list', aCasa, () => f.attendi('a project', () => !!document.querySelector('.prj-nome'))],
      [
        'bill',
        () => apriScheda('computo'),
        async () => {
          await f.attendi('the TOL and safety choosers and the search panel', () =>
            !!document.querySelector('.computo-tabella select[name=tol]') &&
            !!document.querySelector('.computo-tabella select[name=sic-voce]') &&
            !!document.querySelector('.cerca-testa select[name=elencoRicerca]'));
          await f.scegli('.cerca-testa select[name=elencoRicerca]', '');
          await f.attendi('the unit price', () => [...document.querySelectorAll('.computo-tabella input[name=prezzo]')].some((e) => /567/.test(e.value)));
        },
      ],
      ['quote', () => apriScheda('preventivo'), () => f.attendi('the quote', () => !!document.querySelector('.prev-tabella tr[data-voce] input[name=um]'))],
      [
        'weekly list',
        async () => {
          await apriScheda('dl');
          await f.clic('.dl-sotto [data-sotto=settimanali]');
        },
        async () => {
          await f.attendi('the weekly list', () => !!document.querySelector('.sett-editor tbody tr[data-riga] input[name=g7]')?.value);
          // The worker's long texts, typed in on the real keyboard once and kept.
          for (const [campo, testo] of Object.entries(NOMI_LUNGHI)) {
            const campi = `.sett-editor tbody tr[data-riga] textarea[name=${campo}]`;
            if ((await f.valuta((s) => document.querySelector(s).value, campi)) === testo) continue;
            await f.scrivi(campi, testo);
            await waitFor(`the ${campo} kept`, async () => (await f.ipc('list_righe_settimanali', { listaId: lista.id }))[0]?.[campo] === testo);
          }
        },
      ],
      ['schedule in weeks', () => apriScheda('crono'), () => inScala('settimane')],
      ['schedule in months', () => apriScheda('crono'), () => inScala('mesi')],
    ];

    if (viste) test('the bill beside the search panel, the quote, the weekly list, the schedule and the project list', async () => {
      const guasti = [];
      for (const lingua of lingue) {
        await inLingua(lingua);
        for (const [vista, apri, pronta] of VISTE) {
          await apri();
          await pronta();
          await aOgniMisura(`${lingua}, ${vista}`, async (dove) => {
            for (const t of await misura('.contenuto')) guasti.push(`${dove}: ${JSON.stringify(t)}`);
            guasti.push(...formeGuaste(dove, vista, await f.valuta(forme)));
          });
          if (vista === 'bill') {
            // The chooser with a list chosen: its name whole too.
            await f.scegli('.cerca-testa select[name=elencoRicerca]', lib.id);
            await aOgniMisura(`${lingua}, ${vista}, list chosen`, async (dove) => {
              for (const t of await misura('.cerca-testa')) guasti.push(`${dove}: ${JSON.stringify(t)}`);
            });
          }
        }
      }
      problemi.push(...(await f.valuta(errori)));
      assert.deepEqual(guasti, []);
      assert.deepEqual(problemi.splice(0), []);
    });

    if (!viste) test('every top view, every tab of a project and its sub-tabs', async () => {
      const guasti = [];
      const contenuto = (dove) =>
        aOgniMisura(dove, async (d) => {
          for (const t of await misura('.contenuto')) guasti.push(`${d}: ${JSON.stringify(t)}`);
        });
      for (const lingua of lingue) {
        await inLingua(lingua);
        await aCasa();
        for (const vista of await f.valuta(() => [...document.querySelectorAll('.navbar [data-vista]')].map((b) => b.dataset.vista))) {
          await f.vista(vista);
          await assestata(`${lingua}, ${vista}`);
          await contenuto(`${lingua}, ${vista}`);
        }
        await aCasa();
        await f.clic('.prj-nome');
        await f.attendi('the project tabs', () => !!document.querySelector('.navbar [data-scheda]'));
        for (const scheda of await f.valuta(() => [...document.querySelectorAll('.navbar [data-scheda]')].map((b) => b.dataset.scheda))) {
          await apriScheda(scheda);
          await assestata(`${lingua}, ${scheda}`);
          await contenuto(`${lingua}, ${scheda}`);
          // The tab's own sub-tabs, each in turn.
          for (const sotto of await f.valuta(() => [...document.querySelectorAll('.contenuto [data-sotto]')].map((b) => b.dataset.sotto))) {
            await f.clic(`.contenuto [data-sotto=${sotto}]`);
            await f.attendi(`the sub-tab ${sotto}`, (s) => !!document.querySelector(`.contenuto [data-sotto=${s}][aria-selected=true]`), sotto);
            await assestata(`${lingua}, ${scheda} › ${sotto}`);
            await contenuto(`${lingua}, ${scheda} › ${sotto}`);
          }
        }
      }
      problemi.push(...(await f.valuta(errori)));
      assert.deepEqual(guasti, []);
      assert.deepEqual(problemi.splice(0), []);
    });
  };
}
