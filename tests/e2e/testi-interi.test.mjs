// Nothing cut at the window's size: in Chromium against the real program, at 1200 × 800 and
// 1280 × 800 and in the five languages switched through the interface's own setting, no field,
// chooser or cell holds a text wider than its box. Each view, once open, is measured at both sizes
// in turn: the interface lays itself out by its style alone, so a size changed under an open view
// shows what a window opened at that size would. The bill beside the search panel, the quote,
// the weekly list with a worker's long texts typed in, the schedule in weeks and in months and
// the project list first, with what they must show; then every top view and every tab of a
// project; then the price revision with five months typed, the import wizard on its longest
// structure and an analysis whose component is labour. The desktop window's own walk shares its
// measures (misure.mjs).
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite, startServer } from './harness.mjs';
import { forme, formeGuaste, LINGUE, MISURE, NOMI_LUNGHI, preparaProgetto, tagliati } from './misure.mjs';
import { accettaTermini, attendiChe, caricaPagina, preparaArchivio, testoIn } from './pagina.mjs';

describe('texts whole at the window size', { timeout: limite(900_000) }, () => {
  let browser;
  let server;
  let context;
  let page;
  const problemi = [];
  let lib;
  let lista;
  let documenti;

  before(async () => {
    browser = await launchBrowser();
    // A price list to import, in the folder the file dialog opens on.
    documenti = await mkdtemp(join(tmpdir(), 'tarvomelin-testi-'));
    await writeFile(join(documenti, 'Listino.csv'), 'Codice;Descrizione;Unità;Prezzo\nA.1;Scavo;m3;10,50\nA.2;Rinterro;m3;8,00\n');
    server = await startServer({ env: { TARVOMELIN_DOCUMENTS_DIR: documenti } });
    ({ lib, lista } = await preparaProgetto((cmd, args) => ipc(server, cmd, args)));
    const analisi = await ipc(server, 'create_analisi', { input: { nome: 'Muratura', speseGeneraliPct: 15, utilePct: 10 } });
    await ipc(server, 'create_componente', {
      analisiId: analisi.id,
      input: { tipo: 'manodopera', descrizione: 'Operaio comune', um: 'h', quantita: 2, prezzoUnitario: 30 },
    });

    context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
    await accettaTermini(context);
    await preparaArchivio(context, { 'tarvomelin.startupHint': 'off' });
    page = await context.newPage();
    page.on('pageerror', (e) => problemi.push(e.message));
    await caricaPagina(page, server);
  });

  after(async () => {
    await context?.close();
    await server?.stop();
    await browser?.close();
    if (documenti) await rm(documenti, { recursive: true, force: true });
  });

  /**
   * Runs `misura(dove)` at each size in turn, the view as it is; `dove` names size and place. The
   * page has drawn a frame at the new size first: its fields that grow with their text take their
   * new height in the frame after their width changed.
   */
  const aOgniMisura = async (dove, misura) => {
    for (const [larghezza, altezza] of MISURE) {
      await page.setViewportSize({ width: larghezza, height: altezza });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await misura(`${larghezza} px, ${dove}`);
    }
  };

  const inLingua = async (lingua) => {
    await page.selectOption('select[name=linguaInterfaccia]', lingua);
    await page.waitForFunction((l) => document.documentElement.lang === l, lingua);
  };

  const aCasa = async () => {
    if (await page.locator('.briciola-link').count()) await page.locator('.briciola-link').click();
    await page.locator('.navbar [data-vista=progetti]').click();
    await page.locator('.prj-nome').first().waitFor();
  };

  const apriScheda = async (scheda) => {
    if (!(await page.locator('.briciola-link').count())) await page.locator('.prj-nome').first().click();
    await page.locator(`.navbar [data-scheda=${scheda}]`).click();
    await page.locator(`.navbar [data-scheda=${scheda}][aria-selected=true]`).waitFor();
  };

  /** The schedule shown in weeks or months, chosen in its own chooser. */
  const inScala = async (scala) => {
    await page.selectOption('select[name=scala]', scala);
    await page.locator(`.crono-tabella[data-scala=${scala}] tfoot .crono-periodo.numero`).first().waitFor();
  };

  // Each named view: how to reach it, and what shows once it is loaded.
  const VISTE = [
    ['project list', aCasa, async () => page.locator('.prj-nome').first().waitFor()],
    [
      'bill',
      () => apriScheda('computo'),
      async () => {
        await page.locator('.computo-tabella select[name=tol]').first().waitFor();
        await page.locator('.computo-tabella select[name=sic-voce]').first().waitFor();
        await page.locator('.cerca-testa select[name=elencoRicerca]').waitFor();
        await page.selectOption('.cerca-testa select[name=elencoRicerca]', '');
        await page.waitForFunction(() => [...document.querySelectorAll('.computo-tabella input[name=prezzo]')].some((e) => /567/.test(e.value)));
      },
    ],
    ['quote', () => apriScheda('preventivo'), async () => page.locator('.prev-tabella tr[data-voce] input[name=um]').first().waitFor()],
    [
      'weekly list',
      async () => {
        await apriScheda('dl');
        await page.locator('.dl-sotto [data-sotto=settimanali]').click();
      },
      async () => {
        await page.waitForFunction(() => document.querySelector('.sett-editor tbody tr[data-riga] input[name=g7]')?.value);
        // The worker's long texts, typed in once and kept.
        for (const [campo, testo] of Object.entries(NOMI_LUNGHI)) {
          const c = page.locator(`.sett-editor tbody tr[data-riga] textarea[name=${campo}]`).first();
          if ((await c.inputValue()) === testo) continue;
          await c.fill(testo);
          await c.press('Tab');
          await attendiChe(() => ipc(server, 'list_righe_settimanali', { listaId: lista.id }), (r) => r[0]?.[campo] === testo, `the ${campo} kept`);
        }
      },
    ],
    ['schedule in weeks', () => apriScheda('crono'), () => inScala('settimane')],
    ['schedule in months', () => apriScheda('crono'), () => inScala('mesi')],
  ];

  test('the bill beside the search panel, the quote, the weekly list, the schedule and the project list', async () => {
    const guasti = [];
    for (const lingua of LINGUE) {
      await inLingua(lingua);
      for (const [vista, apri, pronta] of VISTE) {
        await apri();
        await pronta();
        await aOgniMisura(`${lingua}, ${vista}`, async (dove) => {
          for (const t of await page.evaluate(tagliati, '.contenuto')) guasti.push(`${dove}: ${JSON.stringify(t)}`);
          guasti.push(...formeGuaste(dove, vista, await page.evaluate(forme)));
        });
        if (vista === 'bill') {
          // The chooser with a list chosen: its name whole too.
          await page.selectOption('.cerca-testa select[name=elencoRicerca]', lib.id);
          await aOgniMisura(`${lingua}, ${vista}, list chosen`, async (dove) => {
            for (const t of await page.evaluate(tagliati, '.cerca-testa')) guasti.push(`${dove}: ${JSON.stringify(t)}`);
          });
        }
      }
    }
    assert.deepEqual(guasti, []);
    assert.deepEqual(problemi, []);
  });
  /**
   * Waits until the content under `.contenuto` holds and stops changing, a tab's lists having
   * arrived: the same content in three readings 50 ms apart. Fails after about fifteen seconds.
   */
  const ferma = async () => {
    let prima = '';
    let uguali = 0;
    await attendiChe(
      async () => {
        const ora = await page.evaluate(() => document.querySelector('.contenuto')?.innerHTML ?? '');
        uguali = ora !== '' && ora === prima ? uguali + 1 : 0;
        prima = ora;
        return uguali;
      },
      (n) => n >= 2,
      'the view never settled',
      15_000,
    );
  };

  test('every top view, every tab of a project and its sub-tabs', async () => {
    const guasti = [];
    const misura = (dove) =>
      aOgniMisura(dove, async (d) => {
        for (const t of await page.evaluate(tagliati, '.contenuto')) guasti.push(`${d}: ${JSON.stringify(t)}`);
      });
    for (const lingua of LINGUE) {
      await inLingua(lingua);
      await aCasa();
      for (const vista of await page.locator('.navbar [data-vista]').evaluateAll((b) => b.map((x) => x.dataset.vista))) {
        await page.locator(`.navbar [data-vista=${vista}]`).click();
        await ferma();
        await misura(`${lingua}, ${vista}`);
      }
      await aCasa();
      await page.locator('.prj-nome').first().click();
      await page.locator('.navbar [data-scheda]').first().waitFor();
      for (const scheda of await page.locator('.navbar [data-scheda]').evaluateAll((b) => b.map((x) => x.dataset.scheda))) {
        await apriScheda(scheda);
        await ferma();
        await misura(`${lingua}, ${scheda}`);
        // The tab's own sub-tabs, each in turn.
        for (const sotto of await page.locator('.contenuto [data-sotto]').evaluateAll((b) => b.map((x) => x.dataset.sotto))) {
          await page.locator(`.contenuto [data-sotto=${sotto}]`).click();
          await page.locator(`.contenuto [data-sotto=${sotto}][aria-selected=true]`).waitFor();
          await ferma();
          await misura(`${lingua}, ${scheda} › ${sotto}`);
        }
      }
    }
    assert.deepEqual(guasti, []);
    assert.deepEqual(problemi, []);
  });

  test('the price revision, the import wizard and an analysis of labour', async () => {
    const guasti = [];
    const misura = (dove, radice) =>
      aOgniMisura(dove, async (d) => {
        for (const t of await page.evaluate(tagliati, radice)) guasti.push(`${d}: ${JSON.stringify(t)}`);
      });
    for (const lingua of LINGUE) {
      await inLingua(lingua);

      // The revision with the months of a five-month period typed in.
      await aCasa();
      await apriScheda('computo');
      await page.getByRole('button', { name: testoIn(lingua, 'computo.tb.revisione') }).click();
      const revisione = page.locator('[data-testid=revisione]');
      await revisione.locator('[data-testid=rev-pesi]').waitFor();
      await revisione.locator('input[name=rev-mesi]').fill('01/2025 02/2025 03/2025 04/2025 05/2025');
      await misura(`${lingua}, revision`, '.modal');
      await page.keyboard.press('Escape');
      await revisione.waitFor({ state: 'detached' });

      // The import wizard with its longest structure chosen.
      await aCasa();
      await page.locator('.navbar [data-vista=prezzari]').click();
      await page.locator('button[name=importaPrezzario]').click();
      await page.locator('button[name=scegliFile]').click();
      const dialogo = page.locator('.modal.file-browser');
      await dialogo.locator('.fb-voce', { hasText: 'Listino.csv' }).click();
      await dialogo.locator('.modal-piede .btn-primary').click();
      await page.locator('[data-testid=anteprima-foglio]').waitFor();
      await page.selectOption('select[name=struttura]', 'gerarchica');
      await misura(`${lingua}, import wizard`, '[data-testid=import-wizard]');
      await page.locator('[data-testid=import-wizard] button[name=annulla]').click();
      await page.locator('[data-testid=import-wizard]').waitFor({ state: 'detached' });

      // An analysis whose component is labour.
      await page.locator('.navbar [data-vista=analisi]').click();
      await page.locator('.ana-voce').first().click();
      await page.locator('.ana-componenti tr[data-componente] select[name=tipo]').waitFor();
      await misura(`${lingua}, analysis`, '.contenuto');
    }
    assert.deepEqual(guasti, []);
    assert.deepEqual(problemi, []);
  });
});
