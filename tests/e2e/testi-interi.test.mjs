// Nothing cut at the window's size: in Chromium against the real program, at 1200 × 800 and
// 1280 × 800 and in the five languages switched through the interface's own setting, no field,
// chooser or cell holds a text wider than its box. The bill beside the search panel, the quote,
// the weekly list, the schedule in weeks and the project list first, with what they must show;
// then every top view and every tab of a project.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, startServer } from './harness.mjs';
import { accettaTermini, attendiChe, caricaPagina, preparaArchivio } from './pagina.mjs';

const MISURE = [
  [1200, 800],
  [1280, 800],
];
const LINGUE = ['it', 'en', 'fr', 'de', 'sl'];
const LUNGA =
  'Muratura in mattoni semipieni con malta bastarda, compresi i tagli, gli sfridi, i ponteggi di servizio e ogni altro onere';

/**
 * In the page: every shown element under `radice` whose text is wider than its box, as
 * [what, text, px needed, px available]. A field or chooser is measured in its own font against
 * its inner width (a chooser drawn by the system keeps about 20 px for its arrow); any other
 * element holding text of its own, not inline, by what it would scroll.
 */
function tagliati(radice) {
  const g = document.createElement('canvas').getContext('2d');
  const larghezza = (el, testo) => {
    g.font = getComputedStyle(el).font;
    return g.measureText(testo).width;
  };
  const interno = (el) => {
    const s = getComputedStyle(el);
    return el.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
  };
  const nome = (el) =>
    el.tagName.toLowerCase() + (el.name ? `[name=${el.name}]` : '') + (typeof el.className === 'string' && el.className.trim() ? `.${el.className.trim().split(/\s+/).join('.')}` : '');
  const fuori = [];
  for (const el of document.querySelector(radice)?.querySelectorAll('*') ?? []) {
    if (el.getClientRects().length === 0 || getComputedStyle(el).visibility === 'hidden') continue;
    let testo = null;
    let serve = 0;
    let c = 0;
    // A text measured in its font may fall half a pixel short of its box's rounded width.
    let gioco = 0.5;
    if (el.tagName === 'INPUT' && !['checkbox', 'radio', 'file', 'hidden', 'range', 'color', 'date', 'month'].includes(el.type)) {
      testo = el.value || el.placeholder;
      [serve, c] = [larghezza(el, testo), interno(el)];
    } else if (el.tagName === 'SELECT' && !el.multiple && el.size <= 1) {
      testo = el.selectedOptions[0]?.text ?? '';
      [serve, c] = [larghezza(el, testo), interno(el) - (getComputedStyle(el).appearance === 'none' ? 0 : 20)];
    } else if (
      el.tagName !== 'TEXTAREA' &&
      getComputedStyle(el).display !== 'inline' &&
      [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim())
    ) {
      testo = el.textContent.trim().slice(0, 60);
      [serve, c, gioco] = [el.scrollWidth, el.clientWidth, 0];
    }
    if (testo && serve > c + gioco) fuori.push([nome(el), testo, Math.round(serve), Math.round(c)]);
  }
  return fuori;
}

/** In the page: what the named views must show beyond their texts whole. */
function forme() {
  const larga = (el) => el.getBoundingClientRect().width;
  const descrizione = document.querySelector('.computo-tabella col:not([class])');
  const scorri = document.querySelector('.sett-scorri');
  const card = document.querySelector('.sett-editor')?.getBoundingClientRect();
  const dentro = (el) => {
    const r = el.getBoundingClientRect();
    return card && r.left >= card.left && r.right <= card.right;
  };
  const g = document.createElement('canvas').getContext('2d');
  return {
    descrizione: descrizione ? larga(descrizione) : null,
    settimana: scorri
      ? {
          scorre: scorri.scrollWidth > scorri.clientWidth,
          colonneFuori: [...document.querySelectorAll('.sett-tabella thead th')].filter((th) => th.textContent.trim() && !dentro(th)).map((th) => th.textContent),
        }
      : null,
    // A period's amount runs upwards: it needs its box's height.
    periodi: [...document.querySelectorAll('.crono-tabella tfoot .crono-periodo.numero')]
      .filter((el) => el.textContent.trim())
      .filter((el) => {
        g.font = getComputedStyle(el).font;
        return g.measureText(el.textContent.trim()).width > el.getBoundingClientRect().height + 1;
      })
      .map((el) => el.textContent),
  };
}

describe('texts whole at the window size', { timeout: 900_000 }, () => {
  let browser;
  let server;
  let context;
  let page;
  const problemi = [];
  let lib;

  before(async () => {
    browser = await launchBrowser();
    server = await startServer();
    const p = await ipc(server, 'create_project', { input: { name: 'Scuola elementare di Via Roma' } });
    // With the start of the procedure the bill shows its TOL column.
    await ipc(server, 'update_project', { id: p.id, input: { name: p.name, avvioProcedura: '2024-03-01' } });
    const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Opere edili' } });
    const righe = [];
    for (const [codice, descrizione, um, qty, prezzoUnitario, sicurezza] of [
      ['A.01.001.a', LUNGA, 'm³', 1, 1234567.89, false],
      ['A.02.003', 'Scavo di sbancamento', 'a corpo', 1, 10000, false],
      ['S.01', 'Ponteggio di facciata', 'a corpo', 1, 5000, true],
    ])
      righe.push(await ipc(server, 'create_riga', { computoId: c.id, input: { codice, descrizione, um, qty, prezzoUnitario, sicurezza } }));
    await ipc(server, 'set_riga_tol', { id: righe[0].id, tol: 13 });
    lib = await ipc(server, 'create_libreria', { nome: 'Prezzario Regione Lazio 2026' });
    await ipc(server, 'set_project_prezzari', { projectId: p.id, prezzarioIds: [lib.id] });
    const prev = await ipc(server, 'create_preventivo', { projectId: p.id });
    await ipc(server, 'create_preventivo_voce', {
      preventivoId: prev.id,
      input: { codice: 'A.1', descrizione: 'Tinteggiatura delle facciate', um: 'a corpo', qty: 1, prezzo: 1234567.89 },
    });
    const lista = await ipc(server, 'create_lista_settimanale', { projectId: p.id, dataInizio: '2024-12-02' });
    const operaio = await ipc(server, 'create_riga_settimanale', { listaId: lista.id, tipo: 'operaio' });
    await ipc(server, 'update_riga_settimanale', {
      id: operaio.id,
      input: { tipo: 'operaio', nominativo: 'Rossi', qualifica: 'Operaio', lavorazione: 'Scavi', um: '', g1: 11.44, g2: 11.44, g3: 11.44, g4: 11.44, g5: 11.44, g6: 11.44, g7: 11.44 },
    });
    await ipc(server, 'crono_testata', { computoId: c.id, consegna: '2025-03-03', tempoUtileGg: 120, scala: 'settimane' });
    for (const [i, durataGg] of [
      [0, 100],
      [1, 60],
      [2, 90],
    ])
      await ipc(server, 'crono_riga', {
        computoId: c.id, rigaId: righe[i].id, durataGg, inizioTipo: 'consegna', inizioData: null, verso: null, genere: null, scartoGg: 0,
      });

    context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
    await accettaTermini(context);
    await preparaArchivio(context, { 'tarvomelin.startupHint': 'off' });
    page = await context.newPage();
    page.on('pageerror', (e) => problemi.push(e.message));
    await caricaPagina(page, server);
  });

  after(async () => {
    await context?.close();
    await server?.stop();
    await browser?.close();
  });

  const inLingua = async (lingua) => {
    await page.selectOption('select[name=linguaInterfaccia]', lingua);
    await page.waitForFunction((l) => document.documentElement.lang === l, lingua);
  };

  const aCasa = async () => {
    if (await page.locator('.briciola-link').count()) await page.locator('.briciola-link').click();
    await page.locator('.navbar [data-vista=progetti]').click();
    await page.locator('.prj-nome').first().waitFor();
  };

  const apriScheda = async (scheda) => {
    if (!(await page.locator('.briciola-link').count())) await page.locator('.prj-nome').first().click();
    await page.locator(`.navbar [data-scheda=${scheda}]`).click();
    await page.locator(`.navbar [data-scheda=${scheda}][aria-selected=true]`).waitFor();
  };

  // Each named view: how to reach it, and what shows once it is loaded.
  const VISTE = [
    ['project list', aCasa, async () => page.locator('.prj-nome').first().waitFor()],
    [
      'bill',
      () => apriScheda('computo'),
      async () => {
        await page.locator('.computo-tabella select[name=tol]').first().waitFor();
        await page.locator('.computo-tabella select[name=sic-voce]').first().waitFor();
        await page.locator('.cerca-testa select[name=elencoRicerca]').waitFor();
        await page.selectOption('.cerca-testa select[name=elencoRicerca]', '');
        await page.waitForFunction(() => [...document.querySelectorAll('.computo-tabella input[name=prezzo]')].some((e) => /567/.test(e.value)));
      },
    ],
    ['quote', () => apriScheda('preventivo'), async () => page.locator('.prev-tabella tr[data-voce] input[name=um]').first().waitFor()],
    [
      'weekly list',
      async () => {
        await apriScheda('dl');
        await page.locator('.dl-sotto [data-sotto=settimanali]').click();
      },
      async () => page.waitForFunction(() => document.querySelector('.sett-editor tbody tr[data-riga] input[name=g7]')?.value),
    ],
    ['schedule in weeks', () => apriScheda('crono'), async () => page.locator('.crono-tabella tfoot .crono-periodo.numero').first().waitFor()],
  ];

  test('the bill beside the search panel, the quote, the weekly list, the schedule and the project list', async () => {
    const guasti = [];
    for (const [larghezza, altezza] of MISURE) {
      await page.setViewportSize({ width: larghezza, height: altezza });
      for (const lingua of LINGUE) {
        await inLingua(lingua);
        for (const [vista, apri, pronta] of VISTE) {
          await apri();
          await pronta();
          const dove = `${larghezza} px, ${lingua}, ${vista}`;
          for (const t of await page.evaluate(tagliati, '.contenuto')) guasti.push(`${dove}: ${JSON.stringify(t)}`);
          const f = await page.evaluate(forme);
          if (vista === 'bill') {
            if (!(f.descrizione >= 200)) guasti.push(`${dove}: description column ${f.descrizione} px`);
            // The chooser with a list chosen: its name whole too.
            await page.selectOption('.cerca-testa select[name=elencoRicerca]', lib.id);
            for (const t of await page.evaluate(tagliati, '.cerca-testa')) guasti.push(`${dove}, list chosen: ${JSON.stringify(t)}`);
          }
          if (vista === 'weekly list' && (f.settimana.scorre || f.settimana.colonneFuori.length))
            guasti.push(`${dove}: ${JSON.stringify(f.settimana)}`);
          if (vista === 'schedule in weeks' && f.periodi.length) guasti.push(`${dove}: amounts cut ${JSON.stringify(f.periodi)}`);
        }
      }
    }
    assert.deepEqual(guasti, []);
    assert.deepEqual(problemi, []);
  });
  /**
   * Waits until the content under `.contenuto` holds and stops changing, a tab's lists having
   * arrived: the same content in three readings 50 ms apart. Fails after about fifteen seconds.
   */
  const ferma = async () => {
    let prima = '';
    let uguali = 0;
    await attendiChe(
      async () => {
        const ora = await page.evaluate(() => document.querySelector('.contenuto')?.innerHTML ?? '');
        uguali = ora !== '' && ora === prima ? uguali + 1 : 0;
        prima = ora;
        return uguali;
      },
      (n) => n >= 2,
      'the view never settled',
      15_000,
    );
  };

  test('every top view, every tab of a project and its sub-tabs', async () => {
    const guasti = [];
    for (const [larghezza, altezza] of MISURE) {
      await page.setViewportSize({ width: larghezza, height: altezza });
      for (const lingua of LINGUE) {
        await inLingua(lingua);
        await aCasa();
        for (const vista of await page.locator('.navbar [data-vista]').evaluateAll((b) => b.map((x) => x.dataset.vista))) {
          await page.locator(`.navbar [data-vista=${vista}]`).click();
          await ferma();
          for (const t of await page.evaluate(tagliati, '.contenuto')) guasti.push(`${larghezza} px, ${lingua}, ${vista}: ${JSON.stringify(t)}`);
        }
        await aCasa();
        await page.locator('.prj-nome').first().click();
        await page.locator('.navbar [data-scheda]').first().waitFor();
        for (const scheda of await page.locator('.navbar [data-scheda]').evaluateAll((b) => b.map((x) => x.dataset.scheda))) {
          await apriScheda(scheda);
          await ferma();
          for (const t of await page.evaluate(tagliati, '.contenuto')) guasti.push(`${larghezza} px, ${lingua}, ${scheda}: ${JSON.stringify(t)}`);
          // The tab's own sub-tabs, each in turn.
          for (const sotto of await page.locator('.contenuto [data-sotto]').evaluateAll((b) => b.map((x) => x.dataset.sotto))) {
            await page.locator(`.contenuto [data-sotto=${sotto}]`).click();
            await page.locator(`.contenuto [data-sotto=${sotto}][aria-selected=true]`).waitFor();
            await ferma();
            for (const t of await page.evaluate(tagliati, '.contenuto'))
              guasti.push(`${larghezza} px, ${lingua}, ${scheda} › ${sotto}: ${JSON.stringify(t)}`);
          }
        }
      }
    }
    assert.deepEqual(guasti, []);
    assert.deepEqual(problemi, []);
  });
});
