// What the layout walks share, in Chromium and in the desktop window: the sizes and languages
// walked, the project they walk (set up through whatever reaches the program), and the in-page
// measures of a text cut by its box and of what the named views must show.
//
// The two measures run inside the page (Playwright's evaluate or the window's own), so each is
// one self-contained function: no closure over this module, its data passed as the argument, and
// no line comment inside (the window's channel sends a script as one line).

/** The window's own default size and the common laptop width beside it. */
export const MISURE = [
  [1200, 800],
  [1280, 800],
];

export const LINGUE = ['it', 'en', 'fr', 'de', 'sl'];

/** A worker's texts on the weekly list as long as real ones, typed in by the walks. */
export const NOMI_LUNGHI = {
  nominativo: 'Giovanni Battista Santangelo',
  qualifica: 'Operaio specializzato',
  lavorazione: 'Scavo a sezione obbligata',
};

const LUNGA =
  'Muratura in mattoni semipieni con malta bastarda, compresi i tagli, gli sfridi, i ponteggi di servizio e ogni altro onere';

/**
 * The walked project, made through `ipc(cmd, args)`: a bill with a long description, a price of
 * 1.234.567,89, a TOL index, a safety row and the search panel's list; a quote in "a corpo"; a
 * weekly list with a worker's every day filled (short names: the walks type the long ones); a
 * schedule in weeks.
 * Resolves with { progetto, lib, lista }.
 */
export async function preparaProgetto(ipc) {
  const p = await ipc('create_project', { input: { name: 'Scuola elementare di Via Roma' } });
  // With the start of the procedure the bill shows its TOL column.
  await ipc('update_project', { id: p.id, input: { name: p.name, avvioProcedura: '2024-03-01' } });
  const c = await ipc('create_computo', { projectId: p.id, input: { titolo: 'Opere edili' } });
  const righe = [];
  for (const [codice, descrizione, um, qty, prezzoUnitario, sicurezza] of [
    ['A.01.001.a', LUNGA, 'm³', 1, 1234567.89, false],
    ['A.02.003', 'Scavo di sbancamento', 'a corpo', 1, 10000, false],
    ['S.01', 'Ponteggio di facciata', 'a corpo', 1, 5000, true],
  ])
    righe.push(await ipc('create_riga', { computoId: c.id, input: { codice, descrizione, um, qty, prezzoUnitario, sicurezza } }));
  await ipc('set_riga_tol', { id: righe[0].id, tol: 13 });
  const lib = await ipc('create_libreria', { nome: 'Prezzario Regione Lazio 2026' });
  await ipc('set_project_prezzari', { projectId: p.id, prezzarioIds: [lib.id] });
  const prev = await ipc('create_preventivo', { projectId: p.id });
  await ipc('create_preventivo_voce', {
    preventivoId: prev.id,
    input: { codice: 'A.1', descrizione: 'Tinteggiatura delle facciate', um: 'a corpo', qty: 1, prezzo: 1234567.89 },
  });
  const lista = await ipc('create_lista_settimanale', { projectId: p.id, dataInizio: '2024-12-02' });
  const operaio = await ipc('create_riga_settimanale', { listaId: lista.id, tipo: 'operaio' });
  await ipc('update_riga_settimanale', {
    id: operaio.id,
    input: { tipo: 'operaio', nominativo: 'Rossi', qualifica: 'Operaio', lavorazione: 'Scavi', um: '', g1: 11.44, g2: 11.44, g3: 11.44, g4: 11.44, g5: 11.44, g6: 11.44, g7: 11.44 },
  });
  await ipc('crono_testata', { computoId: c.id, consegna: '2025-03-03', tempoUtileGg: 120, scala: 'settimane' });
  for (const [i, durataGg] of [
    [0, 100],
    [1, 60],
    [2, 90],
  ])
    await ipc('crono_riga', {
      computoId: c.id, rigaId: righe[i].id, durataGg, inizioTipo: 'consegna', inizioData: null, verso: null, genere: null, scartoGg: 0,
    });
  return { progetto: p, lib, lista };
}

/**
 * In the page: every shown element under `radice` whose text is wider than its box, as
 * [what, text, px needed, px available]. A field or chooser is measured in its own font against
 * its inner width (a chooser drawn by the system keeps room for its arrow: `freccia` px, about
 * 20 in Chromium); any other element holding text of its own, not inline, by what it would
 * scroll. `radice` is a selector, or [selector, arrow px].
 */
export function tagliati(radice) {
  const [sopra, freccia] = Array.isArray(radice) ? radice : [radice, 20];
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
  for (const el of document.querySelector(sopra)?.querySelectorAll('*') ?? []) {
    if (el.getClientRects().length === 0 || getComputedStyle(el).visibility === 'hidden') continue;
    let testo = null;
    let serve = 0;
    let c = 0;
    /* A text measured in its font may fall half a pixel short of its box's rounded width. */
    let gioco = 0.5;
    if (el.tagName === 'INPUT' && !['checkbox', 'radio', 'file', 'hidden', 'range', 'color', 'date', 'month'].includes(el.type)) {
      testo = el.value || el.placeholder;
      [serve, c] = [larghezza(el, testo), interno(el)];
    } else if (el.tagName === 'SELECT' && !el.multiple && el.size <= 1) {
      testo = el.selectedOptions[0]?.text ?? '';
      [serve, c] = [larghezza(el, testo), interno(el) - (getComputedStyle(el).appearance === 'none' ? 0 : freccia)];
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
export function forme() {
  /* The description's width, as its heading cell takes it: WebKit gives a table's col no box. */
  const colonne = [...document.querySelectorAll('.computo-tabella colgroup col')];
  const indice = colonne.findIndex((c) => !c.className);
  let descrizione = null;
  let primo = 0;
  for (const th of document.querySelector('.computo-tabella thead tr')?.cells ?? []) {
    if (indice >= primo && indice < primo + th.colSpan) descrizione = th;
    primo += th.colSpan;
  }
  const scorri = document.querySelector('.sett-scorri');
  const card = document.querySelector('.sett-editor')?.getBoundingClientRect();
  const dentro = (el) => {
    const r = el.getBoundingClientRect();
    return card && r.left >= card.left && r.right <= card.right;
  };
  const g = document.createElement('canvas').getContext('2d');
  return {
    descrizione: indice >= 0 && descrizione ? descrizione.getBoundingClientRect().width : null,
    settimana: scorri
      ? {
          scorre: scorri.scrollWidth > scorri.clientWidth,
          colonneFuori: [...document.querySelectorAll('.sett-tabella thead th')].filter((th) => th.textContent.trim() && !dentro(th)).map((th) => th.textContent),
          /* A line's texts, each with whether all of it is in sight in its field. */
          testi: Object.fromEntries(
            [...document.querySelectorAll('.sett-tabella tbody tr[data-riga] textarea')].map((e) => [
              e.name,
              [e.value, e.scrollHeight <= e.clientHeight + 1 && e.scrollWidth <= e.clientWidth + 1],
            ]),
          ),
        }
      : null,
    /* A period's amount runs upwards: it needs its box's height. */
    periodi: [...document.querySelectorAll('.crono-tabella tfoot .crono-periodo.numero')]
      .filter((el) => el.textContent.trim())
      .filter((el) => {
        g.font = getComputedStyle(el).font;
        return g.measureText(el.textContent.trim()).width > el.getBoundingClientRect().height + 1;
      })
      .map((el) => el.textContent),
  };
}

/**
 * The faults in what `forme()` read in the named view `vista`, each prefixed with `dove`.
 */
export function formeGuaste(dove, vista, f) {
  const guasti = [];
  if (vista === 'bill' && !(f.descrizione >= 200)) guasti.push(`${dove}: description column ${f.descrizione} px`);
  if (vista === 'weekly list') {
    if (f.settimana?.scorre !== false || f.settimana.colonneFuori.length) guasti.push(`${dove}: ${JSON.stringify(f.settimana)}`);
    for (const [campo, atteso] of Object.entries(NOMI_LUNGHI)) {
      const [testo, intero] = f.settimana?.testi[campo] ?? [null, false];
      if (testo !== atteso || !intero) guasti.push(`${dove}: the ${campo} "${testo}" ${testo === atteso ? 'cut' : `instead of "${atteso}"`}`);
    }
  }
  if (vista.startsWith('schedule') && f.periodi.length) guasti.push(`${dove}: amounts cut ${JSON.stringify(f.periodi)}`);
  return guasti;
}
