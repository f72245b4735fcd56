// The window as a desktop citizen, under Xvfb: the native menu in the stored language and its
// events, the Help documents, native boxes for alert, confirm and messages, the file choosers,
// and links that leave the program for the default application.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { inflateSync } from 'node:zlib';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { focusWindow, hasXvfb, startWindow, startXvfb, waitFor, xdotool } from './desktop-harness.mjs';
import { tempDir } from './harness.mjs';

const ITALIAN = {
  titles: ['Tarvomelin', 'Modifica', 'Finestra', 'Aiuto'],
  app: ['Info su Tarvomelin', 'Preferenze…'],
  help: ['Consulta il manuale', 'Guida per il tuo ruolo', 'Scheda tecnica — Allegato II.14', 'Novità',
    'Controlla aggiornamenti…'],
};
const ENGLISH = {
  titles: ['Tarvomelin', 'Edit', 'Window', 'Help'],
  app: ['About Tarvomelin', 'Preferences…'],
  help: ['User manual', 'Guide for your role', 'Technical note — Allegato II.14 (Italy)', "What's new",
    'Check for updates…'],
};
const GERMAN_HELP_FIRST = 'Handbuch öffnen';

// The labels of the program's own entries, menu by menu.
function labels(menus) {
  const own = (m) => m.items.filter((i) => i.id).map((i) => i.label);
  return { titles: menus.map((m) => m.title), app: own(menus[0]), help: own(menus[3]) };
}

function setUiLang(dataDir, value) {
  const r = spawnSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'),
    `INSERT INTO app_meta(key, value) VALUES('ui_lang', '${value}') ON CONFLICT(key) DO UPDATE SET value=excluded.value`]);
  assert.equal(r.status, 0, String(r.stderr));
}

// The pixels of an 8-bit RGB or RGBA PNG without interlace (what the window's screenshot writes):
// { width, height, at(x, y) → [r, g, b] }.
function leggiPng(bytes) {
  let pos = 8;
  let width = 0;
  let height = 0;
  let canali = 3;
  const dati = [];
  while (pos < bytes.length) {
    const n = bytes.readUInt32BE(pos);
    const tipo = bytes.toString('latin1', pos + 4, pos + 8);
    const corpo = bytes.subarray(pos + 8, pos + 8 + n);
    if (tipo === 'IHDR') {
      width = corpo.readUInt32BE(0);
      height = corpo.readUInt32BE(4);
      assert.equal(corpo[8], 8, 'an 8-bit PNG');
      canali = corpo[9] === 6 ? 4 : 3;
    } else if (tipo === 'IDAT') dati.push(corpo);
    pos += 12 + n;
  }
  const grezzo = inflateSync(Buffer.concat(dati));
  const riga = width * canali;
  const px = Buffer.alloc(riga * height);
  for (let y = 0; y < height; y++) {
    const filtro = grezzo[y * (riga + 1)];
    for (let i = 0; i < riga; i++) {
      const x = grezzo[y * (riga + 1) + 1 + i];
      const a = i >= canali ? px[y * riga + i - canali] : 0;
      const b = y > 0 ? px[(y - 1) * riga + i] : 0;
      const c = i >= canali && y > 0 ? px[(y - 1) * riga + i - canali] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const pred = [0, a, b, (a + b) >> 1, paeth][filtro];
      px[y * riga + i] = (x + pred) & 255;
    }
  }
  return { width, height, at: (x, y) => [...px.subarray(y * riga + x * canali, y * riga + x * canali + 3)] };
}

// The relative luminance of an sRGB colour, as contrast ratios are reckoned.
function luminanza([r, g, b]) {
  const lin = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

// Records every event the page receives, in order.
const RECORD_EVENTS = `(() => {
  window.__eventi = [];
  const deliver = window.__tarvomelinEvent;
  window.__tarvomelinEvent = (name, payload) => { window.__eventi.push([name, payload]); deliver && deliver(name, payload); };
  return true; })()`;

// The contrast of the language box's text against its own colour, read from a screenshot.
async function contrastoCasella(w, r, scratch) {
  const { rect: finestra } = await w.send('window');
  const shot = join(scratch, 'lingua.png');
  assert.equal((await w.send('screenshot', shot)).ok, true);
  const png = leggiPng(await readFile(shot));
  const ox = finestra.x;
  const oy = finestra.y + finestra.h - r.inner;
  // The box's own colour is its most common one; its text the one farthest from it.
  const conteggio = new Map();
  const visti = [];
  for (let y = Math.ceil(r.y + 3); y < r.y + r.h - 3; y++)
    for (let x = Math.ceil(r.x + 3); x < r.x + r.w - 3; x++) {
      const c = png.at(Math.round(ox + x), Math.round(oy + y));
      visti.push(c);
      conteggio.set(c.join(), (conteggio.get(c.join()) ?? 0) + 1);
    }
  const fondo = [...conteggio].sort((a, b) => b[1] - a[1])[0][0].split(',').map(Number);
  const lf = luminanza(fondo);
  const rapporto = Math.max(...visti.map((c) => {
    const l = luminanza(c);
    return (Math.max(l, lf) + 0.05) / (Math.min(l, lf) + 0.05);
  }));
  return { rapporto, fondo };
}

describe('desktop shell', { skip: hasXvfb ? false : 'Xvfb or xdotool is not installed', timeout: 300_000 }, () => {
  let x;
  let scratch;
  before(async () => {
    x = await startXvfb();
    scratch = await tempDir('desktop-shell-files');
  });
  after(async () => {
    x?.stop();
    if (scratch) await rm(scratch, { recursive: true, force: true });
  });

  test('the menu is in the stored language, rebuilt on a change, with only Ctrl+comma bound', async () => {
    const dataDir = join(scratch, 'dati-lingua');
    let w = await startWindow(x.display, { dataDir });
    try {
      const { menus } = await w.send('menu');
      assert.deepEqual(labels(menus), ITALIAN);
      const accelerators = menus.flatMap((m) => m.items).filter((i) => i.accel);
      assert.deepEqual(accelerators.map((i) => [i.id, i.accel]), [['preferenze', '<Primary>comma']]);
      assert.deepEqual(menus[1].items.filter((i) => !i.separator).map((i) => i.standard),
        ['undo', 'redo', 'cut', 'copy', 'paste', 'select-all']);
      assert.ok(menus.flatMap((m) => m.items).every((i) => i.separator || i.enabled));
      const shot = join(scratch, 'menu-it.png');
      assert.equal((await w.send('screenshot', shot)).ok, true);

      // The page changes the language through its command; the menu follows at once.
      await w.evaluate(`(window.webkit.messageHandlers.ipc.postMessage(${JSON.stringify(
        JSON.stringify({ cmd: 'imposta_lingua_ui', args: { lingua: 'en' } }))}).then((r) => { window.__lingua = r; }), true)`);
      assert.equal(await waitFor('the answer', () => w.evaluate('window.__lingua || null')), '{"ok":null}');
      assert.deepEqual(labels((await w.send('menu')).menus), ENGLISH);
    } finally {
      await w.stop();
    }

    setUiLang(dataDir, 'de');
    w = await startWindow(x.display, { dataDir });
    try {
      const german = labels((await w.send('menu')).menus);
      assert.equal(german.titles[0], 'Tarvomelin');
      assert.deepEqual(german.titles.slice(1), ['Bearbeiten', 'Fenster', 'Hilfe']);
      assert.equal(german.help[0], GERMAN_HELP_FIRST);
    } finally {
      await w.stop();
    }
  });

  test('the header language box can be read: its text contrasts with its own background', async () => {
    const w = await startWindow(x.display);
    try {
      // The terms accepted, so that no veil lies over the header.
      await w.evaluate(`(localStorage.setItem('tarvomelin.condizioni',
        JSON.stringify({ versione: '2026-08-02', quando: '2026-08-03' })), location.reload(), true)`);
      await new Promise((done) => setTimeout(done, 500));
      // The box as the page places it, and the page's offset in the screen (below the menu bar).
      const r = await waitFor('the language box', () =>
        w.evaluate(`(() => { const s = document.querySelector('select[name=linguaInterfaccia]');
          if (!s || document.querySelector('[data-testid=splash], [data-testid=termini]')) return null;
          const b = s.getBoundingClientRect();
          return { x: b.x, y: b.y, w: b.width, h: b.height, inner: window.innerHeight }; })()`),
      );
      // The window may not have painted the box yet when the page reports it: look again a few
      // times before deciding that its text cannot be read.
      let rapporto = 0;
      let fondo = [];
      for (let prova = 0; prova < 10 && rapporto < 4.5; prova++) {
        if (prova) await new Promise((done) => setTimeout(done, 300));
        ({ rapporto, fondo } = await contrastoCasella(w, r, scratch));
      }
      assert.ok(rapporto >= 4.5, `text against its background ${rapporto.toFixed(2)}:1 (background ${fondo})`);
    } finally {
      await w.stop();
    }
  });

  test('menu entries, Ctrl+comma and a real click send their events to the page', async () => {
    const w = await startWindow(x.display);
    try {
      assert.equal(await w.evaluate(RECORD_EVENTS), true);
      for (const id of ['info', 'novita', 'preferenze', 'aggiornamenti', 'copy', 'select-all', 'sconosciuto']) {
        await w.send('click', id);
      }
      const expected = [['show-about', null], ['show-novita', null], ['show-preferenze', null],
        ['controlla-aggiornamenti', null]];
      assert.deepEqual(await waitFor('four events', async () => {
        const got = await w.evaluate('window.__eventi');
        return got.length >= 4 && got;
      }), expected);

      // The real keyboard: Ctrl+comma over the web view.
      await w.evaluate('(window.__eventi = [], true)');
      const { rect } = await w.send('window');
      xdotool(x.display, 'mousemove', String(rect.x + 600), String(rect.y + 400), 'click', '1');
      xdotool(x.display, 'key', 'ctrl+comma');
      assert.deepEqual(await waitFor('show-preferenze', async () => {
        const got = await w.evaluate('window.__eventi');
        return got.length && got;
      }), [['show-preferenze', null]]);

      // A real click on the menu title, then on "Info su Tarvomelin".
      await w.evaluate('(window.__eventi = [], true)');
      const title = (await w.send('geometry', 'menu-1')).rect;
      xdotool(x.display, 'mousemove', String(title.x + 5), String(title.y + 5), 'click', '1');
      const entry = await waitFor('the open menu', async () => (await w.send('geometry', 'info')).rect);
      xdotool(x.display, 'mousemove', String(entry.x + 10), String(entry.y + 5), 'click', '1');
      assert.deepEqual(await waitFor('show-about', async () => {
        const got = await w.evaluate('window.__eventi');
        return got.length && got;
      }), [['show-about', null]]);
    } finally {
      await w.stop();
    }
  });

  test('Help opens the local documents, or the web pages in English or when a file is missing', async () => {
    const resources = join(scratch, 'risorse-parziali');
    await mkdir(join(resources, 'risorse'), { recursive: true });
    await writeFile(join(resources, 'risorse', 'Tarvomelin-manuale-utente.pdf'), '%PDF-1.4\n');
    await writeFile(join(resources, 'risorse', 'Tarvomelin-guida-per-ruolo.pdf'), '%PDF-1.4\n');
    const w = await startWindow(x.display, { env: { TARVOMELIN_RESOURCE_DIR: resources } });
    const clickAndWait = async (id, count) => {
      await w.send('click', id);
      return waitFor(`opening ${count}`, async () => {
        const all = await w.opened();
        return all.length >= count && all;
      });
    };
    try {
      let opened = await clickAndWait('manuale', 1);
      assert.match(opened[0], /risorse\/Tarvomelin-manuale-utente\.pdf$/);
      opened = await clickAndWait('conformita', 2);
      assert.equal(opened[1], 'https://www.tarvomelin.it/aiuto/scheda-tecnica-allegato-II-14');

      setUiLang(w.dataDir, 'fr');
      opened = await clickAndWait('guida-ruolo', 3);
      assert.match(opened[2], /risorse\/Tarvomelin-guida-per-ruolo\.pdf$/, 'French gets the Italian guide');

      setUiLang(w.dataDir, 'en');
      opened = await clickAndWait('manuale', 4);
      assert.equal(opened[3], 'https://www.tarvomelin.it/en/help/user-manual', 'English skips the local file');
      opened = await clickAndWait('guida-ruolo', 5);
      assert.equal(opened[4], 'https://www.tarvomelin.it/en/help/role-guide');

      // The page's own opening services: a file, a file shown in its folder (no file manager on
      // the bus here, so the folder itself opens), a web address; other addresses are refused.
      const pdf = join(resources, 'risorse', 'Tarvomelin-manuale-utente.pdf');
      const call = async (op, args) => {
        await w.evaluate(`(window.__esito = null, window.webkit.messageHandlers.shell.postMessage(${JSON.stringify(
          JSON.stringify({ op, args }))}).then((r) => { window.__esito = r; }), true)`);
        return JSON.parse(await waitFor(op, () => w.evaluate('window.__esito')));
      };
      assert.deepEqual(await call('open_path', { path: pdf }), { ok: null });
      assert.deepEqual(await call('reveal', { path: pdf }), { ok: null });
      assert.deepEqual(await call('open_url', { url: 'tel:+390401234567' }), { ok: null });
      assert.match((await call('open_url', { url: 'file:///etc/passwd' })).err, /indirizzo non ammesso/);
      opened = await waitFor('three more openings', async () => {
        const all = await w.opened();
        return all.length >= 8 && all;
      });
      assert.match(opened[5], /risorse\/Tarvomelin-manuale-utente\.pdf$/);
      assert.match(opened[6], /risorse-parziali\/risorse\/?$/);
      assert.equal(opened[7], 'tel:+390401234567');
    } finally {
      await w.stop();
    }
  });

  test('alert, confirm and message are native boxes answered by the user', async () => {
    const w = await startWindow(x.display);
    // Without a window manager nothing moves the keyboard to a new window: xdotool does it.
    const openBox = async (text) => {
      const box = await waitFor(`the box "${text}"`, async () => {
        const { dialogs } = await w.send('dialogs');
        return dialogs.find((d) => d.kind === 'message' && d.text === text);
      });
      await focusWindow(x.display, box.xid);
      return box;
    };
    try {
      await w.evaluate("(setTimeout(() => { window.__conferma = confirm('Eliminare il computo?'); }), true)");
      const box = await openBox('Eliminare il computo?');
      assert.equal(box.title, 'Tarvomelin');
      xdotool(x.display, 'key', 'Return');
      assert.equal(await waitFor('the answer', () => w.evaluate("window.__conferma === undefined ? null : String(window.__conferma)")), 'true');

      await w.evaluate("(setTimeout(() => { window.__conferma = confirm('Di nuovo?'); }), true)");
      await openBox('Di nuovo?');
      xdotool(x.display, 'key', 'Escape');
      assert.equal(await waitFor('the answer', () => w.evaluate("String(window.__conferma) === 'false' && 'no'")), 'no');

      await w.evaluate("(setTimeout(() => { alert('Salvato.'); window.__alert = 'chiuso'; }), true)");
      await openBox('Salvato.');
      xdotool(x.display, 'key', 'Return');
      assert.equal(await waitFor('the alert closed', () => w.evaluate('window.__alert || null')), 'chiuso');

      const ask = (args) => w.evaluate(`(window.webkit.messageHandlers.shell.postMessage(${JSON.stringify(JSON.stringify({ op: 'message', args }))}).then((r) => { window.__risposta = r; }), true)`);
      await w.evaluate('(window.__risposta = null, true)');
      await ask({ title: 'Attenzione', message: 'Procedere?', kind: 'warning', buttons: 'yesno' });
      const question = await openBox('Procedere?');
      assert.equal(question.title, 'Attenzione');
      xdotool(x.display, 'key', 'Return');
      assert.equal(await waitFor('the answer', () => w.evaluate('window.__risposta')), '{"ok":true}');

      await w.evaluate('(window.__risposta = null, true)');
      await ask({ message: 'Annullare?', buttons: 'okcancel' });
      await openBox('Annullare?');
      xdotool(x.display, 'key', 'Escape');
      assert.equal(await waitFor('the answer', () => w.evaluate('window.__risposta')), '{"ok":false}');

      await w.evaluate('(window.__risposta = null, true)');
      await ask({ message: 'x', buttons: 'forse' });
      assert.match(await waitFor('the refusal', () => w.evaluate('window.__risposta')), /"err":"argomento `buttons`/);
    } finally {
      await w.stop();
    }
  });

  test('the file choosers take title, filters, multiple, folders and the default path', async () => {
    const folder = join(scratch, 'scelta');
    await mkdir(folder, { recursive: true });
    await writeFile(join(folder, 'elenco.xpwe'), 'x');
    const w = await startWindow(x.display);
    const call = (op, args) => w.evaluate(`(window.__file = undefined, window.webkit.messageHandlers.shell.postMessage(${JSON.stringify(JSON.stringify({ op, args }))}).then((r) => { window.__file = r; }), true)`);
    const answer = () => waitFor('the answer', () => w.evaluate('window.__file === undefined ? null : window.__file'));
    const chooser = async () => {
      // GTK fills in the chooser's folder a moment after showing it: wait for both.
      const found = await waitFor('the chooser', async () =>
        (await w.send('dialogs')).dialogs.find((d) => d.kind === 'file' && d.folder));
      await focusWindow(x.display, found.xid);
      return found;
    };
    try {
      await call('open_dialog', { title: 'Importa computo', multiple: true, defaultPath: folder,
        filters: [{ name: 'Computi XPWE', extensions: ['xpwe'] }, { name: 'Tutti i file', extensions: ['*'] }] });
      const open = await chooser();
      assert.deepEqual([open.title, open.action, open.multiple, open.filters, open.folder],
        ['Importa computo', 'open', true, ['Computi XPWE', 'Tutti i file'], folder]);
      xdotool(x.display, 'key', 'ctrl+l');
      xdotool(x.display, 'type', '--delay', '20', join(folder, 'elenco.xpwe'));
      // Return only once the location field holds every key typed (it completes names as they
      // come, from folders it reads in the background).
      await waitFor('the typed path', async () =>
        (await w.send('dialogs')).dialogs.find((d) => d.kind === 'file' && d.typed === join(folder, 'elenco.xpwe')));
      xdotool(x.display, 'key', 'Return');
      assert.equal(await answer(), JSON.stringify({ ok: [join(folder, 'elenco.xpwe')] }));

      await call('save_dialog', { title: 'Esporta PDF', defaultPath: join(folder, 'Computo.pdf') });
      const save = await chooser();
      assert.deepEqual([save.action, save.name, save.folder], ['save', 'Computo.pdf', folder]);
      await waitFor('the keyboard in the name field', async () =>
        (await w.send('dialogs')).dialogs.find((d) => d.kind === 'file' && d.typed === 'Computo.pdf'));
      xdotool(x.display, 'key', 'Return');
      assert.equal(await answer(), JSON.stringify({ ok: join(folder, 'Computo.pdf') }));

      await call('open_dialog', { directory: true, defaultPath: folder });
      assert.equal((await chooser()).action, 'folder');
      xdotool(x.display, 'key', 'Escape');
      assert.equal(await answer(), '{"ok":null}');
    } finally {
      await w.stop();
    }
  });

  test("a save dialog neither starts nor saves in the program's own folders", async () => {
    const w = await startWindow(x.display);
    const documenti = join(dirname(w.dataDir), 'documenti');
    await mkdir(documenti, { recursive: true });
    const call = (op, args) => w.evaluate(`(window.__file = undefined, window.webkit.messageHandlers.shell.postMessage(${JSON.stringify(JSON.stringify({ op, args }))}).then((r) => { window.__file = r; }), true)`);
    const answer = () => waitFor('the answer', () => w.evaluate('window.__file === undefined ? null : window.__file'));
    try {
      await call('save_dialog', { title: 'Esporta PDF', defaultPath: join(w.dataDir, 'tarvomelin.sqlite') });
      const save = await waitFor('the chooser', async () =>
        (await w.send('dialogs')).dialogs.find((d) => d.kind === 'file' && d.folder));
      await focusWindow(x.display, save.xid);
      assert.deepEqual([save.folder, save.name], [documenti, 'tarvomelin.sqlite']);
      // Typed into the data folder all the same: refused, naming the folder.
      await waitFor('the keyboard in the name field', async () =>
        (await w.send('dialogs')).dialogs.find((d) => d.kind === 'file' && d.typed === 'tarvomelin.sqlite'));
      xdotool(x.display, 'key', 'ctrl+a');
      const scelto = join(w.dataDir, 'computo.pdf');
      xdotool(x.display, 'type', '--delay', '20', scelto);
      await waitFor('the typed path', async () =>
        (await w.send('dialogs')).dialogs.find((d) => d.kind === 'file' && d.typed === scelto));
      xdotool(x.display, 'key', 'Return');
      const risposta = JSON.parse(await answer());
      assert.equal(risposta.chiave, 'file.err.cartellaDati');
      assert.deepEqual(risposta.argomenti, [w.dataDir]);
      assert.match(risposta.err, /è la cartella dei dati di Tarvomelin/);
    } finally {
      await w.stop();
    }
  });

  test('links to the outside go to the default application and the window stays on the program', async () => {
    const w = await startWindow(x.display);
    try {
      await w.evaluate(`(() => {
        const add = (id, href, target, top) => { const a = document.createElement('a'); a.id = id; a.href = href;
          if (target) a.target = target; a.textContent = id; a.style.cssText = 'position:fixed;left:20px;z-index:99999;font:30px sans-serif;background:#ff0;top:' + top + 'px';
          document.body.appendChild(a); };
        add('nuova', 'https://example.org/nuova', '_blank', 300);
        add('ctrl', 'mailto:ufficio@example.org', '', 360);
        add('alt', 'https://example.org/alt', '_blank', 420);
        return true; })()`);
      const { rect } = await w.send('window');
      const clickLink = async (id, keys) => {
        const r = await w.evaluate(`(() => { const b = document.getElementById('${id}').getBoundingClientRect(); return [b.left, b.top]; })()`);
        const menuHeight = (await w.send('geometry', 'menu-1')).rect.h;
        const args = ['mousemove', String(rect.x + r[0] + 5), String(rect.y + menuHeight + r[1] + 10)];
        if (keys) xdotool(x.display, 'keydown', keys);
        xdotool(x.display, ...args, 'click', '1');
        if (keys) xdotool(x.display, 'keyup', keys);
      };
      await clickLink('nuova');
      await waitFor('the first opening', async () => (await w.opened()).length >= 1);
      await clickLink('ctrl', 'ctrl');
      await clickLink('alt', 'alt');
      await new Promise((r) => setTimeout(r, 1500));
      assert.deepEqual(await w.opened(), ['https://example.org/nuova', 'mailto:ufficio@example.org']);
      assert.match(await w.evaluate('location.href'), /^tarvomelin:\/\/app\//);
    } finally {
      await w.stop();
    }
  });
});
