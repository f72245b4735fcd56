// Walks through the desktop window's real views (WebKitGTK under Xvfb, 1200 × 800), as a user
// makes them: clicks on the page's own elements, texts typed on the real keyboard (xdotool), and
// the program asked through the page's own bridge for what it stored.
//
// (1) Every wait polls the page from here, with a limit, and fails naming what it waited for.
// (2) A language is chosen as the page's setting is kept (its archive) and the page started again,
//     with the terms accepted and the start-up hint off.
import { focusWindow, startWindow, waitFor, xdotool } from './desktop-harness.mjs';
import { VERSIONE_CONDIZIONI } from './pagina.mjs';

const js = (v) => JSON.stringify(v);

/**
 * Opens the window on `display` in `lingua`; returns the walk's verbs over it:
 * { ipc, valuta, attendi, clic, scrivi, tasto, scegli, dimensiona, trattieniIlPrimo, inLingua, vista, scheda, w }.
 */
export async function apriFinestra(display, lingua = 'it', opzioni = {}) {
  const w = await startWindow(display, opzioni);

  /** Runs `fn(arg)` in the page; returns what it returns (JSON values only). */
  const valuta = async (fn, arg = null) => JSON.parse(await w.evaluate(`JSON.stringify((${fn})(${js(arg)}) ?? null)`));

  /** Polls `fn(arg)` in the page until it is truthy; returns that value. */
  const attendi = (cosa, fn, arg = null, ms = 15_000) => waitFor(cosa, () => valuta(fn, arg), ms);

  /** Calls a command of the program through the page's bridge; resolves with its result. */
  async function ipc(cmd, args = {}) {
    const chiave = `__risposta${Math.random().toString(36).slice(2)}`;
    await w.evaluate(`(window.webkit.messageHandlers.ipc.postMessage(${js(js({ cmd, args }))})
      .then((r) => { window.${chiave} = r; }), true)`);
    const risposta = JSON.parse(await waitFor(`the answer to ${cmd}`, () => w.evaluate(`window.${chiave} || null`)));
    if ('err' in risposta) throw new Error(`${cmd}: ${risposta.err}`);
    return risposta.ok;
  }

  /**
   * Clicks with the real mouse the first shown element matching `selettore` (and holding `testo`,
   * when given), once nothing covers its middle: focus leaves the field it was in, as for a user.
   * `volte` 2 is a double click.
   */
  let ultimoClic = 0;
  async function clic(selettore, testo = null, volte = 1) {
    const cosa = `${selettore}${testo ? ` "${testo}"` : ''} to click`;
    const trova = () => attendi(cosa, ([s, t]) => {
      const el = [...document.querySelectorAll(s)].find(
        (e) => e.getClientRects().length > 0 && !e.disabled && (t === null || e.textContent.includes(t)),
      );
      if (!el) return false;
      el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const r = el.getBoundingClientRect();
      const [px, py] = [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
      const sotto = document.elementFromPoint(px, py);
      return sotto && (sotto === el || el.contains(sotto)) ? [px, py, innerHeight] : false;
    }, [selettore, testo]);
    // A view still filling its columns moves what it shows: the element must stay in one place
    // over two readings, else the press lands on what moved under the pointer.
    let punto = await trova();
    for (const fine = Date.now() + 15_000; ; ) {
      await new Promise((r) => setTimeout(r, 150));
      const ora = await trova();
      if (js(ora) === js(punto)) break;
      if (Date.now() > fine) throw new Error(`${cosa}: it never stayed in one place`);
      punto = ora;
    }
    const { rect } = await w.send('window');
    const [px, py, alta] = punto;
    // Presses close together in one place count on as one run (a third, a fourth click): a new
    // double click waits out the window's double-click time since the last press.
    if (volte > 1) await new Promise((r) => setTimeout(r, Math.max(0, ultimoClic + 1000 - Date.now())));
    ultimoClic = Date.now();
    // The page fills the window below its menu bar.
    xdotool(display, 'mousemove', String(rect.x + px), String(rect.y + rect.h - alta + py), 'click', '--repeat', String(volte), '1');
  }

  /**
   * The X window of the program, looked up once. The search walks the whole window tree, and a
   * tooltip closing meanwhile fails it: it is tried again.
   */
  let xidFinestra = null;
  async function finestraX() {
    xidFinestra ??= await waitFor('the X window of the program', () => {
      try {
        return xdotool(display, 'search', '--onlyvisible', '--name', 'Tarvomelin').trim().split('\n')[0] || null;
      } catch {
        return null;
      }
    });
    return xidFinestra;
  }

  /** The keyboard to the window, as a window manager gives it. */
  // Only when the window lacks it: giving the keyboard again makes the window lose and regain the
  // focus, and the page's field in use hears a blur (a rename field closes on it).
  async function tastiera() {
    const xid = await finestraX();
    try {
      if (Number(xdotool(display, 'getwindowfocus').trim()) === Number(xid)) return;
    } catch {
      // no window has the keyboard yet
    }
    await focusWindow(display, xid);
  }

  /**
   * Types `testo` on the real keyboard into the field `selettore`, over what it held, then
   * presses `dopo` (Tab leaves the field; null presses nothing).
   */
  async function scrivi(selettore, testo, dopo = 'Tab') {
    await tastiera();
    // A dialog may give its first field the focus just after it opens: the field must hold the
    // focus, its text all selected, over two readings in a row before the keys go.
    let [tenuto, stato] = [0, ''];
    for (const fine = Date.now() + 15_000; tenuto < 2; await new Promise((r) => setTimeout(r, 100))) {
      if (Date.now() > fine) throw new Error(`the field ${selettore} never held the keyboard (last: ${stato})`);
      stato = await valuta((s) => {
        const c = [...document.querySelectorAll(s)].find((e) => e.getClientRects().length > 0);
        if (!c) return 'missing';
        if (document.activeElement !== c) {
          c.focus();
          return `focus on ${document.activeElement?.tagName}`;
        }
        if (c.selectionStart !== 0 || c.selectionEnd !== c.value.length) {
          c.select?.();
          return `selection ${c.selectionStart}-${c.selectionEnd} of ${c.value.length}`;
        }
        return 'ready';
      }, selettore);
      tenuto = stato === 'ready' ? tenuto + 1 : 0;
    }
    if (testo !== '') xdotool(display, 'type', '--delay', '20', '--', testo);
    else xdotool(display, 'key', 'BackSpace');
    await attendi(`"${testo}" in the field ${selettore}`, ([s, t]) => {
      const c = document.activeElement;
      return c?.matches(s) && c.value === t;
    }, [selettore, testo]);
    if (dopo) xdotool(display, 'key', dopo);
  }

  /** Presses `tasto` on the real keyboard. */
  const tasto = async (t) => {
    await tastiera();
    xdotool(display, 'key', t);
  };

  /**
   * Holds the first call of `comando` for `ms` before it leaves the page; returns a reader of
   * the arguments of every call, in the order they left.
   */
  async function trattieniIlPrimo(comando, ms = 2500) {
    // The engine may drop a bridge object nobody holds and hand out a fresh one, without the
    // stand-in: the page holds it.
    await w.evaluate(`(() => {
      const ponte = window.webkit.messageHandlers.ipc;
      window.__ponteTenuto = ponte;
      const invia = ponte.postMessage;
      let primo = true;
      window.__partiti = [];
      ponte.postMessage = function (m) {
        const { cmd, args } = JSON.parse(m);
        if (cmd !== ${js(comando)}) return invia.call(this, m);
        const parti = () => { window.__partiti.push(args); return invia.call(this, m); };
        if (!primo) return parti();
        primo = false;
        return new Promise((r) => setTimeout(r, ${ms})).then(parti);
      };
      return true;
    })()`);
    return () => valuta(() => window.__partiti);
  }

  /**
   * Chooses `valore` in the chooser `selettore`, as the page hears a choice made in its list
   * (the system's own drop-down list is a window of its own, outside the page).
   */
  async function scegli(selettore, valore) {
    await attendi(`${selettore} to choose "${valore}"`, ([s, v]) => {
      const el = [...document.querySelectorAll(s)].find((e) => e.getClientRects().length > 0 && !e.disabled);
      if (!el || ![...el.options].some((o) => o.value === v)) return false;
      if (el.value !== v) {
        el.value = v;
        el.dispatchEvent(new Event('input', { bubbles: true }));
        el.dispatchEvent(new Event('change', { bubbles: true }));
      }
      return true;
    }, [selettore, valore]);
  }

  /**
   * Gives the window the outer size `larghezza` × `altezza` (as the X server resizes it: no
   * window manager runs), and waits until the page has taken the new width.
   */
  async function dimensiona(larghezza, altezza) {
    const xid = await finestraX();
    xdotool(display, 'windowsize', xid, String(larghezza), String(altezza));
    await waitFor(`the window at ${larghezza} × ${altezza}`, async () => {
      const { rect } = await w.send('window');
      return rect?.w === larghezza && rect?.h === altezza && (await valuta((l) => innerWidth === l, larghezza));
    });
  }

  /** Starts the page again in `l`, on the project list. */
  let linguaOra = lingua;
  async function inLingua(l) {
    linguaOra = l;
    const condizioni = js({ versione: VERSIONE_CONDIZIONI, quando: '2026-08-03' });
    await w.evaluate(`(localStorage.setItem('tarvomelin.condizioni', ${js(condizioni)}),
      localStorage.setItem('tarvomelin.startupHint', 'off'), localStorage.setItem('tarvomelin.lingua', ${js(l)}),
      window.__primaDelRiavvio = true, location.reload(), true)`);
    await attendi(`the page in ${l}`, (x) =>
      !window.__primaDelRiavvio && document.documentElement.lang === x && !!document.querySelector('.navbar [data-vista]') && !document.querySelector('[data-testid=splash]'), l);
  }

  /** Opens a top view of the navigation bar. */
  const vista = (nome) => clic(`.navbar [data-vista=${nome}]`);

  /**
   * Starts the page again and opens the project named `nome` on its tab `nomeScheda`, from the
   * project list: what was made through `ipc` since shows.
   */
  async function scheda(nome, nomeScheda) {
    await inLingua(linguaOra);
    await clic('.prj-nome', nome);
    await clic(`.navbar [data-scheda=${nomeScheda}]`);
    await attendi(`the tab ${nomeScheda}`, (s) => !!document.querySelector(`.navbar [data-scheda=${s}][aria-selected=true]`), nomeScheda);
  }

  await inLingua(lingua);
  await tastiera();
  return { w, ipc, valuta, attendi, clic, scrivi, tasto, scegli, dimensiona, trattieniIlPrimo, inLingua, vista, scheda, stop: () => w.stop() };
}

/** An error toast holding `testo`, waited for in the window `f`. */
export const erroreVisto = (f, testo) =>
  f.attendi(`the message "${testo}"`, (t) => [...document.querySelectorAll('.toast.toast-error')].some((e) => e.textContent.includes(t)), testo);

/**
 * Runs `corpo(f, lingua)` for each of `lingue` in one window on `display`, its page started again
 * in each language in turn; the window is closed at the end, whatever happened.
 */
export async function inOgniLingua(display, lingue, corpo) {
  const f = await apriFinestra(display, lingue[0]);
  try {
    for (const lingua of lingue) {
      await f.inLingua(lingua);
      await corpo(f, lingua);
    }
  } finally {
    await f.stop();
  }
}
