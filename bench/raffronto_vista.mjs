// The comparison view of two bills of 10,000 rows each in headless Chromium: the time from a
// change of bill B until the new comparison is on screen (target: under 100 ms for the view's
// own work; the clock also holds the one `list_righe` reply of the new B). The rows are written
// straight into the database file between two runs of the program, so that filling it takes
// seconds. A script, not a test: run it with `node bench/raffronto_vista.mjs` after the build
// (TARVOMELIN_BIN overrides the program's path; RIGHE the rows per bill; VOLTE the changes).
import { execFileSync } from 'node:child_process';
import { rm } from 'node:fs/promises';
import { join } from 'node:path';
import { launchBrowser, postIpc, startServer, tempDir } from '../tests/e2e/harness.mjs';
import { accettaTermini, preparaArchivio } from '../tests/e2e/pagina.mjs';

const RIGHE = Number(process.env.RIGHE ?? 10000);
const VOLTE = Number(process.env.VOLTE ?? 4);

async function ipc(server, cmd, args = {}) {
  const reply = await postIpc(server, cmd, args);
  if (!reply.json || 'err' in reply.json) throw new Error(`${cmd}: ${reply.text}`);
  return reply.json.ok;
}

const dueFrame = () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => ok())));

const dataDir = await tempDir('bench-raffronto');
let server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir } });
const browser = await launchBrowser();
try {
  const p = await ipc(server, 'create_project', { input: { name: 'Banco raffronto' } });
  for (const c of await ipc(server, 'list_computi', { projectId: p.id })) await ipc(server, 'delete_computo', { id: c.id });
  const ids = [];
  for (const titolo of ['Base', 'Variante 1', 'Variante 2'])
    ids.push((await ipc(server, 'create_computo', { projectId: p.id, input: { titolo } })).id);
  await server.stop();
  // Base and the two variants share most codes; each variant moves a different share of them.
  const script = `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1]); ids = sys.argv[2:5]; n = int(sys.argv[5])
rows = []
for k, cid in enumerate(ids):
    for i in range(n):
        code = None if i % 10 == 0 else 'C.%d' % (i + (0 if k == 0 else 37 * k))
        price = 10.5 + i % 300 + (0 if k == 0 or i % (k + 2) else 1)
        rows.append(('%s-%d' % (cid, i), cid, code, 'Lavorazione numero %d' % i, 'm', 1 + i % 7, price, i))
db.executemany('INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, prezzo_unitario, posizione) VALUES (?,?,?,?,?,?,?,?)', rows)
db.commit()
`;
  execFileSync('python3', ['-c', script, join(dataDir, 'tarvomelin.sqlite'), ...ids, String(RIGHE)]);
  server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir } });

  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  await accettaTermini(context);
  await preparaArchivio(context, { 'tarvomelin.startupHint': 'off', 'tarvomelin.sezioni': JSON.stringify({ raffronti: true }) });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
  await page.locator('.prj-nome', { hasText: 'Banco raffronto' }).click();
  await page.locator('.navbar [data-scheda=raffronti]').click();
  await page.locator('.raffronto-tabella tbody tr').first().waitFor({ timeout: 120_000 });
  const tempi = [];
  for (let volta = 0; volta < VOLTE; volta++) {
    const nuovo = ids[1 + ((volta + 1) % 2)];
    const titolo = volta % 2 === 0 ? 'Variante 2' : 'Variante 1';
    const inizio = performance.now();
    await page.locator('select[name=computoB]').selectOption(nuovo);
    await page.waitForFunction((t) => document.querySelector('[data-tot=b]')?.textContent?.includes(t) &&
      document.querySelector('.raffronto-tabella tbody tr'), titolo, { timeout: 60_000, polling: 'raf' });
    // The totals follow the rows: wait until the table stops changing for two frames.
    await page.evaluate(dueFrame);
    const ms = performance.now() - inizio;
    tempi.push(ms);
    console.log(`change ${volta + 1} (B = ${titolo}): comparison on screen in ${ms.toFixed(0)} ms`);
  }
  // Only the rows near the visible part are drawn; scrolled to the end, the table ends with its
  // last item, not with empty space.
  const disegnate = await page.locator('.raffronto-tabella tbody tr[data-voce]').count();
  await page.locator('input[name=soloDiff]').uncheck();
  await page.evaluate(() => document.querySelector('.raffronto-tabella').scrollIntoView({ block: 'end' }));
  await page.waitForFunction(
    () => document.querySelector('.raffronto-tabella tbody tr:last-child')?.hasAttribute('data-voce'),
    null,
    { timeout: 10_000 },
  );
  console.log(`rows drawn after a change: ${disegnate} of ${RIGHE}; scrolled to the end, the last item is drawn`);
  console.log(`${RIGHE} rows per bill: best change ${Math.min(...tempi).toFixed(0)} ms of ${VOLTE} (target 100 ms)`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
  await rm(dataDir, { recursive: true, force: true });
}
