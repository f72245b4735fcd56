// Keyboard and room, in Chromium against the real program: the focus ring on the dark bars,
// read from a pair of screenshots; the bill at the window's own size and wider, in Italian and
// German; long item descriptions in quotes and day-work lists shown whole; the bill's and the
// quote's code column holding a regional code whole.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, conProva } from './pagina.mjs';

const LUNGA =
  'Muratura in mattoni semipieni con malta bastarda, compresi i tagli, gli sfridi, i ponteggi di servizio e ogni altro onere per dare il lavoro finito a regola d’arte';

/**
 * How the focused look of `elemento` differs from the unfocused one, from two screenshots of the
 * control and 4 px around it: for each side, the share of its length along which some pixel of
 * that side's band changed by a contrast of at least 3:1.
 */
async function anelloDiFuoco(page, elemento, metti) {
  const b = await elemento.boundingBox();
  const clip = { x: b.x - 4, y: b.y - 4, width: b.width + 8, height: b.height + 8 };
  await page.mouse.move(0, 799);
  const prima = (await page.screenshot({ clip })).toString('base64');
  await metti();
  const dopo = (await page.screenshot({ clip })).toString('base64');
  return page.evaluate(
    async ([a, d]) => {
      const pixel = async (b64) => {
        const img = new Image();
        img.src = `data:image/png;base64,${b64}`;
        await img.decode();
        const c = document.createElement('canvas');
        [c.width, c.height] = [img.width, img.height];
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        return { w: img.width, h: img.height, dati: g.getImageData(0, 0, img.width, img.height).data };
      };
      const [p, q] = [await pixel(a), await pixel(d)];
      const lin = (v) => (v / 255 <= 0.04045 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
      const luce = (x, i) => 0.2126 * lin(x[i]) + 0.7152 * lin(x[i + 1]) + 0.0722 * lin(x[i + 2]);
      const contrasto = (x, y) => {
        const i = (y * p.w + x) * 4;
        const [l1, l2] = [luce(p.dati, i), luce(q.dati, i)];
        return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05);
      };
      // A side's band: the 4 px outside the control and the 4 px just inside its edge.
      const banda = 8;
      const copre = (lunghezza, punto) => {
        let coperti = 0;
        for (let s = 0; s < lunghezza; s++) {
          let ok = false;
          for (let k = 0; k < banda && !ok; k++) ok = contrasto(...punto(s, k)) >= 3;
          if (ok) coperti++;
        }
        return coperti / lunghezza;
      };
      const [w, h] = [p.w, p.h];
      return {
        sopra: copre(w - 8, (s, k) => [s + 4, k]),
        sotto: copre(w - 8, (s, k) => [s + 4, h - 1 - k]),
        sinistra: copre(h - 8, (s, k) => [k, s + 4]),
        destra: copre(h - 8, (s, k) => [w - 1 - k, s + 4]),
      };
    },
    [prima, dopo],
  );
}

describe('keyboard and room', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('on the dark bars the focused tab and language box are ringed at 3:1 or more', async () => {
    await conProva(browser, { nome: 'fuoco', viewport: { width: 1200, height: 800 } }, async ({ server, page }) => {
      await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await apriProgetto(page, server, 'Scuola', 'anagrafica');
      const scheda = page.locator('.navbar [data-scheda=relazioni]');
      const lingua = page.locator('select[name=linguaInterfaccia]');
      const casi = [
        [
          'a project tab',
          scheda,
          async () => {
            await page.locator('.navbar [data-scheda=anagrafica]').focus();
            await page.keyboard.press('ArrowRight');
          },
        ],
        ['the language box', lingua, () => lingua.focus()],
      ];
      for (const [nome, elemento, metti] of casi) {
        await page.evaluate(() => document.activeElement?.blur());
        const lati = await anelloDiFuoco(page, elemento, metti);
        assert.equal(await elemento.evaluate((e) => e === document.activeElement), true, `${nome} has the focus`);
        for (const [lato, parte] of Object.entries(lati))
          assert.ok(parte >= 0.9, `${nome}, ${lato}: ${Math.round(parte * 100)} % of the side ringed at 3:1`);
      }
    });
  });

  test('the bill at 1200 × 800 and at 1400 px, in Italian and German: description, unit and search fit', async () => {
    for (const [larghezza, altezza] of [
      [1200, 800],
      [1400, 900],
    ])
      await conProva(browser, { nome: 'spazi', viewport: { width: larghezza, height: altezza } }, async ({ server, page }) => {
        const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
        const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
        await ipc(server, 'create_riga', {
          computoId: c.id,
          input: { codice: 'A.01.001', descrizione: LUNGA, um: 'm³', qty: 12.5, prezzoUnitario: 1234.56 },
        });
        await ipc(server, 'create_riga', {
          computoId: c.id,
          input: { codice: 'S.01', descrizione: 'Ponteggio', um: 'a corpo', qty: 1, prezzoUnitario: 5000, sicurezza: true },
        });
        const lib = await ipc(server, 'create_libreria', { nome: 'Prezzario Regione Lazio 2026' });
        await ipc(server, 'set_project_prezzari', { projectId: p.id, prezzarioIds: [lib.id] });

        await apriProgetto(page, server, 'Scuola', 'computo');
        await page.locator('tr.riga').nth(1).waitFor();
        const elenco = page.locator('.cerca-testa select[name=elencoRicerca]');
        await elenco.waitFor();
        for (const lingua of ['it', 'de']) {
          await page.selectOption('select[name=linguaInterfaccia]', lingua);
          await page.waitForFunction((l) => document.documentElement.lang === l, lingua);
          await elenco.selectOption('');
          const misura = () =>
            page.evaluate(() => {
              // The width a text takes in an element's own font.
              const larghezza = (el, testo) => {
                const g = document.createElement('canvas').getContext('2d');
                g.font = getComputedStyle(el).font;
                return g.measureText(testo).width;
              };
              const interno = (el) => {
                const s = getComputedStyle(el);
                return el.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
              };
              const descrizione = document.querySelector('.computo-tabella col:not([class])');
              const cerca = document.querySelector('.cerca-testa input');
              const elenco = document.querySelector('.cerca-testa select');
              return {
                descrizione: descrizione.getBoundingClientRect().width,
                um: [...document.querySelectorAll('.computo-tabella input[name=um]')].map((e) => [e.value, e.scrollWidth - e.clientWidth]),
                segnaposto: [larghezza(cerca, cerca.placeholder), interno(cerca)],
                // The chooser's arrow takes about 20 px of its inner width.
                scelto: [elenco.selectedOptions[0].text, larghezza(elenco, elenco.selectedOptions[0].text), interno(elenco) - 20],
              };
            });
          const dove = `${larghezza} px, ${lingua}`;
          const prima = await misura();
          assert.ok(prima.descrizione >= 200, `${dove}: description column ${prima.descrizione} px`);
          for (const [um, oltre] of prima.um) assert.ok(oltre <= 0, `${dove}: "${um}" cut by ${oltre} px`);
          assert.ok(prima.segnaposto[0] <= prima.segnaposto[1], `${dove}: placeholder ${prima.segnaposto.join(' px in ')} px`);
          await elenco.selectOption(lib.id);
          const dopo = await misura();
          for (const [testo, serve, c] of [prima.scelto, dopo.scelto])
            assert.ok(serve <= c, `${dove}: "${testo}" takes ${Math.round(serve)} px in ${c}`);
          assert.equal(dopo.scelto[0], 'Prezzario Regione Lazio 2026');
        }
      });
  });

  test('the code column of the bill and of the quote holds a 14-character code at 1200 × 800, a longer one whole on hover', async () => {
    const CODICE = '01.A01.A10.010';
    const LUNGO = '01.A01.A10.010.a.bis.2026';
    await conProva(browser, { nome: 'codici', viewport: { width: 1200, height: 800 } }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Codici' } });
      const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
      const prev = await ipc(server, 'create_preventivo', { projectId: p.id });
      for (const codice of [CODICE, LUNGO]) {
        await ipc(server, 'create_riga', {
          computoId: c.id,
          input: { codice, descrizione: LUNGA, um: 'm³', qty: 12.5, prezzoUnitario: 1234.56, sicurezza: codice === LUNGO },
        });
        await ipc(server, 'create_preventivo_voce', {
          preventivoId: prev.id,
          input: { codice, descrizione: LUNGA, um: 'm²', qty: 2, prezzo: 10 },
        });
      }
      for (const [scheda, campo] of [
        ['computo', '.computo-tabella tr.riga input[name=codice]'],
        ['preventivo', '.prev-tabella tr[data-voce] input[name=codice]'],
      ]) {
        if (scheda === 'computo') await apriProgetto(page, server, 'Codici', scheda);
        else await page.locator(`.navbar [data-scheda=${scheda}]`).click();
        await page.waitForFunction((sel) => document.querySelectorAll(sel).length === 2, campo);
        const codici = await page.$$eval(campo, (els) => els.map((e) => [e.value, e.scrollWidth - e.clientWidth, e.title]));
        const [[, oltre], [lungo, , titolo]] = codici;
        assert.ok(oltre <= 0, `${scheda}: "${CODICE}" cut by ${oltre} px`);
        assert.equal(lungo, LUNGO, scheda);
        assert.equal(titolo, LUNGO, `${scheda}: the longer code on hover`);
      }
    });
  });

  test('a long description of a quote item and of a day-work item is shown whole', async () => {
    await conProva(browser, { nome: 'descrizioni', viewport: { width: 1200, height: 800 } }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Villa' } });
      const prev = await ipc(server, 'create_preventivo', { projectId: p.id });
      await ipc(server, 'create_preventivo_voce', {
        preventivoId: prev.id,
        input: { codice: 'A.1', descrizione: LUNGA, um: 'm²', qty: 2, prezzo: 10 },
      });
      const lista = await ipc(server, 'create_lista_economia', { projectId: p.id, titolo: 'Lista 1' });
      await ipc(server, 'create_voce_economia', {
        listaId: lista.id,
        input: { tipo: 'materiale', descrizione: LUNGA, um: 'm²', qty: 1, prezzo: 5 },
      });
      const intera = (campo) =>
        campo.evaluate((e) => ({ tag: e.tagName, nascosto: e.scrollHeight - e.clientHeight, alta: e.clientHeight }));
      for (const [scheda, campo] of [
        ['preventivo', '.prev-tabella tr[data-voce] [name=descrizione]'],
        ['economia', '.economia-tabella [name=descrizione]'],
      ]) {
        if (scheda === 'preventivo') await apriProgetto(page, server, 'Villa', scheda);
        else await page.locator(`.navbar [data-scheda=${scheda}]`).click();
        const descrizione = page.locator(campo).first();
        await descrizione.waitFor();
        await page.waitForFunction((sel) => document.querySelector(sel)?.value.length > 100, campo);
        const x = await intera(descrizione);
        assert.equal(x.tag, 'TEXTAREA', scheda);
        // One line of text is about 30 px high: the long text takes several.
        assert.ok(x.nascosto <= 1 && x.alta > 45, `${scheda}: ${JSON.stringify(x)}`);
      }
    });
  });
});
