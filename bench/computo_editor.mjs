// Opens a bill of 2,000 rows in headless Chromium and measures the time from the click on the
// tab "Computo" until the rows and the totals are on screen (target: under 1.5 s): the clock
// stops after the rows and the totals exist AND two animation frames have passed, so the page has
// laid out and painted them. A script, not a test: run it with `node bench/computo_editor.mjs`
// after the build (TARVOMELIN_BIN overrides the program's path; RIGHE the number of rows; VOLTE
// how many times the tab is opened; PROFILO=1 prints the browser's layout and style figures).
import { rm } from 'node:fs/promises';
import { launchBrowser, postIpc, startServer, tempDir } from '../tests/e2e/harness.mjs';
import { accettaTermini, preparaArchivio } from '../tests/e2e/pagina.mjs';

const RIGHE = Number(process.env.RIGHE ?? 2000);
const VOLTE = Number(process.env.VOLTE ?? 3);
const PROFILO = process.env.PROFILO === '1';

async function ipc(server, cmd, args = {}) {
  const reply = await postIpc(server, cmd, args);
  if (!reply.json || 'err' in reply.json) throw new Error(`${cmd}: ${reply.text}`);
  return reply.json.ok;
}

const dueFrame = () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => ok())));

// The five call frames with the most time of their own in a CPU profile.
function piuPesanti(profile) {
  const proprio = new Map();
  const passi = profile.timeDeltas;
  const perNodo = new Map(profile.nodes.map((n) => [n.id, n]));
  profile.samples.forEach((id, i) => {
    const f = perNodo.get(id).callFrame;
    const nome = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber}`;
    proprio.set(nome, (proprio.get(nome) ?? 0) + (passi[i] ?? 0));
  });
  return [...proprio.entries()]
    .sort((x, y) => y[1] - x[1])
    .slice(0, 6)
    .map(([nome, us]) => `${nome} ${(us / 1000).toFixed(0)} ms`)
    .join('; ');
}

async function metriche(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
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
  const tempi = [];
  let context;
  let page;
  for (let volta = 0; volta < VOLTE; volta++) {
    // A fresh browser context each time: the program opens on its project list.
    await context?.close();
    context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
    await accettaTermini(context);
    await preparaArchivio(context, { 'tarvomelin.startupHint': 'off' });
    page = await context.newPage();
    const cdp = PROFILO ? await context.newCDPSession(page) : null;
    if (cdp) await cdp.send('Performance.enable');
    if (cdp) await cdp.send('Profiler.enable');
    await page.goto(server.url);
    await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
    await page.locator('.prj-nome', { hasText: 'Banco di prova' }).click();
    const prima = cdp ? await metriche(cdp) : null;
    if (cdp) await cdp.send('Profiler.start');
    const inizio = performance.now();
    const comandi = [];
    if (cdp) {
      page.on('requestfinished', (r) => {
        const cmd = /"cmd":"([^"]+)"/.exec(r.postData() ?? '')?.[1] ?? r.url();
        comandi.push(`${cmd} ${(performance.now() - inizio).toFixed(0)}`);
      });
    }
    await page.locator('.navbar [data-scheda=computo]').click();
    // The first rows of the bill (in the first chapter) and the grand total are in the page.
    await page.waitForFunction(
      () => document.querySelector('tr.riga[data-riga]') && document.querySelector('[data-tot=totale]'),
      null,
      { timeout: 120_000, polling: 'raf' },
    );
    await page.evaluate(dueFrame);
    const ms = performance.now() - inizio;
    tempi.push(ms);
    let riga = `open ${volta + 1}: rows and totals on screen in ${ms.toFixed(0)} ms`;
    if (cdp) {
      const { profile } = await cdp.send('Profiler.stop');
      console.log(`  where the time went: ${piuPesanti(profile)}`);
      const dopo = await metriche(cdp);
      const d = (k) => dopo[k] - prima[k];
      riga +=
        ` (layout ${(d('LayoutDuration') * 1000).toFixed(0)} ms in ${d('LayoutCount')} layouts,` +
        ` style ${(d('RecalcStyleDuration') * 1000).toFixed(0)} ms, script ${(d('ScriptDuration') * 1000).toFixed(0)} ms,` +
        ` task ${(d('TaskDuration') * 1000).toFixed(0)} ms,` +
        ` ${dopo.Nodes} nodes, ${dopo.LayoutObjects} layout objects, ${dopo.JSEventListeners} listeners;` +
        ` replies at ms: ${comandi.join(', ')})`;
    }
    console.log(riga);
  }
  // Reaching the last row: scrolled to the end of the page, the last row must be shown.
  const inizio = performance.now();
  await page.evaluate(() => {
    const main = document.querySelector('main.contenuto');
    main.scrollTop = main.scrollHeight;
  });
  await page.waitForFunction(
    (codice) => [...document.querySelectorAll('tr.riga input[name=codice]')].some((i) => i.value === codice),
    `A.${RIGHE - 1}`,
    { timeout: 60_000, polling: 'raf' },
  );
  await page.evaluate(dueFrame);
  console.log(`scrolled to the last row in ${(performance.now() - inizio).toFixed(0)} ms`);
  // The hidden print area is filled while the page is idle: in the end it holds every row.
  await page.waitForFunction((n) => document.querySelectorAll('#print-area tbody tr').length === n, RIGHE, {
    timeout: 60_000,
  });
  console.log(`print area holds all ${RIGHE} rows`);
  const migliore = Math.min(...tempi);
  console.log(`${RIGHE} rows: best open ${migliore.toFixed(0)} ms of ${VOLTE} (target 1500 ms)`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
  await rm(dataDir, { recursive: true, force: true });
}
