// The page's frame in Chromium against the real program: views and their return, the project
// tabs gated by sections, profile and roles, the stores' local-storage keys, the language.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, limite, postIpc, startServer } from './harness.mjs';
import {
  accettaTermini,
  attendiChe,
  bridge,
  creaProgetto,
  commandExists,
  dictionary,
  emitUntil,
  preparaArchivio,
  progetto,
  testo,
  trattieniIlPrimo,
  trattieni as trattieniRotta,
} from './pagina.mjs';

const TUTTE = [
  'anagrafica', 'relazioni', 'prezzari', 'computo', 'qe', 'preventivo', 'raffronti', 'ferri', 'crono',
  'manutenzione', 'contabilita', 'dl', 'rup', 'economia', 'subappalti', 'riparto', 'detrazione', 'elaborati',
  'allegati',
];
const SOLO_IT = ['contabilita', 'dl', 'rup', 'crono', 'subappalti', 'riparto', 'detrazione'];

describe('interface frame', { timeout: limite(240_000) }, () => {
  let server;
  let browser;

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  // A fresh context with the terms accepted and `archivio` in local storage before start. The
  // program keeps the interface language across pages, so each page starts it again in Italian.
  // `prima` receives the page before it loads.
  async function apri(archivio = {}, prima = async () => {}) {
    if (await commandExists(server, 'imposta_lingua_ui')) await postIpc(server, 'imposta_lingua_ui', { lingua: 'it' });
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await accettaTermini(context);
    await preparaArchivio(context, archivio);
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await prima(page);
    await page.goto(server.url);
    await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
    return { context, page, problems };
  }

  const schede = (page) => page.locator('.navbar [data-scheda]').evaluateAll((b) => b.map((x) => x.dataset.scheda));
  const schedaAttiva = (page) => page.locator('.navbar [data-scheda][aria-selected=true]').getAttribute('data-scheda');
  const viste = (page) => page.locator('.navbar [data-vista]').evaluateAll((b) => b.map((x) => x.dataset.vista));

  test('tabs follow the section switches and the profile, in their fixed order', async () => {
    const { context, page, problems } = await apri({ 'tarvomelin.sezioni': JSON.stringify({ qe: false }) });
    try {
      await bridge(page);
      const reale = await creaProgetto(server);
      const casi = [
        { profilo: 'it', attese: TUTTE.filter((s) => s !== 'qe') },
        { profilo: null, attese: TUTTE.filter((s) => s !== 'qe') },
        { profilo: 'intl', attese: TUTTE.filter((s) => s !== 'qe' && !SOLO_IT.includes(s)) },
      ];
      for (const c of casi) {
        await page.evaluate((p) => window.__tarvomelinProva.apriProgetto(p), { ...reale, profilo: c.profilo });
        await page.locator('.progetto[data-pronto]').waitFor();
        assert.deepEqual(await schede(page), c.attese, `profile ${c.profilo}`);
        assert.equal(await schedaAttiva(page), 'computo', 'an existing project opens on its bill');
      }
      assert.deepEqual(problems, []);
      if (await commandExists(server, 'list_computi')) {
        // A project without bills gets its first one when it opens, and only once.
        const computi = (await postIpc(server, 'list_computi', { projectId: reale.id })).json.ok;
        assert.deepEqual(computi.map((c) => c.titolo), [testo('prog.computo.titoloNuovo')]);
        assert.equal(await page.locator('.toast-error').count(), 0);
      }
    } finally {
      await context.close();
    }
  });

  test('at the window size every tab lies inside the window and clear of the state pill', async () => {
    const { context, page, problems } = await apri();
    try {
      await page.setViewportSize({ width: 1200, height: 800 });
      await bridge(page);
      const reale = await creaProgetto(server);
      await page.evaluate((p) => window.__tarvomelinProva.apriProgetto(p), { ...reale, profilo: 'it' });
      await page.locator('.progetto[data-pronto]').waitFor();
      for (const lingua of ['it', 'en']) {
        await page.selectOption('select[name=linguaInterfaccia]', lingua);
        await page.waitForFunction((l) => document.documentElement.lang === l, lingua);
        const { schede: caselle, pillola } = await page.evaluate(() => ({
          schede: [...document.querySelectorAll('.navbar [data-scheda]')].map((b) => {
            const r = b.getBoundingClientRect();
            return { key: b.dataset.scheda, left: r.left, right: r.right, top: r.top, bottom: r.bottom };
          }),
          pillola: document.querySelector('.nav-stato > *').getBoundingClientRect().toJSON(),
        }));
        assert.deepEqual(caselle.map((c) => c.key), TUTTE);
        for (const c of caselle) {
          assert.ok(c.left >= 0 && c.right <= 1200 && c.top >= 0 && c.bottom <= 800, `${lingua} ${c.key} outside: ${JSON.stringify(c)}`);
          const sopra = c.left < pillola.right && c.right > pillola.left && c.top < pillola.bottom && c.bottom > pillola.top;
          assert.ok(!sopra, `${lingua} ${c.key} under the pill: ${JSON.stringify(c)}`);
        }
      }
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('a tab hidden by the profile falls back to the bill and does not come back', async () => {
    const { context, page } = await apri();
    try {
      await bridge(page);
      await page.evaluate((p) => window.__tarvomelinProva.apriProgetto(p, true), progetto());
      assert.equal(await schedaAttiva(page), 'prezzari', 'a new project opens on its price lists');
      await page.click('.navbar [data-scheda=dl]');
      assert.equal(await schedaAttiva(page), 'dl');
      await expectBreadcrumb(page, testo('scheda.dl'));

      await page.evaluate((p) => window.__tarvomelinProva.aggiornaProgetto(p), progetto({ profilo: 'intl' }));
      await page.locator('.navbar [data-scheda=dl]').waitFor({ state: 'detached' });
      assert.equal(await schedaAttiva(page), 'computo');

      await page.evaluate((p) => window.__tarvomelinProva.aggiornaProgetto(p), progetto({ profilo: 'it' }));
      await page.locator('.navbar [data-scheda=dl]').waitFor();
      assert.equal(await schedaAttiva(page), 'computo');

      // The breadcrumb's projects button closes the project and shows the top views again.
      await page.click('.briciola-link');
      assert.deepEqual(await viste(page), ['progetti', 'prezzari', 'analisi', 'preferenze']);
    } finally {
      await context.close();
    }
  });

  async function expectBreadcrumb(page, scheda) {
    assert.equal(await page.locator('.briciola-progetto').textContent(), progetto().name);
    assert.equal(await page.locator('.briciola-scheda').textContent(), scheda);
  }

  test('switches in the preferences are stored whole and survive a reload', async () => {
    const { context, page } = await apri();
    try {
      await page.click('[data-vista=preferenze]');
      await page.uncheck('input[name=sezione-qe]');
      await page.uncheck('input[name=mostraAnalisi]');
      await page.uncheck('input[name=startupHint]');
      const stored = await page.evaluate(() => ({
        sezioni: JSON.parse(localStorage.getItem('tarvomelin.sezioni')),
        analisi: localStorage.getItem('tarvomelin.mostraAnalisi'),
        hint: localStorage.getItem('tarvomelin.startupHint'),
      }));
      assert.equal(Object.keys(stored.sezioni).length, 15, 'every section is written');
      assert.equal(stored.sezioni.qe, false);
      assert.equal(Object.values(stored.sezioni).filter((v) => v === false).length, 1);
      assert.equal(stored.analisi, 'off');
      assert.equal(stored.hint, 'off');

      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      assert.deepEqual(await viste(page), ['progetti', 'prezzari', 'preferenze']);
      assert.equal(await page.locator('.startup-hint').count(), 0);
      await page.click('[data-vista=preferenze]');
      assert.equal(await page.isChecked('input[name=sezione-qe]'), false);
      assert.equal(await page.isChecked('input[name=sezione-dl]'), true);
    } finally {
      await context.close();
    }
  });

  test('closing the preferences returns to the view they were opened from', async () => {
    const { context, page } = await apri();
    try {
      await page.click('[data-vista=prezzari]');
      await page.click('[data-vista=preferenze]');
      await page.click('button[name=chiudiPreferenze]');
      assert.equal(await page.getAttribute('[data-vista=prezzari]', 'aria-pressed'), 'true');

      // Opened from the analyses, which are then switched off: back to the project list.
      await page.click('[data-vista=analisi]');
      await page.click('[data-vista=preferenze]');
      await page.uncheck('input[name=mostraAnalisi]');
      await page.click('.barra-strumenti button');
      assert.equal(await page.getAttribute('[data-vista=progetti]', 'aria-pressed'), 'true');
      assert.deepEqual(await viste(page), ['progetti', 'prezzari', 'preferenze']);
    } finally {
      await context.close();
    }
  });

  test('the start-up hint opens the preferences and, once closed, stays closed for the run', async () => {
    const { context, page } = await apri();
    try {
      await page.locator('.startup-hint').waitFor();
      await page.click('.startup-hint .btn-primary');
      assert.equal(await page.getAttribute('[data-vista=preferenze]', 'aria-pressed'), 'true');
      await page.click('button[name=chiudiPreferenze]');
      await page.click('.startup-hint .icona-chiudi');
      assert.equal(await page.locator('.startup-hint').count(), 0);
      // Switching the hint off and on again does not undo the user's closing in this run.
      await page.click('[data-vista=preferenze]');
      await page.uncheck('input[name=startupHint]');
      await page.check('input[name=startupHint]');
      await page.click('button[name=chiudiPreferenze]');
      assert.equal(await page.locator('.startup-hint').count(), 0);
    } finally {
      await context.close();
    }
  });

  test('the interface language: an unknown stored code means Italian; a choice loads its dictionary once', async () => {
    const { context, page, problems } = await apri({ 'tarvomelin.lingua': 'es' });
    try {
      const fetched = [];
      page.on('request', (r) => fetched.push(new URL(r.url()).pathname));
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'it');
      assert.equal(await page.inputValue('select[name=linguaInterfaccia]'), 'it');
      assert.equal(await page.textContent('[data-vista=progetti]'), testo('nav.progetti'));

      const en = dictionary('en');
      await page.selectOption('select[name=linguaInterfaccia]', 'en');
      await page.waitForFunction(() => document.documentElement.lang === 'en');
      assert.equal(await page.textContent('[data-vista=progetti]'), en['nav.progetti'] ?? testo('nav.progetti'));
      assert.equal(await page.evaluate(() => localStorage.getItem('tarvomelin.lingua')), 'en');
      assert.equal(fetched.filter((p) => p.startsWith('/assets/en-')).length, 1, 'English came from its own chunk');

      await page.click('[data-vista=preferenze]');
      assert.equal(await page.inputValue('select[name=linguaPreferenze]'), 'en');
      await page.selectOption('select[name=linguaPreferenze]', 'it');
      await page.waitForFunction(() => document.documentElement.lang === 'it');
      await page.selectOption('select[name=linguaPreferenze]', 'en');
      await page.waitForFunction(() => document.documentElement.lang === 'en');
      assert.equal(fetched.filter((p) => p.startsWith('/assets/en-')).length, 1, 'English is fetched only once');
      assert.deepEqual(problems, []);

      if (await commandExists(server, 'lingua_ui')) {
        // The page tells the program after switching: the last choice arrives last.
        await attendiChe(
          async () => (await postIpc(server, 'lingua_ui')).json,
          (stored) => stored?.ok === 'en',
          'the program keeps the language',
        );
      }
    } finally {
      await context.close();
    }
  });

  test('the partial-translation notice follows the coverage of the chosen language', async () => {
    const { context, page } = await apri();
    try {
      await page.click('[data-vista=preferenze]');
      assert.equal(await page.locator('[data-testid=lingua-parziale]').count(), 0, 'never for Italian');
      const it = Object.keys(dictionary('it')).length;
      for (const lingua of ['en', 'fr', 'de', 'sl']) {
        await page.selectOption('select[name=linguaPreferenze]', lingua);
        await page.waitForFunction((l) => document.documentElement.lang === l, lingua);
        const parziale = Object.keys(dictionary(lingua)).length / it < 0.98;
        assert.equal(await page.locator('[data-testid=lingua-parziale]').count(), parziale ? 1 : 0, lingua);
      }
    } finally {
      await context.close();
    }
  });

  test('choosing roles rewrites the switches; choosing none keeps them', async (t) => {
    if (!(await commandExists(server, 'imposta_ruoli_utente')) || !(await commandExists(server, 'sezioni_per_ruoli'))) {
      t.skip('waits for imposta_ruoli_utente and sezioni_per_ruoli');
      return;
    }
    const { context, page } = await apri();
    try {
      const calls = [];
      page.on('request', (r) => {
        if (r.url().includes('/ipc/imposta_ruoli_utente')) calls.push(JSON.parse(r.postData()).ruoli);
      });
      const switchesAre = (on) =>
        page.waitForFunction((ids) => {
          const s = JSON.parse(localStorage.getItem('tarvomelin.sezioni') ?? '{}');
          return Object.keys(s).length === 15 && Object.entries(s).every(([id, v]) => v === ids.includes(id));
        }, on);
      const sectionsFor = async (ruoli) => (await postIpc(server, 'sezioni_per_ruoli', { ruoli })).json.ok;

      await page.click('[data-vista=preferenze]');
      await page.check('input[name=ruolo-dl]');
      await page.check('input[name=ruolo-rup]');
      await switchesAre(await sectionsFor('dl,rup'));
      assert.deepEqual(calls, ['dl', 'dl,rup']);
      assert.equal(await page.isChecked('input[name=sezione-riparto]'), false, 'a section the roles do not need is off');

      await page.uncheck('input[name=ruolo-dl]');
      await switchesAre(await sectionsFor('rup'));
      const prima = await page.evaluate(() => localStorage.getItem('tarvomelin.sezioni'));

      const stored = page.waitForResponse((r) => r.url().includes('/ipc/imposta_ruoli_utente'));
      await page.uncheck('input[name=ruolo-rup]');
      await stored;
      assert.deepEqual(calls, ['dl', 'dl,rup', 'rup', '']);
      assert.equal(await page.evaluate(() => localStorage.getItem('tarvomelin.sezioni')), prima);
      assert.deepEqual((await postIpc(server, 'ruoli_utente')).json, { ok: '' });
    } finally {
      await context.close();
    }
  });

  test('each press of the sample-data button makes one more sample project and shows the list', async (t) => {
    if (!(await commandExists(server, 'create_demo_data'))) {
      t.skip('waits for create_demo_data');
      return;
    }
    const { context, page } = await apri();
    try {
      const count = async () => (await postIpc(server, 'list_projects', { includeArchived: true })).json.ok.length;
      const before = await count();
      for (let press = 0; press < 2; press++) {
        await page.click('[data-vista=preferenze]');
        await page.click('button[name=creaEsempio]');
        await page.locator('.toast-success').first().waitFor();
        await page.waitForFunction(() => document.querySelector('[data-vista=progetti]')?.getAttribute('aria-pressed') === 'true');
      }
      assert.equal(await count(), before + 2);
      const nomi = (await postIpc(server, 'list_projects', { includeArchived: true })).json.ok.map((p) => p.name);
      const toasts = await page.locator('.toast-success').allTextContents();
      assert.ok(
        toasts.some((x) => nomi.some((n) => x === testo('pref.esempio.creato', n))),
        `the toast names the new project (${toasts})`,
      );
    } finally {
      await context.close();
    }
  });

  test('the legal card shows the accepted terms with their day and version', async () => {
    const { context, page } = await apri();
    try {
      await page.click('[data-vista=preferenze]');
      const anno = new Date().getFullYear();
      assert.equal(
        await page.textContent('[data-testid=legale-stato]'),
        `${testo('pref.legale.accettate', '3 agosto 2026', '2 agosto 2026')} © ${anno} Tarvomelin`,
      );
    } finally {
      await context.close();
    }
  });

  test('answers to the start-up questions that come after the user has chosen leave the choices', async () => {
    // The page asks the program for its language, the user's roles and the new-project defaults
    // as it starts; here those answers are held until the user has changed each of them.
    let rilascia;
    const trattenute = new Promise((r) => (rilascia = r));
    const consegnate = [];
    const trattieni = (page) =>
      Promise.all(
        ['lingua_ui', 'ruoli_utente', 'preferenze_nuovo_progetto'].map((cmd) =>
          trattieniRotta(page, `**/ipc/${cmd}`, async (route) => {
            const risposta = await route.fetch();
            await trattenute;
            await route.fulfill({ response: risposta });
            consegnate.push(cmd);
          }),
        ),
      );
    const { context, page, problems } = await apri({}, trattieni);
    try {
      await page.selectOption('select[name=linguaInterfaccia]', 'en');
      await page.waitForFunction(() => document.documentElement.lang === 'en');
      await page.click('[data-vista=preferenze]');
      await page.check('input[name=ruolo-dl]');
      await page.selectOption('select[name=linguaDocumenti]', 'de');
      rilascia();
      await attendiChe(() => consegnate.length, (n) => n === 3, 'the held answers were not delivered');

      // The next choices are made on what the page holds once the answers are in.
      const ruoli = page.waitForRequest(
        (r) => r.url().endsWith('/ipc/imposta_ruoli_utente') && JSON.parse(r.postData()).ruoli !== 'dl',
      );
      await page.check('input[name=ruolo-rup]');
      assert.equal(JSON.parse((await ruoli).postData()).ruoli, 'dl,rup');
      await page.selectOption('select[name=profilo]', 'intl');
      await attendiChe(
        async () => JSON.stringify((await postIpc(server, 'preferenze_nuovo_progetto')).json?.ok),
        (v) => v === JSON.stringify(['de', 'intl']),
        'the new-project defaults stored',
      );
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
      assert.equal(await page.inputValue('select[name=linguaPreferenze]'), 'en');
      assert.equal(await page.isChecked('input[name=ruolo-dl]'), true);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
      // What the program keeps goes back as the other walks expect it.
      await postIpc(server, 'imposta_ruoli_utente', { ruoli: '' });
      await postIpc(server, 'imposta_preferenze_nuovo_progetto', { lingua: null, profilo: 'it' });
    }
  });

  test('two quick choices of roles, and of new-project defaults, are stored in the order made', async () => {
    const { context, page, problems } = await apri();
    try {
      const ruoli = await trattieniIlPrimo(page, 'imposta_ruoli_utente');
      const predefiniti = await trattieniIlPrimo(page, 'imposta_preferenze_nuovo_progetto');
      await page.click('[data-vista=preferenze]');
      await page.check('input[name=ruolo-dl]');
      await page.check('input[name=ruolo-rup]');
      await page.selectOption('select[name=linguaDocumenti]', 'de');
      await page.selectOption('select[name=profilo]', 'intl');
      await attendiChe(() => ruoli.length + predefiniti.length, (n) => n === 4, 'the four choices did not all reach the program');
      assert.deepEqual(ruoli.map((a) => a.ruoli), ['dl', 'dl,rup']);
      assert.deepEqual(predefiniti.map((a) => [a.lingua, a.profilo]), [['de', 'it'], ['de', 'intl']]);
      await attendiChe(async () => (await postIpc(server, 'ruoli_utente')).json?.ok, (v) => v === 'dl,rup', 'the roles stored');
      const attese = (await postIpc(server, 'sezioni_per_ruoli', { ruoli: 'dl,rup' })).json.ok;
      await page.waitForFunction((ids) => {
        const s = JSON.parse(localStorage.getItem('tarvomelin.sezioni') ?? '{}');
        return Object.keys(s).length === 15 && Object.entries(s).every(([id, v]) => v === ids.includes(id));
      }, attese);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
      await postIpc(server, 'imposta_ruoli_utente', { ruoli: '' });
      await postIpc(server, 'imposta_preferenze_nuovo_progetto', { lingua: null, profilo: 'it' });
    }
  });

  test('events of the program: show-preferenze opens the preferences and closes the project', async () => {
    const { context, page } = await apri();
    try {
      await bridge(page);
      await page.evaluate((p) => window.__tarvomelinProva.apriProgetto(p), progetto());
      await emitUntil(server, 'show-preferenze', null, page.locator('.preferenze'));
      assert.equal(await page.locator('.briciola-progetto').count(), 0);
      await page.click('button[name=chiudiPreferenze]');
      assert.equal(await page.getAttribute('[data-vista=progetti]', 'aria-pressed'), 'true');
    } finally {
      await context.close();
    }
  });
});
