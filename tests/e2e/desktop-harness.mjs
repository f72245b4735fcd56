// The desktop window under Xvfb, driven through its test control channel (TARVOMELIN_TEST_HOOKS=1
// and TARVOMELIN_TEST_CONTROL=1: one command per line on standard input, "@@<n> <json>" answers
// on standard output), with xdotool for real keys and clicks, and a stand-in for the user's
// default applications that writes down what the program asked it to open.
//
// (1) Every process started here (Xvfb, the program, WebKit's helpers) is killed when its test
//     ends, and at the latest when this process exits.
// (2) Each window gets its own data, documents and XDG folders, removed when it stops.
import { spawn, spawnSync } from 'node:child_process';
import { chmod, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { BIN, requireBinary, tempDir } from './harness.mjs';

export const hasXvfb = spawnSync('sh', ['-c', 'command -v Xvfb && command -v xdotool'], { stdio: 'ignore' }).status === 0;

const REPLY_TIMEOUT_MS = 20_000;
const groups = new Set();
process.on('exit', () => {
  for (const pid of groups) {
    try {
      process.kill(-pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
});

function startGroup(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  groups.add(child.pid);
  child.once('exit', () => groups.delete(child.pid));
  return child;
}

function killGroup(child) {
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // already gone
  }
}

/** Starts a private X server; resolves with { display, stop() }. */
export async function startXvfb() {
  const child = startGroup('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const number = await new Promise((done, fail) => {
    let out = '';
    const timer = setTimeout(() => fail(new Error('Xvfb did not start')), 15_000);
    child.stdout.setEncoding('utf8').on('data', (t) => {
      out += t;
      const m = /^(\d+)\n/.exec(out);
      if (m) {
        clearTimeout(timer);
        done(m[1]);
      }
    });
    child.once('exit', () => fail(new Error('Xvfb ended at start')));
  });
  return { display: `:${number}`, stop: () => killGroup(child) };
}

/** Runs xdotool on `display`; resolves with its standard output. */
export function xdotool(display, ...args) {
  const result = spawnSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8', timeout: 15_000 });
  if (result.status !== 0) throw new Error(`xdotool ${args.join(' ')}: ${result.stderr}`);
  return result.stdout;
}

/**
 * Gives the X window `xid` the keyboard, as a window manager would. GTK reports a window as shown
 * before the X server may have made it viewable, and focus cannot go to a window not yet viewable:
 * try again until the server says the keyboard is there.
 */
export async function focusWindow(display, xid) {
  await waitFor(`the keyboard on window ${xid}`, () => {
    try {
      xdotool(display, 'windowfocus', String(xid));
      return Number(xdotool(display, 'getwindowfocus').trim()) === Number(xid);
    } catch {
      return false;
    }
  });
}

/**
 * A stand-in default application for PDF files, folders, text and http/https/mailto/tel
 * addresses: it appends what it is given to `log`, one line per opening.
 */
async function fakeDefaultApps(root) {
  const dataHome = join(root, 'xdg-data');
  const configHome = join(root, 'xdg-config');
  const log = join(root, 'aperti.log');
  const script = join(root, 'apri.sh');
  await mkdir(join(dataHome, 'applications'), { recursive: true });
  await mkdir(configHome, { recursive: true });
  await writeFile(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  await chmod(script, 0o755);
  const types = ['application/pdf', 'inode/directory', 'text/plain', 'x-scheme-handler/http',
    'x-scheme-handler/https', 'x-scheme-handler/mailto', 'x-scheme-handler/tel'];
  await writeFile(join(dataHome, 'applications', 'apri-test.desktop'),
    `[Desktop Entry]\nType=Application\nName=Apri (test)\nExec=${script} %u\nNoDisplay=true\nMimeType=${types.join(';')};\n`);
  await writeFile(join(configHome, 'mimeapps.list'),
    `[Default Applications]\n${types.map((t) => `${t}=apri-test.desktop`).join('\n')}\n`);
  return {
    env: { XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: configHome },
    async opened() {
      try {
        return (await readFile(log, 'utf8')).split('\n').filter(Boolean);
      } catch {
        return [];
      }
    },
  };
}

/** Polls `probe` until it returns a truthy value; throws with `what` after `ms`. */
export async function waitFor(what, probe, ms = 15_000) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    last = await probe();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
}

/**
 * Starts the window on `display`. `dataDir` may be given to reuse a data folder across runs.
 * Returns { send(command, arg), evaluate(script), opened(), dataDir, output(), exited, signal(name), stop() }.
 */
export async function startWindow(display, { dataDir, env = {} } = {}) {
  requireBinary();
  const root = await tempDir('desktop-shell');
  dataDir = dataDir ?? join(root, 'data');
  const apps = await fakeDefaultApps(root);
  const child = startGroup(BIN, [], {
    stdio: ['pipe', 'pipe', 'pipe'],
    env: {
      ...process.env,
      DISPLAY: display,
      GDK_BACKEND: 'x11',
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      LIBGL_ALWAYS_SOFTWARE: '1',
      // No session bus: the file manager's service is absent, as on a bare desktop.
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/tarvomelin-test-bus',
      NO_AT_BRIDGE: '1',
      TARVOMELIN_TEST_HOOKS: '1',
      TARVOMELIN_TEST_CONTROL: '1',
      TARVOMELIN_DATA_DIR: dataDir,
      TARVOMELIN_DOCUMENTS_DIR: join(root, 'documenti'),
      ...apps.env,
      ...env,
    },
  });
  let output = '';
  let buffer = '';
  const waiting = new Map();
  child.stderr.setEncoding('utf8').on('data', (t) => (output += t));
  child.stdout.setEncoding('utf8').on('data', (t) => {
    output += t;
    buffer += t;
    let nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, nl);
      buffer = buffer.slice(nl + 1);
      const m = /^@@(\d+) (.*)$/.exec(line);
      if (m && waiting.has(m[1])) {
        waiting.get(m[1])(JSON.parse(m[2]));
        waiting.delete(m[1]);
      }
    }
  });
  const exited = new Promise((done) => child.once('exit', (code, signal) => done({ code, signal })));
  let next = 0;

  function send(command, arg = '') {
    const seq = String(++next);
    return new Promise((done, fail) => {
      const timer = setTimeout(() => fail(new Error(`no answer to "${command} ${arg}"\n${output}`)), REPLY_TIMEOUT_MS);
      waiting.set(seq, (value) => {
        clearTimeout(timer);
        done(value);
      });
      child.stdin.write(`${seq} ${command}${arg ? ` ${arg}` : ''}\n`);
    });
  }

  async function evaluate(script) {
    const reply = await send('eval', script.replace(/\n/g, ' '));
    if ('error' in reply) throw new Error(`script failed: ${reply.error}`);
    return reply.value;
  }

  // Ready when the page has loaded and the menu is in place.
  await waitFor('the window', async () => {
    if (child.exitCode !== null) throw new Error(`the program ended at start\n${output}`);
    const menus = await send('menu');
    const loaded = await evaluate(
      "document.readyState === 'complete' && location.href.startsWith('tarvomelin://app/') && typeof window.__tarvomelinEvent === 'function'",
    );
    return menus.menus.length === 4 && loaded;
  }, 30_000);

  return {
    send,
    evaluate,
    dataDir,
    opened: apps.opened,
    output: () => output,
    exited,
    /** Sends the program the signal `name` (as the session's end does with SIGTERM). */
    signal: (name) => child.kill(name),
    async stop() {
      if (child.exitCode === null) {
        child.stdin.write(`${++next} quit\n`);
        const timer = setTimeout(() => killGroup(child), 5_000);
        await exited;
        clearTimeout(timer);
      }
      killGroup(child);
      await rm(root, { recursive: true, force: true });
    },
  };
}

// Sends the X window `xid` the request a window manager sends when its close button is pressed
// or Alt+F4 typed (WM_DELETE_WINDOW), through Xlib from Python's standard library: no window
// manager runs under Xvfb. The request goes when a line comes on standard input, so that the
// interpreter's start does not delay it.
const DELETE_WINDOW = `
import ctypes, sys
x = ctypes.CDLL('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]
class XEvent(ctypes.Union):
    _fields_ = [('xclient', ClientMessage), ('pad', ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit('no display')
e = XEvent()
e.xclient.type = 33
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b'WM_PROTOCOLS', 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
print('ready', flush=True)
sys.stdin.readline()
x.XSendEvent(d, e.xclient.window, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
`;

/**
 * Readies the request to close the X window `xid`, as its close button or Alt+F4 makes it under a
 * window manager; resolves with the function that sends it (and resolves once it is sent).
 */
export async function closeAsWindowManager(display, xid) {
  const child = spawn('/usr/bin/python3', ['-c', DELETE_WINDOW, String(xid)], {
    env: { ...process.env, DISPLAY: display },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let errors = '';
  child.stderr.setEncoding('utf8').on('data', (t) => (errors += t));
  const ended = new Promise((done) => child.once('exit', (code) => done(code)));
  await new Promise((done, fail) => {
    child.stdout.setEncoding('utf8').once('data', done);
    ended.then((code) => fail(new Error(`close request to window ${xid} ended (${code}): ${errors}`)));
  });
  return async () => {
    child.stdin.end('\n');
    const code = await ended;
    if (code !== 0) throw new Error(`close request to window ${xid}: ${errors}`);
  };
}
