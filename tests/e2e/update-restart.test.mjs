// A whole update on a copy of the installed program: the check against an update server on
// 127.0.0.1 with a key pair made here, the download with its progress events, the replacement of
// the program's files, and the restart that runs the installed program with the same arguments
// and environment.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { copyFile, mkdir, readFile, rm } from 'node:fs/promises';
import { createServer, get } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { waitFor } from './desktop-harness.mjs';
import { BIN, httpRequest, limite, requireBinary, tempDir } from './harness.mjs';

const TARGET = process.arch === 'arm64' ? 'linux-aarch64' : 'linux-x86_64';
const VERSION = '9.0.0';
const PACKAGE = `Tarvomelin-${VERSION}-${TARGET}.zip`;

// ---------------------------------------------------------------------------------------------
// A stored (uncompressed) ZIP with UNIX modes: enough for a package.

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buffer) {
  let c = 0xffffffff;
  for (const b of buffer) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function zip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data, mode } of entries) {
    const nameBytes = Buffer.from(name);
    const body = Buffer.from(data);
    const crc = crc32(body);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(body.length, 18);
    local.writeUInt32LE(body.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE((3 << 8) | 20, 4); // made by UNIX
    central.writeUInt16LE(20, 6);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(body.length, 20);
    central.writeUInt32LE(body.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(((0o100000 | mode) << 16) >>> 0, 38);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, body);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + body.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// ---------------------------------------------------------------------------------------------
// Minisign with a key pair made for this run only.

function minisignKey() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = publicKey.export({ format: 'der', type: 'spki' }).subarray(-32);
  const id = randomBytes(8);
  const file = `untrusted comment: minisign public key\n${Buffer.concat([Buffer.from('Ed'), id, raw]).toString('base64')}\n`;
  return {
    setting: Buffer.from(file).toString('base64'),
    signatureFile(data, trusted) {
      const digest = createHash('blake2b512').update(data).digest();
      const signature = sign(null, digest, privateKey);
      const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), privateKey);
      return `untrusted comment: signature\n${Buffer.concat([Buffer.from('ED'), id, signature]).toString('base64')}\n` +
        `trusted comment: ${trusted}\n${global.toString('base64')}\n`;
    },
  };
}

// The installed program of the package: it writes down how it was started.
const NEW_PROGRAM = `#!/bin/sh
printf '%s\\n' "$@" > "$TARVOMELIN_PROVA_MARCA.argomenti"
printf '%s\\n' "$TARVOMELIN_DATA_DIR" "$TARVOMELIN_PROVA_AMBIENTE" > "$TARVOMELIN_PROVA_MARCA.ambiente"
`;

describe('application update and restart', { timeout: limite(120_000) }, () => {
  let root;
  let updates;
  let child;
  let output = '';
  const key = minisignKey();
  const pkg = zip([
    { name: 'tarvomelin', data: NEW_PROGRAM, mode: 0o755 },
    { name: 'risorse/novita.txt', data: 'versione 9\n'.repeat(40_000), mode: 0o644 },
  ]);

  before(async () => {
    requireBinary();
    root = await tempDir('update');
    updates = createServer((req, res) => {
      if (req.url === `/app/aggiornamenti-${TARGET}.json`) {
        res.setHeader('Content-Type', 'application/json');
        res.end(JSON.stringify({
          version: VERSION,
          notes: 'Nuova versione di prova.',
          url: `http://127.0.0.1:${updates.address().port}/app/${PACKAGE}`,
          signature: Buffer.from(key.signatureFile(pkg, `timestamp:1767225600\tfile:${PACKAGE}\thashed`)).toString('base64'),
        }));
      } else if (req.url === `/app/${PACKAGE}`) {
        res.setHeader('Content-Length', pkg.length);
        res.end(pkg);
      } else {
        res.statusCode = 404;
        res.end();
      }
    });
    await new Promise((done) => updates.listen(0, '127.0.0.1', done));
  });

  after(async () => {
    if (child && child.exitCode === null) child.kill('SIGKILL');
    updates?.close();
    if (root) await rm(root, { recursive: true, force: true });
  });

  test('check, install with progress, then restart into the installed program', async () => {
    const program = join(root, 'programma');
    await mkdir(program, { recursive: true });
    await copyFile(BIN, join(program, 'tarvomelin'));
    const token = randomBytes(16).toString('hex');
    const dataDir = join(root, 'dati');
    child = spawn(join(program, 'tarvomelin'), ['--serve', '--port', '0'], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: {
        ...process.env,
        TARVOMELIN_DATA_DIR: dataDir,
        TARVOMELIN_DOCUMENTS_DIR: join(root, 'documenti'),
        TARVOMELIN_TOKEN: token,
        TARVOMELIN_UPDATE_URL: `http://127.0.0.1:${updates.address().port}/app/aggiornamenti-{{target}}.json`,
        TARVOMELIN_UPDATE_PUBKEY: key.setting,
        TARVOMELIN_PROVA_MARCA: join(root, 'avvio'),
        TARVOMELIN_PROVA_AMBIENTE: 'presente',
      },
    });
    child.stdout.setEncoding('utf8').on('data', (t) => (output += t));
    child.stderr.setEncoding('utf8').on('data', (t) => (output += t));
    const exited = new Promise((done) => child.once('exit', (code, signal) => done({ code, signal })));
    const port = Number((await waitFor('the address', () => /127\.0\.0\.1:(\d+)\//.exec(output)?.[1])));
    const headers = { Host: `127.0.0.1:${port}`, 'Content-Type': 'application/json', 'X-Tarvomelin-Token': token };
    const ipc = (cmd) => httpRequest(port, `/ipc/${cmd}`, { headers, body: '{}' }).then((r) => r.json);

    const offer = await ipc('check_app_update');
    assert.deepEqual(offer, { ok: {
      versione: VERSION,
      url: `http://127.0.0.1:${updates.address().port}/app/${PACKAGE}`,
      note: 'Nuova versione di prova.',
    } });

    // The event stream, opened before the installation.
    const events = [];
    const stream = get({ host: '127.0.0.1', port, path: `/events?token=${token}`, headers: { Host: `127.0.0.1:${port}` } });
    // The installation reports its progress on the stream: it must be open before that starts.
    const aperto = new Promise((done) => stream.once('response', done));
    stream.on('response', (res) => {
      res.setEncoding('utf8');
      let buffer = '';
      res.on('data', (text) => {
        buffer += text;
        for (const m of buffer.matchAll(/^data: (.*)$/gm)) events.push(JSON.parse(m[1]));
        buffer = buffer.slice(buffer.lastIndexOf('\n') + 1);
      });
    });
    stream.on('error', () => {});
    await aperto;

    assert.deepEqual(await ipc('install_app_update'), { ok: true });
    assert.equal(await readFile(join(program, 'tarvomelin'), 'utf8'), NEW_PROGRAM);
    assert.equal((await readFile(join(program, 'risorse', 'novita.txt'), 'utf8')).length, 'versione 9\n'.length * 40_000);
    const progress = await waitFor('the last progress event', () => {
      const p = events.filter((e) => e.event === 'aggiornamento-avanzamento');
      return p.length && p.at(-1).payload.scaricati === pkg.length && p;
    });
    assert.ok(progress.every((e) => e.payload.totale === pkg.length));
    assert.ok(progress.every((e, i) => i === 0 || e.payload.scaricati > progress[i - 1].payload.scaricati));
    stream.destroy();

    // The restart: the old process ends by itself, the installed one starts as it was started.
    await ipc('riavvia_app').catch(() => {});
    assert.deepEqual(await exited, { code: 0, signal: null });
    const args = await waitFor('the new program', () => readFile(join(root, 'avvio.argomenti'), 'utf8').catch(() => null));
    assert.equal(args, '--serve\n--port\n0\n');
    // The installed program writes its environment after its arguments.
    const ambiente = await waitFor('its environment', () => readFile(join(root, 'avvio.ambiente'), 'utf8').catch(() => null));
    assert.equal(ambiente, `${dataDir}\npresente\n`);
  });
});
