// Adds on a long bill, drawn only in part: a row added by hand, from the item search, from an
// analysis, and a copy of the bill each come drawn, in view, with the focus in their first field,
// so that the next keys go into them. In windows from 1280×800 to 1920×1080, a row added by a
// click or by Enter stands wholly in view already when its field takes the focus, and the bill
// takes the window's width.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, inVista, progettoConComputo, testo } from './pagina.mjs';

const RIGHE = 300;

describe('adds on a long bill', { timeout: limite(120_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('by hand, from the search, from an analysis and a copy: drawn, in view, focused, and typed into', async () => {
    await conProva(browser, { nome: 'aggiunte', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const { p, computo: c } = await progettoConComputo(server, 'Lunga');
      for (let i = 1; i <= RIGHE; i++)
        await ipc(server, 'create_riga', { computoId: c.id, input: { codice: `R.${i}`, descrizione: `Riga ${i}`, qty: 1, prezzoUnitario: 1 } });
      const lib = await ipc(server, 'create_libreria', { nome: 'Listino' });
      await ipc(server, 'create_voce', { prezzarioId: lib.id, input: { codice: 'L.01', descrizione: 'Chiusura di vano porta', um: 'm²', prezzo: 10 } });
      await ipc(server, 'set_project_prezzari', { projectId: p.id, prezzarioIds: [lib.id] });
      await ipc(server, 'create_analisi', { input: { nome: 'Massetto di prova', speseGeneraliPct: 15, utilePct: 10 } });

      await apriProgetto(page, server, 'Lunga', 'computo');
      await page.locator('tr.riga').first().waitFor();
      const righe = () => ipc(server, 'list_righe', { computoId: c.id });
      // The last row stored is the one just added: it must be drawn, in view, its code focused,
      // and take the code typed next.
      let aggiunte = 0;
      const pronta = async (come, codice) => {
        aggiunte++;
        const elenco = await attendiChe(righe, (l) => l.length === RIGHE + aggiunte, `${come}: no new row`);
        const nuova = elenco.at(-1);
        const riga = page.locator(`tr.riga[data-riga="${nuova.id}"]`);
        await riga.waitFor();
        const campo = riga.locator('input[name=codice]');
        await attendiChe(() => campo.evaluate((e) => e === document.activeElement), Boolean, `${come}: the new row's code has no focus`);
        assert.ok(await inVista(riga), `${come}: the new row is out of view`);
        await page.keyboard.press('Control+A');
        await page.keyboard.type(codice);
        await page.keyboard.press('Tab');
        await attendiChe(async () => (await righe()).find((r) => r.id === nuova.id).codice, (v) => v === codice, `${come}: the code typed was not stored`);
        // Back to the top of the bill, far from the row, for the next add.
        await page.evaluate(() => {
          for (const e of [document.scrollingElement, ...document.querySelectorAll('main, main *')]) if (e && e.scrollTop > 0) e.scrollTop = 0;
        });
        await page.locator('tr.riga[data-riga="' + elenco[0].id + '"]').waitFor();
      };

      await page.locator('button[name=voceAMano]').click();
      await pronta('by hand', 'M.01');

      const cerca = page.locator('input[name=cercaVoci]');
      await cerca.click();
      await cerca.fill('Chiusura');
      await page.locator('.cerca-riga').first().waitFor();
      await cerca.press('Enter');
      await pronta('from the search', 'S.01');

      await page.locator('button[name=voceAnalisi]').click();
      await page.locator('.ana-scegli li', { hasText: 'Massetto di prova' }).getByRole('button').click();
      await pronta('from an analysis', 'A.01');
      assert.equal((await righe()).length, RIGHE + 3);

      // A copy of the bill opens with its title ready.
      await page.getByTitle(testo('computo.rail.computi.tit')).click();
      await page.locator('.computo-pannello').getByTitle(testo('prog.computo.duplica.tit')).first().click();
      const copia = await attendiChe(
        async () => (await ipc(server, 'list_computi', { projectId: p.id }))[1],
        Boolean,
        'no copy made',
      );
      const titolo = `[data-computo-editor="${copia.id}"] input[name=titolo-computo]`;
      await attendiChe(() => page.evaluate((s) => !!document.activeElement?.matches(s), titolo), Boolean, 'the copy’s title has no focus');
    });
  });

  test('in windows from 1280×800 to 1920×1080: a new row wholly in view before its focus, the bill as wide as the window', async () => {
    await conProva(browser, { nome: 'finestre' }, async ({ server, page }) => {
      const { computo: c } = await progettoConComputo(server, 'Duecento');
      // Rows of one line and of several, as a bill's are: the rows never drawn are thought as tall
      // as the median of those drawn, and the last ones, once drawn, move what is below them.
      const lunga = 'Impermeabilizzazioni di coperture piane con doppia membrana bitume-polimero armata, posata a fiamma su primer, compresi risvolti, sormonti e ogni onere';
      for (let i = 1; i <= 200; i++)
        await ipc(server, 'create_riga', {
          computoId: c.id,
          input: { codice: `R.${i}`, descrizione: i % 3 === 0 || i > 190 ? `${lunga} ${i}` : `Impermeabilizzazioni ${i}`, qty: 1, prezzoUnitario: 1 },
        });
      // Where the row of each field that takes the focus stands at that moment, against the band
      // of the window it is seen in (the window less what its scrolling ancestors hide).
      await page.addInitScript(() => {
        window.__fuochi = [];
        document.addEventListener(
          'focusin',
          (e) => {
            const riga = e.target.closest?.('tr');
            if (!riga) return;
            let cima = 0;
            let fondo = window.innerHeight;
            for (let p = riga.parentElement; p; p = p.parentElement) {
              const o = getComputedStyle(p).overflowY;
              if (o !== 'auto' && o !== 'scroll') continue;
              const r = p.getBoundingClientRect();
              cima = Math.max(cima, r.top + p.clientTop);
              fondo = Math.min(fondo, r.top + p.clientTop + p.clientHeight);
            }
            const r = riga.getBoundingClientRect();
            window.__fuochi.push({ id: riga.dataset.riga, campo: e.target.name, cima, fondo, su: r.top, giu: r.bottom });
          },
          true,
        );
      });
      const focoSu = async (id, campo, come) => {
        const f = await attendiChe(
          () => page.evaluate(() => window.__fuochi),
          (l) => l.some((x) => x.id === id && x.campo === campo),
          `${come}: the new row's ${campo} never took the focus`,
        );
        const primo = f.find((x) => x.id === id && x.campo === campo);
        assert.ok(
          primo.su >= primo.cima - 0.5 && primo.giu <= primo.fondo + 0.5,
          `${come}: focused with its row at ${primo.su}–${primo.giu}, outside the visible ${primo.cima}–${primo.fondo}`,
        );
      };

      const prima = (await ipc(server, 'list_righe', { computoId: c.id }))[0].id;
      const descrizione = {};
      let aggiunte = 0;
      for (const [width, height] of [
        [1280, 800],
        [1400, 950],
        [1920, 1080],
      ]) {
        const finestra = `${width}×${height}`;
        await page.setViewportSize({ width, height });
        if (aggiunte === 0) await apriProgetto(page, server, 'Duecento', 'computo');
        // From the top of the bill, far from its end.
        await page.evaluate(() => {
          for (const e of [document.scrollingElement, ...document.querySelectorAll('main, main *')]) if (e && e.scrollTop > 0) e.scrollTop = 0;
        });
        // The bill's first row, once drawn, measured in one step: the rows drawn before the scroll
        // leave the page meanwhile, and one measured as it leaves is 0 px wide.
        descrizione[width] = await attendiChe(
          () =>
            page.evaluate(
              (id) => document.querySelector(`tr.riga[data-riga="${id}"] textarea[name=descrizione]`)?.getBoundingClientRect().width ?? 0,
              prima,
            ),
          (w) => w > 0,
          `${finestra}: the bill's first row is not drawn`,
        );

        // By a click: the new row is the last of 200 and more.
        await page.evaluate(() => (window.__fuochi = []));
        await page.locator('button[name=voceAMano]').click();
        aggiunte++;
        const nuova = (
          await attendiChe(() => ipc(server, 'list_righe', { computoId: c.id }), (l) => l.length === 200 + aggiunte, `${finestra}: no new row`)
        ).at(-1);
        await focoSu(nuova.id, 'codice', `${finestra}, + Voce a mano`);

        // By Enter, on the same button, from the top of the bill again.
        await page.evaluate(() => {
          for (const e of [document.scrollingElement, ...document.querySelectorAll('main, main *')]) if (e && e.scrollTop > 0) e.scrollTop = 0;
        });
        await page.locator('button[name=voceAMano]').focus();
        await page.evaluate(() => (window.__fuochi = []));
        await page.keyboard.press('Enter');
        aggiunte++;
        const seconda = (
          await attendiChe(() => ipc(server, 'list_righe', { computoId: c.id }), (l) => l.length === 200 + aggiunte, `${finestra}: no row by Enter`)
        ).at(-1);
        await focoSu(seconda.id, 'codice', `${finestra}, + Voce a mano by Enter`);
      }
      // The description is never narrower than in the smallest window, and a wide window widens it.
      for (const width of [1400, 1920])
        assert.ok(descrizione[width] >= descrizione[1280] - 0.5, `description ${descrizione[width]} px at ${width}, ${descrizione[1280]} px at 1280`);
      assert.ok(descrizione[1920] >= descrizione[1400] + 300, `description ${descrizione[1920]} px at 1920, ${descrizione[1400]} px at 1400`);
    });
  });

  test('in the other lists a new row, below the fold, comes wholly in view with its first field focused', async () => {
    await conProva(browser, { nome: 'altre', viewport: { width: 1280, height: 800 } }, async ({ server, page }) => {
      const { p, computo: c } = await progettoConComputo(server, 'Condominio');
      await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: 'Scavo', qty: 1, prezzoUnitario: 1000 } });
      await ipc(server, 'set_computo_semplificata', { id: c.id, semplificata: true });
      // Enough rows for the new one to fall below the window.
      for (let i = 1; i <= 30; i++) {
        await ipc(server, 'create_fattura', { computoId: c.id });
        await ipc(server, 'create_unita', { projectId: p.id });
        await ipc(server, 'create_qe_somma', { projectId: p.id, descrizione: `Somma ${i}`, importo: i, ivaPct: null });
      }
      const analisi = await ipc(server, 'create_analisi', { input: { nome: 'Analisi di prova', speseGeneraliPct: 15, utilePct: 10 } });
      await apriProgetto(page, server, 'Condominio', 'computo');
      const scheda = (nome) => () => page.locator(`.navbar [data-scheda=${nome}]`).click();
      const casi = [
        ['an invoice', scheda('contabilita'), () => page.getByRole('button', { name: testo('fatt.nuova') }), 'tr[data-fattura]', 'input[name=numero]'],
        ['a unit', scheda('riparto'), () => page.getByRole('button', { name: testo('rip.unita.nuova') }), 'tr[data-unita]', 'input'],
        ['a sum', scheda('qe'), () => page.getByRole('button', { name: testo('qe.btn.somma') }), 'tr.qe-somma', 'input[name=qe-descrizione]'],
        [
          'an analysis',
          // The analyses are outside the project: from the page's start.
          async () => {
            await page.reload();
            await page.locator('.navbar [data-vista=analisi]').click();
          },
          () => page.locator('button[name=nuova-analisi]'),
          // The one there opens by itself once read (the button waits for that).
          `.ana-editor:not([data-analisi="${analisi.id}"])`,
          'input[name=nome-analisi]',
        ],
      ];
      for (const [come, apri, bottone, righe, primo] of casi) {
        await apri();
        // The other lists show their thirty rows, once read.
        const prima = come === 'an analysis' ? 0 : 30;
        await attendiChe(() => page.locator(righe).count(), (n) => n === prima, `${come}: the list was not read`);
        await bottone().click();
        await attendiChe(() => page.locator(righe).count(), (n) => n === prima + 1, `${come}: no new row`);
        const campo = page.locator(righe).last().locator(primo).first();
        await attendiChe(() => campo.evaluate((e) => e === document.activeElement), Boolean, `${come}: the new row's first field has no focus`);
        assert.ok(await inVista(page.locator(righe).last()), `${come}: the new row is out of view`);
      }
    });
  });
});
