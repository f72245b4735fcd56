// Opens a bill of 2,000 rows in headless Chromium and measures the time from the click on the
// tab "Computo" until every row and the totals are shown (target: under 1.5 s). A script, not a
// test: run it with `node bench/computo_editor.mjs` after the build (TARVOMELIN_BIN overrides
// the program's path).
import { rm } from 'node:fs/promises';
import { launchBrowser, postIpc, startServer, tempDir } from '../tests/e2e/harness.mjs';
import { accettaTermini, preparaArchivio } from '../tests/e2e/pagina.mjs';

const RIGHE = Number(process.env.RIGHE ?? 2000);

async function ipc(server, cmd, args = {}) {
  const reply = await postIpc(server, cmd, args);
  if (!reply.json || 'err' in reply.json) throw new Error(`${cmd}: ${reply.text}`);
  return reply.json.ok;
}

const dataDir = await tempDir('bench-computo');
const server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir } });
const browser = await launchBrowser();
try {
  const p = await ipc(server, 'create_project', { input: { name: 'Banco di prova' } });
  const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Grande' } });
  for (let i = 0; i < RIGHE; i++) {
    await ipc(server, 'create_riga', {
      computoId: c.id,
      input: {
        codice: `A.${i}`,
        descrizione: `Lavorazione numero ${i}`,
        um: 'm²',
        qty: 1 + (i % 7),
        prezzoUnitario: 10 + (i % 13),
        capitolo: `Capitolo ${i % 10}`,
        iva: i % 3 === 0 ? 10 : 22,
      },
    });
  }
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  await accettaTermini(context);
  await preparaArchivio(context, { 'tarvomelin.startupHint': 'off' });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
  await page.locator('.prj-nome', { hasText: 'Banco di prova' }).click();
  const inizio = performance.now();
  await page.locator('.navbar [data-scheda=computo]').click();
  await page.waitForFunction(
    (n) => document.querySelectorAll('tr.riga').length === n && document.querySelector('[data-tot=totale]'),
    RIGHE,
    { timeout: 120_000 },
  );
  const ms = performance.now() - inizio;
  console.log(`${RIGHE} rows and totals shown in ${ms.toFixed(0)} ms (target 1500 ms)`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
  await rm(dataDir, { recursive: true, force: true });
}
