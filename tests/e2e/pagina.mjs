// Helpers of the interface tests: the dictionaries as the page reads them, the terms accepted
// ahead of time, program events raised through the test hook, and the page's test bridge.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { httpRequest, postIpc } from './harness.mjs';

const i18nDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../i18n');

/** A dictionary file as the program and the page embed it. */
export const dictionary = (lingua) => JSON.parse(readFileSync(`${i18nDir}/${lingua}.json`, 'utf8'));

const italiano = dictionary('it');

/** The Italian text of `key` with its arguments, as the page's `t` gives it. */
export function testo(key, ...args) {
  let out = italiano[key] ?? key;
  args.forEach((a, i) => (out = out.split(`{${i}}`).join(String(a))));
  return out;
}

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
