// Helpers of the interface tests: the dictionaries as the page reads them, the terms accepted
// ahead of time, a fresh program with its page, a project opened on one of its tabs, program
// events raised through the test hook, and the page's test bridge.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { httpRequest, ipc, postIpc, startServer, tempDir } from './harness.mjs';

const i18nDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../i18n');

/** A dictionary file as the program and the page embed it. */
export const dictionary = (lingua) => JSON.parse(readFileSync(`${i18nDir}/${lingua}.json`, 'utf8'));

const dizionari = new Map();

/**
 * The text of `key` in `lingua` with its arguments, as the page's `t` gives it: a key the
 * language lacks falls back to Italian.
 */
export function testoIn(lingua, key, ...args) {
  for (const l of [lingua, 'it']) if (!dizionari.has(l)) dizionari.set(l, dictionary(l));
  let out = dizionari.get(lingua)[key] ?? dizionari.get('it')[key] ?? key;
  args.forEach((a, i) => (out = out.split(`{${i}}`).join(String(a))));
  return out;
}

/** The Italian text of `key` with its arguments. */
export const testo = (key, ...args) => testoIn('it', key, ...args);

export const VERSIONE_CONDIZIONI = '2026-08-02';

/** Makes every page of `context` start with the current terms accepted. */
export function accettaTermini(context) {
  return context.addInitScript((versione) => {
    if (!localStorage.getItem('tarvomelin.condizioni')) {
      localStorage.setItem('tarvomelin.condizioni', JSON.stringify({ versione, quando: '2026-08-03' }));
    }
  }, VERSIONE_CONDIZIONI);
}

/** Sets local-storage values before the page's own script runs, on every load of `context`. */
export function preparaArchivio(context, valori) {
  return context.addInitScript((v) => {
    if (sessionStorage.getItem('prova.archivio')) return;
    sessionStorage.setItem('prova.archivio', '1');
    for (const [k, x] of Object.entries(v)) localStorage.setItem(k, x);
  }, valori);
}

/** Raises the program event `name` through the test hook. */
export async function emit(server, name, payload = null) {
  const reply = await httpRequest(server.port, '/debug/emit', {
    headers: { Host: `127.0.0.1:${server.port}`, 'Content-Type': 'application/json', 'X-Tarvomelin-Token': server.token },
    body: JSON.stringify({ name, payload }),
  });
  if (reply.status !== 200) throw new Error(`debug/emit ${name}: ${reply.status} ${reply.text}`);
}

/**
 * Raises `name` until `locator` shows up: the page's event stream may still be connecting when
 * the first event goes out. Fails after a bounded number of tries.
 */
export async function emitUntil(server, name, payload, locator) {
  for (let attempt = 0; attempt < 20; attempt++) {
    await emit(server, name, payload);
    const arrived = await locator.first().waitFor({ timeout: 500 }).then(() => true, () => false);
    if (arrived) return;
  }
  throw new Error(`the event ${name} did not reach the page`);
}

/**
 * Reads `leggi()` until `vale` holds for what it answers, and answers that; fails with
 * `messaggio` and the last reading after about `ms` milliseconds (ten seconds unless given, for
 * a busy two-core machine).
 * For what the page saves a moment after an input: a read right after the input may come before
 * the save. `Boolean` as `vale` waits for a reading that is true.
 */
export async function attendiChe(leggi, vale, messaggio = 'never held', ms = 10_000) {
  let ultimo;
  for (let i = 0; i < ms / 50; i++) {
    ultimo = await leggi();
    if (vale(ultimo)) return ultimo;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`${messaggio}: ${JSON.stringify(ultimo)}`);
}

/**
 * Types `valore` into a field, in place of what it held, and leaves it: leaving commits it.
 */
export async function scriviNumero(campo, valore) {
  await campo.fill(valore);
  await campo.press('Tab');
}

/**
 * Types the day `iso` (year-month-day; empty to clear) into a date field as an Italian user
 * writes it, day/month/year, and leaves it: leaving commits it.
 */
export async function scriviData(campo, iso) {
  await campo.fill(dataItaliana(iso));
  await campo.press('Tab');
}

/** A stored day ("2026-12-04") as an Italian date field shows it ("04/12/2026"). */
export function dataItaliana(iso) {
  if (!iso) return '';
  const [a, m, g] = iso.split('-');
  return `${g}/${m}/${a}`;
}

/**
 * Holds the page's first request of `comando` for `ms` before letting it reach the program, and
 * lets the later ones through at once, as a busy network or program might. Answers the list of
 * the requests' arguments in the order they reached the program: a page that waits for each
 * save's answer before sending the next keeps them in the order it made them.
 */
export async function trattieniIlPrimo(page, comando, ms = 700) {
  const arrivati = [];
  let primo = true;
  await trattieni(page, `**/ipc/${comando}`, async (route) => {
    if (primo) {
      primo = false;
      await new Promise((r) => setTimeout(r, ms));
    }
    arrivati.push(route.request().postDataJSON());
    await route.continue();
  });
  return arrivati;
}

/**
 * Routes the page's requests to `url` through `tieni(route)`, which holds a request or its answer
 * back before passing it on. A walk that ends, and closes its page, while one is held leaves
 * nothing to answer: that is no failure (it was an unhandled rejection that failed the whole file); any
 * other failure still is.
 */
export function trattieni(page, url, tieni) {
  return page.route(url, async (route) => {
    try {
      await tieni(route);
    } catch (e) {
      if (!page.isClosed() && !/has been (disposed|closed)/.test(String(e?.message))) throw e;
    }
  });
}

/**
 * Holds the reply to the first request of `comando` for `ms` milliseconds: the program has done
 * the command at once, the page learns of it late. Returns the replies handed to the page.
 */
export async function trattieniLaPrimaRisposta(page, comando, ms = 700) {
  const consegnate = [];
  let prima = true;
  await trattieni(page, `**/ipc/${comando}`, async (route) => {
    const risposta = await route.fetch();
    if (prima) {
      prima = false;
      await new Promise((r) => setTimeout(r, ms));
    }
    // The body is read before the page has it: a page that reloads or closes on the answer
    // disposes of it.
    const corpo = await risposta.json();
    await route.fulfill({ response: risposta });
    consegnate.push(corpo);
  });
  return consegnate;
}

/**
 * Holds every answer of the list command `lista` until the page has asked for `nuovo` (or for
 * `ms` at most), as a busy program might: the list read before the new record existed comes
 * after it was made. Answers `{ fatti, consegnate }`: for each request of `nuovo`, whether a
 * held answer had reached the page by then, and how many have. A page that makes the record
 * only once its list has arrived notes `[true]`.
 */
export async function trattieniLaLista(page, lista, nuovo, ms = 3000) {
  const stato = { fatti: [], consegnate: 0, ms };
  page.on('request', (r) => r.url().endsWith(`/ipc/${nuovo}`) && stato.fatti.push(stato.consegnate > 0));
  await trattieni(page, `**/ipc/${lista}`, async (route) => {
    const risposta = await route.fetch();
    const fine = Date.now() + ms;
    while (Date.now() < fine && stato.fatti.length === 0) await new Promise((r) => setTimeout(r, 50));
    // A request made a moment ago gets its answer before the list's, as the program would give it.
    await new Promise((r) => setTimeout(r, 300));
    stato.consegnate++;
    await route.fulfill({ response: risposta });
  });
  return stato;
}

/**
 * Waits until the held list has reached the page, then checks that `nuovo` was asked for once,
 * after it, and that `mostrato` (the new record, chosen) still shows.
 */
export async function fattoDopoLaLista(stato, mostrato, cosa = 'the new record') {
  // A page that waits for its list asks only once the hold has run out.
  const attesa = stato.ms + 10_000;
  await attendiChe(() => stato.fatti.length, (n) => n === 1, `${cosa} was never asked for`, attesa);
  assert.deepEqual(stato.fatti, [true], `${cosa} was asked for before its list arrived`);
  await attendiChe(() => stato.consegnate, (n) => n > 0, 'the list never arrived', attesa);
  await mostrato.waitFor();
  await new Promise((r) => setTimeout(r, 300));
  assert.ok(await mostrato.isVisible(), `${cosa} left the screen when its list arrived`);
}

/**
 * Runs `corpo(page)` in a fresh page of `browser` (see nuovaPagina), which must throw nothing; a
 * failure is named `nome`. The page is closed however `corpo` ends.
 */
export async function inPaginaNuova(browser, nome, corpo, viewport = { width: 1400, height: 900 }) {
  const problems = [];
  const { context, page } = await nuovaPagina(browser, { viewport, problems });
  try {
    await corpo(page);
    assert.deepEqual(problems, [], nome);
  } catch (e) {
    if (e instanceof Error) e.message = `${nome}: ${e.message}`;
    throw e;
  } finally {
    await context.close();
  }
}

/** Runs `corpo` over `casi`, `n` at a time (each in its own page, say), and waits for them all. */
export async function pochiAllaVolta(casi, corpo, n = 3) {
  const coda = [...casi];
  await Promise.all(
    Array.from({ length: Math.min(n, coda.length) }, async () => {
      while (coda.length > 0) await corpo(coda.shift());
    }),
  );
}

/** True when some of `elemento` lies inside the window. */
export const inVista = (elemento) =>
  elemento.evaluate((e) => {
    const r = e.getBoundingClientRect();
    return r.height > 0 && r.bottom > 0 && r.top < window.innerHeight;
  });

/** True when the program answers the command (it may still fail on its arguments). */
export async function commandExists(server, cmd) {
  const reply = await postIpc(server, cmd, {});
  return !(typeof reply.json?.err === 'string' && reply.json.err === `command ${cmd} not found`);
}

/** Waits for the page's test bridge, present only when the program runs with test hooks. */
export async function bridge(page) {
  // Polled from here, not in the page: tests with a fake clock freeze the page's own timers.
  for (let attempt = 0; attempt < 100; attempt++) {
    if (await page.evaluate(() => window.__tarvomelinProva !== undefined)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('the test bridge did not appear: is the program running with test hooks?');
}

/**
 * A real project made by the program (`create_project`), or, while that command is missing, a
 * record of the same shape with the fields the frame reads.
 */
export async function creaProgetto(server, campi = {}) {
  const record = progetto(campi);
  if (!(await commandExists(server, 'create_project'))) return record;
  const reply = await postIpc(server, 'create_project', { input: { name: record.name, profilo: record.profilo ?? 'it' } });
  if (typeof reply.json?.ok !== 'object') throw new Error(`create_project: ${reply.text}`);
  return { ...reply.json.ok, ...campi };
}

/**
 * A project named `name` whose one bill is titled `titolo`: the bill a new project starts with,
 * renamed, or a new one when the project starts without. Returns { p, computo }.
 */
export async function progettoConComputo(server, name, titolo = 'Opere edili') {
  const p = await ipc(server, 'create_project', { input: { name } });
  const computi = await ipc(server, 'list_computi', { projectId: p.id });
  const computo = computi.length
    ? computi[0]
    : await ipc(server, 'create_computo', { projectId: p.id, input: { titolo } });
  if (computo.titolo !== titolo) await ipc(server, 'update_computo', { id: computo.id, input: { titolo } });
  return { p, computo };
}

/** A project record as the program sends it, with the fields the frame reads. */
export function progetto(campi = {}) {
  return {
    id: 'progetto-di-prova',
    name: 'Scuola di Via Roma',
    client: null,
    location: null,
    ivaDefault: 22,
    status: 'bozza',
    archived: false,
    profilo: 'it',
    ...campi,
  };
}

/**
 * A page in a new context of `browser`: the terms accepted, the start hint off (plus `archivio`,
 * more local-storage values) and the page's uncaught exceptions collected in `problems`.
 * Returns { context, page, problems }; the caller closes the context.
 */
export async function nuovaPagina(
  browser,
  { viewport = { width: 1280, height: 800 }, archivio = {}, problems = [], timezoneId } = {},
) {
  const context = await browser.newContext({ viewport, ...(timezoneId ? { timezoneId } : {}) });
  try {
    await accettaTermini(context);
    await preparaArchivio(context, { 'tarvomelin.startupHint': 'off', ...archivio });
    const page = await context.newPage();
    page.on('pageerror', (e) => problems.push(e.message));
    return { context, page, problems };
  } catch (e) {
    await context.close();
    throw e;
  }
}

/**
 * A fresh program with its own data and documents folders, and a page from nuovaPagina.
 * `nome` tags the folders; `env` adds variables to the program's environment.
 * Returns { server, context, page, problems, dataDir, documentsDir, chiudi() }; `chiudi` closes
 * the context, stops the program and removes both folders.
 */
export async function avviaProva(
  browser,
  { nome = 'prova', viewport = { width: 1280, height: 800 }, archivio = {}, env = {}, timezoneId } = {},
) {
  const dataDir = await tempDir(`data-${nome}`);
  const documentsDir = await tempDir(`docs-${nome}`);
  let server;
  let context;
  const chiudi = async () => {
    await context?.close();
    await server?.stop();
    await rm(dataDir, { recursive: true, force: true });
    await rm(documentsDir, { recursive: true, force: true });
  };
  try {
    server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir, ...env } });
    const nuova = await nuovaPagina(browser, { viewport, archivio, timezoneId });
    context = nuova.context;
    return { server, ...nuova, dataDir, documentsDir, chiudi };
  } catch (e) {
    await chiudi();
    throw e;
  }
}

/**
 * Runs `corpo` with a fresh program and page (see avviaProva), then requires that the page threw
 * nothing; everything is closed and removed however `corpo` ends.
 */
export async function conProva(browser, opzioni, corpo) {
  const prova = await avviaProva(browser, opzioni);
  try {
    await corpo(prova);
    assert.deepEqual(prova.problems, []);
  } catch (e) {
    // What the program and the page were doing when the walk failed: a program that ended by
    // itself, or a page showing an unexpected message, is otherwise invisible in the report.
    const finito = prova.server.ended();
    const coda = prova.server.stderr().slice(-2000);
    const dialoghi = await prova.page
      .locator('.modal, .toast')
      .allInnerTexts()
      .catch(() => []);
    const dettagli =
      `\n[program ${finito ? `ended by itself: ${finito}` : 'still running'}]` +
      (dialoghi.length ? `\n[dialogs and toasts on the page]\n${dialoghi.join('\n---\n').slice(0, 2000)}` : '') +
      (coda ? `\n[the program's error output, last lines]\n${coda}` : '') +
      (prova.problems.length ? `\n[the page's errors]\n${prova.problems.join('\n').slice(0, 2000)}` : '');
    if (e instanceof Error) {
      // The report prints the stack, written when the error was made: the details go on both.
      e.message += dettagli;
      if (typeof e.stack === 'string') e.stack += dettagli;
    }
    throw e;
  } finally {
    await prova.chiudi();
  }
}

/**
 * Runs `corpo` with a fresh program (see conProva) and `apri(nome)`, which opens the tab
 * `scheda` of the project named `nome` and waits until `pronta(page)` shows.
 */
export function conSchedaProgetto(browser, { scheda, pronta, ...opzioni }, corpo) {
  return conProva(browser, opzioni, (prova) =>
    corpo({
      ...prova,
      apri: async (nome) => {
        await apriProgetto(prova.page, prova.server, nome, scheda);
        await pronta(prova.page).waitFor();
      },
    }),
  );
}

/** An amount as the Italian interface writes it: euro with two decimals, thousands grouped. */
export const euro = (n) =>
  new Intl.NumberFormat('it-IT', { style: 'currency', currency: 'EUR', minimumFractionDigits: 2, useGrouping: true }).format(n);

/** Loads the program's address in `page` and waits until the splash is gone. */
export async function caricaPagina(page, server) {
  await page.goto(server.url);
  await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
}

/** Loads the page, opens the project named `nome` (a text or a RegExp) and its tab `scheda`. */
export async function apriProgetto(page, server, nome, scheda) {
  await caricaPagina(page, server);
  await page.locator('.prj-nome', { hasText: nome }).click();
  await page.locator(`.navbar [data-scheda=${scheda}]`).click();
}

/**
 * Clicks `bottone`, checks that the page's save dialog proposes `nomeAtteso`, saves it into
 * `documentsDir`, then waits for the file and for a toast holding `messaggio`. Returns the path.
 */
export async function salvaDalDialogo(page, documentsDir, bottone, nomeAtteso, messaggio) {
  const dialogo = page.locator('.modal.file-browser');
  const file = join(documentsDir, nomeAtteso);
  await bottone.click();
  await dialogo.waitFor();
  assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), nomeAtteso);
  // A file already there is replaced only once the dialog has asked.
  const esisteva = existsSync(file);
  await dialogo.locator('.modal-piede .btn-primary').click();
  if (esisteva) {
    await dialogo.locator('.fb-sostituire').waitFor();
    await dialogo.locator('.modal-piede .btn-primary').click();
  }
  await dialogo.waitFor({ state: 'detached' });
  for (let i = 0; i < 100 && !existsSync(file); ++i) await page.waitForTimeout(100);
  assert.ok(existsSync(file), nomeAtteso);
  await page.locator('.toast', { hasText: messaggio }).first().waitFor();
  return file;
}

/**
 * Types the folder `percorso` into the page's file dialog `dialogo` and goes there, once the
 * dialog shows the folder it opened on: a listing that arrives while the field is being filled
 * draws its own path in it, and the typed one is then written after it.
 */
export async function vaiNelDialogo(dialogo, percorso) {
  const campo = dialogo.locator('.fb-percorso');
  await attendiChe(
    async () => (await campo.inputValue()) !== '' && (await dialogo.locator('.fb-elenco.in-corso').count()) === 0,
    Boolean,
    'the file dialog shows no folder',
  );
  await campo.fill(percorso);
  await campo.press('Enter');
}

/**
 * Clicks `bottone` and, in the page's folder dialog, enters the folder `nome` of the folder the
 * dialog opens on (the documents folder) and chooses it. Answers the chosen folder's path.
 */
export async function cartellaDalDialogo(page, bottone, nome) {
  const dialogo = page.locator('.modal.file-browser');
  await bottone.click();
  await dialogo.waitFor();
  const indirizzo = dialogo.locator('.fb-percorso');
  const partenza = await attendiChe(() => indirizzo.inputValue(), (v) => v !== '', 'the folder dialog shows no folder');
  const cartella = join(partenza, nome);
  await dialogo.locator('.fb-voce.fb-dir', { hasText: nome }).dblclick();
  await attendiChe(() => indirizzo.inputValue(), (v) => v === cartella, 'the folder dialog did not enter the folder');
  await dialogo.locator('.modal-piede .btn-primary').click();
  await dialogo.waitFor({ state: 'detached' });
  return cartella;
}

/**
 * A project named `nome`, made through `chiama(cmd, args)` (the program's commands through the
 * server or the window's bridge), with a start date and one bill of two classified rows
 * (20,000.00 and 10,000.00 €), indices for 2025-01 (100) and 2026-02 to 2026-04 (105), and two
 * SALs: 5,000.00 € on 2026-01-31 and 15,000.00 € on 2026-04-10.
 */
export async function progettoRevisione(chiama, nome = 'Scuola Revisione') {
  const p = await chiama('create_project', { input: { name: nome } });
  const [primo] = await chiama('list_computi', { projectId: p.id });
  const computo = primo ?? (await chiama('create_computo', { projectId: p.id, input: { titolo: 'Opere edili' } }));
  await chiama('update_project', {
    id: p.id,
    input: {
      name: nome,
      avvioProcedura: '2025-01-10',
      meseAggiudicazione: '2025-01',
      metodologiaRevisione: 'B',
    },
  });
  const a = await chiama('create_riga', {
    computoId: computo.id,
    input: { descrizione: 'Muratura', qty: 100, prezzoUnitario: 200, tol: 1 },
  });
  const b = await chiama('create_riga', {
    computoId: computo.id,
    input: { descrizione: 'Restauro', qty: 100, prezzoUnitario: 100, tol: 2 },
  });
  for (const r of [a, b]) if (r.tol === null) await chiama('set_riga_tol', { id: r.id, tol: r === a ? 1 : 2 });
  for (const [mese, valore] of [
    ['2025-01', 100],
    ['2026-02', 105],
    ['2026-03', 105],
    ['2026-04', 105],
  ])
    for (const tol of [1, 2]) await chiama('indici_tol_a_mano', { mese, tol, valore });
  const esegui = async (data, quantita) => {
    await chiama('create_sal', { computoId: computo.id, data });
    const sal = (await chiama('list_sal', { computoId: computo.id })).at(-1);
    const righe = await chiama('list_sal_righe', { salId: sal.id });
    for (const [i, q] of quantita.entries()) await chiama('update_sal_riga', { id: righe[i].id, qtaEseguita: q });
  };
  await esegui('2026-01-31', [25, 0]); // 5,000.00
  await esegui('2026-04-10', [50, 50]); // 15,000.00: 10,000.00 since SAL 1
  return { p, computo };
}
