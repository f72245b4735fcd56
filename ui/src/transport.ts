// The one path from the page to the program: commands, shell services and events, over whichever
// front shows the page. The desktop window offers WebKit message handlers ("ipc", "shell"); the
// browser front offers loopback HTTP with a per-launch token and an event stream.
//
// Guarantees:
// (1) `invoke` and `shell` resolve with the envelope's "ok" value and reject with the message
//     text (never an Error object), in both fronts, so a view can show the rejection as it is: a
//     plain string, or a `Rifiuto` (a String holding the same text) when the program gave the
//     refusal a dictionary key, so that the interface can say it in its own language.
// (2) Every event, from either front, goes through `window.__tarvomelinEvent`; a handler that
//     throws does not keep the event from the other handlers.
// (3) In the browser the token leaves the address bar as soon as this module loads and is kept in
//     sessionStorage only: a reload of the tab keeps working, a new tab must be given the address.
// (4) Every command on its way is known until its answer comes (`comandiInCorso`), so that the
//     window about to close can wait for the saves already sent.

type Envelope = { ok: unknown } | { err: unknown };

interface WebKitBridge {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: WebKitBridge; shell?: WebKitBridge } };
    __tarvomelinEvent?: (name: string, payload: unknown) => void;
  }
}

export type EventHandler = (payload: unknown) => void;

const TOKEN_KEY = 'tarvomelin.token';
const INVALID_REPLY = 'risposta non valida dal programma';

/** True when the page runs inside the desktop window rather than in a browser. */
export function isDesktop(): boolean {
  return Boolean(window.webkit?.messageHandlers?.ipc);
}

// ---------------------------------------------------------------------------------------------
// Envelopes

function messageOf(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

/**
 * A refusal of the program that the interface can word itself: the program's text (what
 * `String()` gives), with the dictionary key of the refusal and the values of its placeholders.
 */
export class Rifiuto extends String {
  constructor(
    testo: string,
    readonly chiave: string,
    readonly argomenti: readonly string[],
  ) {
    super(testo);
  }
}

function isEnvelope(value: unknown): value is Envelope {
  return typeof value === 'object' && value !== null && ('ok' in value || 'err' in value);
}

// Opens a reply: returns the "ok" value, throws the "err" text. `fallback` is thrown when the
// reply is no envelope at all (a proxy page, a truncated body).
function openEnvelope(reply: unknown, fallback: string): unknown {
  let value = reply;
  if (typeof reply === 'string') {
    try {
      value = JSON.parse(reply);
    } catch {
      throw fallback;
    }
  }
  if (!isEnvelope(value)) throw fallback;
  if ('err' in value) {
    const testo = messageOf(value.err);
    const { chiave, argomenti } = value as { chiave?: unknown; argomenti?: unknown };
    if (typeof chiave === 'string' && chiave) {
      const valori = Array.isArray(argomenti) ? argomenti.map((a) => String(a)) : [];
      throw new Rifiuto(testo, chiave, valori);
    }
    throw testo;
  }
  return value.ok;
}

// ---------------------------------------------------------------------------------------------
// Browser front: token and HTTP

let memoryToken = '';

// Takes "#token=…" out of the address so that it is neither bookmarked nor shown, keeping it for
// this tab. Runs once, when the module is first imported.
function adoptTokenFromAddress(): void {
  const token = new URLSearchParams(location.hash.slice(1)).get('token');
  if (!token) return;
  memoryToken = token;
  try {
    sessionStorage.setItem(TOKEN_KEY, token);
  } catch {
    // Storage may be disabled; the token then lives as long as the page.
  }
  history.replaceState(history.state, '', location.pathname + location.search);
}

function token(): string {
  if (memoryToken) return memoryToken;
  try {
    memoryToken = sessionStorage.getItem(TOKEN_KEY) ?? '';
  } catch {
    memoryToken = '';
  }
  return memoryToken;
}

async function post(path: string, args: object | undefined): Promise<unknown> {
  let response: Response;
  let text: string;
  try {
    response = await fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Tarvomelin-Token': token() },
      body: JSON.stringify(args ?? {}),
      cache: 'no-store',
      credentials: 'same-origin',
    });
    text = await response.text();
  } catch (e) {
    throw `connessione al programma non riuscita: ${messageOf(e)}`;
  }
  // Refusals (403, 413) carry an envelope too; only a reply without one falls back to the status.
  return openEnvelope(text, `${INVALID_REPLY} (HTTP ${response.status})`);
}

// ---------------------------------------------------------------------------------------------
// Desktop front

async function postDesktop(bridge: WebKitBridge | undefined, message: object): Promise<unknown> {
  if (!bridge) throw 'servizio non disponibile in questa finestra';
  let reply: unknown;
  try {
    reply = await bridge.postMessage(JSON.stringify(message));
  } catch (e) {
    throw messageOf(e);
  }
  return openEnvelope(reply, INVALID_REPLY);
}

// ---------------------------------------------------------------------------------------------
// Public calls

const inCorso = new Set<Promise<unknown>>();

/**
 * Settles when no command is on its way any longer, whatever the answers: a command sent after
 * another's answer (a save whose pictures are stored first) is waited for too.
 */
export async function comandiInCorso(): Promise<void> {
  while (inCorso.size > 0) {
    await Promise.allSettled([...inCorso]);
    await new Promise((r) => setTimeout(r, 0));
  }
}

/** Calls a command of the program. Resolves with its result; rejects with its error text. */
export function invoke<T = unknown>(cmd: string, args?: object): Promise<T> {
  const risposta = isDesktop()
    ? postDesktop(window.webkit?.messageHandlers?.ipc, { cmd, args: args ?? {} })
    : post(`/ipc/${encodeURIComponent(cmd)}`, args);
  inCorso.add(risposta);
  const fine = () => {
    inCorso.delete(risposta);
  };
  risposta.then(fine, fine);
  return risposta as Promise<T>;
}

/**
 * Calls a shell service (version, dialogs, opening files and addresses, closing the window):
 * the desktop or the browser front answers these itself, without the command table.
 */
export async function shell(op: string, args?: object): Promise<unknown> {
  if (isDesktop()) {
    return postDesktop(window.webkit?.messageHandlers?.shell, { op, args: args ?? {} });
  }
  return post(`/shell/${encodeURIComponent(op)}`, args);
}

// ---------------------------------------------------------------------------------------------
// Events

const handlers = new Map<string, Set<EventHandler>>();
let stream: EventSource | null = null;

function deliver(name: string, payload: unknown): void {
  const set = handlers.get(name);
  if (!set) return;
  for (const handler of [...set]) {
    try {
      handler(payload);
    } catch (e) {
      console.error(`gestore dell'evento "${name}":`, e);
    }
  }
}

// The browser front's event stream, opened with the first listener and kept for the page's
// life; EventSource reconnects by itself when the connection drops.
function openStream(): void {
  if (stream || isDesktop()) return;
  stream = new EventSource(`/events?token=${encodeURIComponent(token())}`);
  stream.onmessage = (message: MessageEvent<string>) => {
    let data: unknown;
    try {
      data = JSON.parse(message.data);
    } catch {
      return; // a keep-alive or a line that is not ours
    }
    if (typeof data === 'object' && data !== null && 'event' in data && typeof data.event === 'string') {
      deliver(data.event, 'payload' in data ? data.payload : null);
    }
  };
}

/** Calls `handler` with the payload of every event `event`; returns the function that stops it. */
export function listen(event: string, handler: EventHandler): () => void {
  let set = handlers.get(event);
  if (!set) {
    set = new Set();
    handlers.set(event, set);
  }
  set.add(handler);
  openStream();
  return () => {
    handlers.get(event)?.delete(handler);
  };
}

window.__tarvomelinEvent = deliver;
if (!isDesktop()) adoptTokenFromAddress();
