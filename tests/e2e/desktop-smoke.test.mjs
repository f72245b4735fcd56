// The desktop window under Xvfb: the real GTK + WebKitGTK front loads the interface from its own
// scheme, runs the page's start-up check, writes the result to a snapshot file and exits.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { BIN, requireBinary, tempDir } from './harness.mjs';

const HARD_TIMEOUT_MS = 60_000;
const hasXvfb = spawnSync('sh', ['-c', 'command -v xvfb-run'], { stdio: 'ignore' }).status === 0;

/**
 * Runs the window once with `dataDir` as its data folder and resolves with the parsed snapshot.
 * The whole process group (xvfb-run, Xvfb, the program, WebKit's helpers) is killed after
 * HARD_TIMEOUT_MS; the error then carries what the program printed.
 */
async function runWindow(dataDir, snapshotDir, name) {
  const snapshot = join(snapshotDir, `${name}.json`);
  const child = spawn(
    'xvfb-run',
    [
      '-a',
      'env',
      'WEBKIT_DISABLE_COMPOSITING_MODE=1',
      'WEBKIT_DISABLE_DMABUF_RENDERER=1',
      'LIBGL_ALWAYS_SOFTWARE=1',
      'GDK_BACKEND=x11',
      'TARVOMELIN_TEST_HOOKS=1',
      `TARVOMELIN_TEST_SNAPSHOT=${snapshot}`,
      `TARVOMELIN_DATA_DIR=${dataDir}`,
      `TARVOMELIN_DOCUMENTS_DIR=${join(snapshotDir, 'documenti')}`,
      BIN,
    ],
    { stdio: ['ignore', 'pipe', 'pipe'], detached: true },
  );
  let output = '';
  child.stdout.setEncoding('utf8').on('data', (t) => (output += t));
  child.stderr.setEncoding('utf8').on('data', (t) => (output += t));
  const killGroup = () => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  };
  process.once('exit', killGroup);
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    killGroup();
  }, HARD_TIMEOUT_MS);
  const [code, signal] = await new Promise((done, fail) => {
    child.once('error', fail);
    child.once('exit', (c, s) => done([c, s]));
  });
  clearTimeout(timer);
  killGroup(); // whatever the program left behind in its group
  process.removeListener('exit', killGroup);

  const context = `exit code ${code}, signal ${signal}${timedOut ? ', killed after 60 s' : ''}\n${output}`;
  let text;
  try {
    text = await readFile(snapshot, 'utf8');
  } catch {
    assert.fail(`the window wrote no snapshot (${context})`);
  }
  assert.ok(!timedOut, `the window did not exit by itself (${context})`);
  assert.equal(code, 0, context);
  return JSON.parse(text);
}

describe('desktop window', { skip: hasXvfb ? false : 'xvfb-run is not installed', timeout: 180_000 }, () => {
  let dataDir;
  let snapshotDir;

  before(async () => {
    requireBinary();
    dataDir = await tempDir('desktop-data');
    snapshotDir = await tempDir('desktop-snap');
  });

  after(async () => {
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
    if (snapshotDir) await rm(snapshotDir, { recursive: true, force: true });
  });

  test('loads the interface, enforces its policy and keeps local storage across runs', async () => {
    const first = await runWindow(dataDir, snapshotDir, 'primo');
    assert.equal(first.module, true, 'the main module ran');
    assert.equal(first.version, '1.1.3');
    assert.equal(first.lingua, 'English', 'the English chunk loaded through the window');
    assert.equal(first.cspBlocked, true, 'eval was blocked by the page policy');
    assert.equal(typeof first.unknownCommand, 'string');
    assert.match(first.unknownCommand, /comando_inesistente/, 'the not-found text names the command');
    assert.equal(first.storage, null, 'a fresh data folder has no local storage');

    const second = await runWindow(dataDir, snapshotDir, 'secondo');
    assert.equal(second.storage, 'presente', 'local storage written by the first run is still there');
    assert.equal(second.unknownCommand, first.unknownCommand);
  });
});
