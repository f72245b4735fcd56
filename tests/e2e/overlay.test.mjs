// The overlays no view owns: splash and about screen, the terms of use, the release notes and
// the update notice, driven by the program's events and, for the splash, by a fake clock.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, limite, postIpc, startServer } from './harness.mjs';
import { accettaTermini, attendiChe, dictionary, emit, emitUntil, preparaArchivio, testo, trattieni, VERSIONE_CONDIZIONI } from './pagina.mjs';

const OGGI = '2026-09-15';

describe('interface overlays', { timeout: limite(240_000) }, () => {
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

  async function nuovaPagina({ termini = true, archivio = {}, orologio = false } = {}) {
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
    if (termini) await accettaTermini(context);
    await preparaArchivio(context, archivio);
    const page = await context.newPage();
    if (orologio) {
      // Time stands still from here on, so that only runFor moves it.
      await page.clock.install({ time: new Date(`${OGGI}T09:59:59Z`) });
      await page.clock.pauseAt(new Date(`${OGGI}T10:00:00Z`));
    }
    return { context, page };
  }

  test('the splash covers the first 1,900 ms; then the terms box waits for acceptance', async () => {
    const { context, page } = await nuovaPagina({ termini: false, orologio: true });
    try {
      await page.goto(server.url);
      const splash = page.locator('[data-testid=splash]');
      const termini = page.locator('[data-testid=termini]');
      await splash.waitFor();
      await page.clock.runFor(1899);
      assert.equal(await splash.count(), 1);
      assert.equal(await termini.count(), 0, 'the terms never show under the splash');
      await page.clock.runFor(1);
      await splash.waitFor({ state: 'detached' });
      await termini.waitFor();

      // Escape and clicks outside do not dismiss it.
      await page.keyboard.press('Escape');
      await page.mouse.click(5, 5);
      assert.equal(await termini.count(), 1);

      await termini.getByRole('button', { name: testo('benv.accetto'), exact: true }).click();
      await termini.waitFor({ state: 'detached' });
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tarvomelin.condizioni')));
      assert.deepEqual(stored, { versione: VERSIONE_CONDIZIONI, quando: OGGI });

      await page.reload();
      await page.clock.runFor(2000);
      await splash.waitFor({ state: 'detached' });
      assert.equal(await termini.count(), 0, 'accepted terms are not asked again');
    } finally {
      await context.close();
    }
  });

  test('only a well-formed record of the current terms counts as accepted', async () => {
    const casi = [
      { valore: JSON.stringify({ versione: '2025-01-10', quando: '2025-01-11' }), accettate: false },
      { valore: '{versione: 2026-08-02', accettate: false },
      { valore: JSON.stringify({ versione: VERSIONE_CONDIZIONI }), accettate: false },
      { valore: JSON.stringify({ versione: VERSIONE_CONDIZIONI, quando: 20260803 }), accettate: false },
      { valore: JSON.stringify({ versione: VERSIONE_CONDIZIONI, quando: '2026-08-03' }), accettate: true },
    ];
    for (const c of casi) {
      const { context, page } = await nuovaPagina({ termini: false, archivio: { 'tarvomelin.condizioni': c.valore }, orologio: true });
      try {
        await page.goto(server.url);
        await page.locator('[data-testid=splash]').waitFor();
        await page.clock.runFor(1900);
        await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
        assert.equal(await page.locator('[data-testid=termini]').count(), c.accettate ? 0 : 1, c.valore);
      } finally {
        await context.close();
      }
    }
  });

  test('refusing the terms in a tab that cannot be closed keeps the box and says how to quit', async () => {
    const { context, page } = await nuovaPagina({ termini: false });
    try {
      await page.goto(server.url);
      const termini = page.locator('[data-testid=termini]');
      await termini.waitFor();
      await termini.getByRole('button', { name: testo('benv.rifiuto'), exact: true }).click();
      await termini.locator('[data-testid=non-chiude]').waitFor();
      // The browser has no program menu: the box says to close the tab and stop the program.
      const detto = await termini.locator('[data-testid=non-chiude]').textContent();
      assert.equal(detto.includes(testo('benv.nonChiude.menu')), false, detto);
      assert.match(detto, /Ctrl\+C/);
      assert.equal(await termini.getByRole('button', { name: testo('benv.rifiuto'), exact: true }).isEnabled(), true);
      assert.equal(await termini.getByRole('button', { name: testo('benv.accetto'), exact: true }).isEnabled(), true);
      assert.equal(await page.evaluate(() => localStorage.getItem('tarvomelin.condizioni')), null);
    } finally {
      await context.close();
    }
  });

  test('the about screen opens on its event and closes on a click outside its text', async () => {
    const { context, page } = await nuovaPagina();
    try {
      await page.goto(server.url);
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      const about = page.locator('[data-testid=about]');
      await emitUntil(server, 'show-about', null, about);
      // The version comes from the program: until it has answered, the screen shows "…".
      await attendiChe(
        () => about.locator('.splash-versione').textContent(),
        (v) => v === testo('comp.splash.versione', '1.1.3'),
        'the about screen shows another version',
      );
      await about.locator('.splash-nome').click();
      assert.equal(await about.count(), 1, 'a click on the text keeps it open');
      await page.mouse.click(20, 20);
      await about.waitFor({ state: 'detached' });
    } finally {
      await context.close();
    }
  });

  test('release notes show each release in the interface language, else in Italian', async () => {
    const { context, page } = await nuovaPagina({ archivio: { 'tarvomelin.lingua': 'fr' } });
    try {
      await page.goto(server.url);
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      const dialog = page.getByRole('dialog');
      await emitUntil(server, 'show-novita', null, dialog);
      const fr = dictionary('fr');
      assert.equal(await dialog.locator('h2').textContent(), fr['comp.novita.titolo'] ?? testo('comp.novita.titolo'));
      const titoli = await dialog.locator('.novita-rilascio h3').allTextContents();
      assert.deepEqual(titoli, [
        'Une interface plus ordonnée v1.1.3',
        'Copie di sicurezza e aggiornamenti v1.1.0',
        'Prima versione v1.0.0',
      ]);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    } finally {
      await context.close();
    }
  });

  test('a check asked from the menu always answers, even when there is nothing new', async () => {
    const { context, page } = await nuovaPagina();
    try {
      const reply = await postIpc(server, 'check_app_update');
      await page.goto(server.url);
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      const notice = page.locator('[data-testid=update-toast]');
      await emitUntil(server, 'controlla-aggiornamenti', null, notice);
      if (reply.json && 'ok' in reply.json && reply.json.ok === null) {
        assert.equal(await notice.locator('p').first().textContent(), testo('agg.aggiornato'));
      } else if (reply.json && 'err' in reply.json) {
        assert.equal(await notice.locator('p').first().textContent(), 'Non riesco a controllare adesso: controlla la connessione.');
      }
      await notice.getByRole('button', { name: 'OK' }).click();
      await notice.waitFor({ state: 'detached' });
    } finally {
      await context.close();
    }
  });

  test('an update offer shows the download progress, then offers the restart', async () => {
    const { context, page } = await nuovaPagina();
    try {
      // No update server in the tests: the check answers an offer, the installation waits.
      await page.route('**/ipc/check_app_update', (r) =>
        r.fulfill({ json: { ok: { versione: '1.2.0', url: 'https://www.tarvomelin.example/scarica', note: null } } }),
      );
      let finishInstall;
      const installing = new Promise((resolve) => (finishInstall = resolve));
      await trattieni(page, '**/ipc/install_app_update', async (r) => {
        await installing;
        await r.fulfill({ json: { ok: true } });
      });
      await page.goto(server.url);
      const notice = page.locator('[data-testid=update-toast]');
      await notice.waitFor();
      assert.equal(await notice.locator('strong').textContent(), testo('agg.uscita', '1.2.0'));
      assert.equal(await notice.locator('.update-note').textContent(), testo('agg.note'));
      await notice.getByRole('button', { name: testo('agg.installa') }).click();

      const progress = notice.locator('[data-testid=update-progresso]');
      await emitUntil(server, 'aggiornamento-avanzamento', { scaricati: 50, totale: 200 }, page.locator('[data-testid=update-progresso]', { hasText: testo('agg.scarico', ' — 25%') }));
      await emit(server, 'aggiornamento-avanzamento', { scaricati: 10, totale: 0 });
      await page.locator('[data-testid=update-progresso]', { hasText: testo('agg.scarico', '…') }).waitFor();
      await emit(server, 'aggiornamento-avanzamento', { scaricati: 900, totale: 800 });
      await page.locator('[data-testid=update-progresso]', { hasText: testo('agg.scarico', ' — 100%') }).waitFor();

      finishInstall();
      await progress.waitFor({ state: 'detached' });
      await notice.getByRole('button', { name: testo('agg.riavvia') }).waitFor();
      await notice.getByRole('button', { name: testo('agg.dopo') }).click();
      await notice.waitFor({ state: 'detached' });
    } finally {
      await context.close();
    }
  });
});
