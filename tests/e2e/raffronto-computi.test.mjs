// The comparison of two bills in Chromium against the real program: the tab's empty state, its
// defaults, states and totals, the thresholds of the variation with and without the acts that
// enlarged the contract, and the comparison card of the documents tab.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, creaProgetto, salvaDalDialogo, testo, trattieni } from './pagina.mjs';

const archivio = { 'tarvomelin.sezioni': JSON.stringify({ raffronti: true }) };

async function computo(server, projectId, titolo, righe) {
  const c = await ipc(server, 'create_computo', { projectId, input: { titolo } });
  for (const [codice, descrizione, qty, prezzoUnitario] of righe)
    await ipc(server, 'create_riga', { computoId: c.id, input: { codice, descrizione, um: 'm', qty, prezzoUnitario } });
  return c;
}

describe('the comparison of two bills', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('empty state, defaults, states, thresholds and acts', async () => {
    await conProva(browser, { nome: 'raff-computi', archivio }, async ({ server, page }) => {
      const uno = await creaProgetto(server, { name: 'Uno solo' });
      const computiUno = await ipc(server, 'list_computi', { projectId: uno.id });
      if (computiUno.length === 0) await computo(server, uno.id, 'Unico', []);
      await apriProgetto(page, server, 'Uno solo', 'raffronti');
      const vuoto = page.locator('.raffronti-vuoto');
      await vuoto.waitFor();
      assert.equal(
        (await vuoto.innerText()).replace(/\s+/g, ' ').trim(),
        `${testo('raff.vuoto.pre')}${testo('raff.vuoto.b')}${testo('raff.vuoto.post')} ${testo('raff.vuoto.crea')}`.replace(/\s+/g, ' ').trim(),
      );
      assert.equal(await page.locator('button[name=raffronti-varianti], select[name=computoA]').count(), 0);

      const p = await creaProgetto(server, { name: 'Varianti' });
      for (const c of await ipc(server, 'list_computi', { projectId: p.id })) await ipc(server, 'delete_computo', { id: c.id });
      // Base: 100,000 € and zero-amount rows that show the grouping.
      const righeBase = [
        ['A.01', 'Muro', 1, 100000],
        ['', ' Scavo ', 1, 0],
        ['', 'scavo', 2, 0],
        ['c.1', 'Minuscolo', 1, 0],
        ['C.1', 'Maiuscolo', 1, 0],
        ['', '', 1, 0],
        ['Q.01', 'Quasi', 1, 0],
      ];
      await computo(server, p.id, 'Base', righeBase);
      const varianti = [
        ['+15000', [['A.01', 'Muro', 1, 100000], ['N.01', 'Nuova', 1, 15000]]],
        ['+15001', [['A.01', 'Muro', 1, 100000], ['N.01', 'Nuova', 1, 15001]]],
        ['+20000', [['A.01', 'Muro', 1, 100000], ['N.01', 'Nuova', 1, 20000]]],
        ['+20001', [['A.01', 'Muro', 1, 100000], ['N.01', 'Nuova', 1, 20001]]],
        ['+50001', [['A.01', 'Muro', 1, 100000], ['N.01', 'Nuova', 1, 50001]]],
        ['-30', [['A.01', 'Muro', 1, 70000]]],
        ['zero4', [['A.01', 'Muro', 1, 100000], ['Q.01', 'Quasi', 1, 0.004]]],
        ['zero6', [['A.01', 'Muro', 1, 100000], ['Q.01', 'Quasi', 1, 0.006]]],
        ['mezzi', [['A.01', 'Muro', 1, 100000], ['R.1', 'Uno', 1, 0.005], ['R.2', 'Due', 1, 0.005], ['R.3', 'Tre', 1, 0.005]]],
        ['Vuoto', []],
      ];
      const ids = {};
      for (const [titolo, righe] of varianti) ids[titolo] = (await computo(server, p.id, titolo, righe)).id;
      const base = (await ipc(server, 'list_computi', { projectId: p.id }))[0];

      // Back to the project list: a reload, as the frame keeps the open project on the same address.
      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.locator('.prj-nome', { hasText: 'Varianti' }).click();
      await page.locator('.navbar [data-scheda=raffronti]').click();
      const selA = page.locator('select[name=computoA]');
      const selB = page.locator('select[name=computoB]');
      await selA.waitFor();
      assert.equal(await selA.inputValue(), base.id);
      assert.equal(await selB.inputValue(), ids['+15000']);

      const avviso = page.locator('.raffronto-quinto .avviso');
      const tot = (chi) => page.locator(`[data-tot=${chi}]`);
      const controlla = async (variante, grado, titolo, testoInizio) => {
        await selB.selectOption(ids[variante]);
        await avviso.locator('.avviso-titolo', { hasText: titolo }).waitFor();
        assert.match(await avviso.getAttribute('class'), new RegExp(`tono-${grado}`));
        if (testoInizio) {
          const testoAvviso = (await avviso.locator('.avviso-testo').innerText()).replace(/\s/g, ' ');
          assert.ok(testoAvviso.startsWith(testoInizio), `${variante}: ${testoAvviso}`);
        }
      };
      await controlla('+15000', 'sage', "Rientra nel 15 %: +15,00 % sull'importo di partenza");
      // The table: the new item, the removed zero-amount items grouped as the view groups them.
      const righe = page.locator('.raffronto-tabella tbody tr');
      const codici = await righe.evaluateAll((rs) => rs.map((r) => r.children[0].textContent + '|' + r.children[1].textContent + '|' + r.dataset.stato));
      assert.deepEqual(codici.sort(), ['—|Scavo|soppressa', '—||soppressa', 'C.1|Maiuscolo|soppressa', 'c.1|Minuscolo|soppressa', 'N.01|Nuova|nuova', 'Q.01|Quasi|soppressa'].sort());
      assert.equal(
        await tot('conteggi').innerText(),
        [testo('raff.nuove.uno', 1), testo('raff.soppresse.molti', 5), testo('raff.variate.molti', 0)].join(' · '),
      );
      assert.match(await tot('delta').innerText(), /\+15\.000,00\s€ \(in più\)/);
      assert.equal(await tot('variazione').locator('strong').innerText(), '+15,00%');
      await page.locator('.raffronto-nota', { hasText: testo('raff.quinto.base').slice(0, 40) }).waitFor();

      await controlla('+15001', 'warn', "Dentro il quinto d'obbligo: +15,00 %");
      await controlla('+20000', 'warn', "Dentro il quinto d'obbligo: +20,00 %");
      await controlla('+20001', 'danger', "Supera il quinto d'obbligo: +20,00 %", 'Eccedenza: 1,00 € oltre il limite di 20.000,00 €.');
      await controlla('+50001', 'danger', 'Supera la metà del contratto: +50,00 %', 'Eccedenza: 1,00 € oltre il limite di 50.000,00 €.');
      await controlla('-30', 'danger', "Supera il quinto d'obbligo: −30,00 %");
      assert.match(await tot('delta').innerText(), /−30\.000,00\s€ \(in meno\)/);
      assert.match(await tot('delta').locator('strong').getAttribute('class'), /testo-danger/);

      // Amounts are the bills' own, in cents: 0.004 is no change, 0.006 is a cent more.
      await page.locator('input[name=soloDiff]').uncheck();
      await selB.selectOption(ids.zero4);
      await page.locator('.raffronto-tabella tr[data-stato=invariata]', { hasText: 'Q.01' }).waitFor();
      await selB.selectOption(ids.zero6);
      await page.locator('.raffronto-tabella tr[data-stato=variata]', { hasText: 'Q.01' }).getByText(testo('raff.stato.variata')).waitFor();
      // Three rows of half a cent are a cent each in the bill: the total and the difference
      // are the bills' own, and add up with the rows printed beside them.
      await selB.selectOption(ids.mezzi);
      await page.locator('.raffronto-tabella tr[data-stato=nuova]', { hasText: 'R.3' }).waitFor();
      await page.waitForFunction(() => /\+0,03\s€/.test(document.querySelector('[data-tot=delta]')?.textContent ?? ''));
      assert.match(await tot('b').innerText(), /100\.000,03/);
      await page.locator('input[name=soloDiff]').check();

      // The same bill on both sides.
      await selB.selectOption(base.id);
      await page.locator('.raffronto-tabella td', { hasText: testo('raff.nessunaDiff') }).waitFor();
      assert.match(await tot('delta').innerText(), /\+0,00\s€ \(in più\)/);
      assert.equal(await tot('variazione').locator('strong').innerText(), '+0,00%');

      // A base of 0 without acts: no variation and no notice.
      await selA.selectOption(ids.Vuoto);
      await page.locator('[data-tot=a]', { hasText: 'Vuoto' }).waitFor();
      // The name shows at once; the notice of the sides before goes when the rows of A arrive.
      await page.locator('.raffronto-quinto').waitFor({ state: 'detached' });

      // Acts that enlarged the contract widen the base; other kinds do not count.
      for (const [tipo, importo] of [['atto_sottomissione', 30000], ['atto_aggiuntivo', 20000], ['ordine_servizio', 99999]]) {
        const atto = await ipc(server, 'create_dl_atto', { projectId: p.id, tipo });
        await ipc(server, 'update_dl_atto', { id: atto.id, input: { ...atto, importo } });
      }
      await page.locator('.navbar [data-scheda=computo]').click();
      await page.locator('.navbar [data-scheda=raffronti]').click();
      await selA.waitFor();
      await selB.selectOption(ids['+15000']);
      await tot('base').getByText(/150\.000,00/).waitFor();
      assert.match(await tot('atti').innerText(), /50\.000,00/);
      await page.locator('.raffronto-nota', { hasText: testo('raff.quinto.baseConAtti2').slice(0, 40) }).waitFor();
      // The base needs only A's rows and the acts; the variation needs B's rows too, which are
      // read apart and may come later.
      await attendiChe(() => tot('variazione').locator('strong').innerText(), (v) => v === '+10,00%', 'the variation over the base with the acts');
    });
  });

  test('a late list of rows for a side chosen before is dropped', async () => {
    await conProva(browser, { nome: 'raff-tardi', archivio }, async ({ server, page }) => {
      const p = await creaProgetto(server, { name: 'Tardi' });
      for (const c of await ipc(server, 'list_computi', { projectId: p.id })) await ipc(server, 'delete_computo', { id: c.id });
      await computo(server, p.id, 'Base', [['A.01', 'Muro', 1, 100]]);
      const lento = await computo(server, p.id, 'Lento', [['L.01', 'Dal computo lento', 1, 100]]);
      const rapido = await computo(server, p.id, 'Rapido', [['R.01', 'Dal computo rapido', 1, 100]]);
      // The rows of the first B answer late, after B has become another bill.
      await trattieni(page, '**/ipc/list_righe', async (route) => {
        if ((route.request().postData() ?? '').includes(lento.id)) await new Promise((r) => setTimeout(r, 1500));
        await route.continue();
      });
      await apriProgetto(page, server, 'Tardi', 'raffronti');
      const selB = page.locator('select[name=computoB]');
      await selB.waitFor();
      assert.equal(await selB.inputValue(), lento.id);
      await selB.selectOption(rapido.id);
      await page.locator('.raffronto-tabella td', { hasText: 'Dal computo rapido' }).waitFor();
      await page.waitForTimeout(2000);
      assert.equal(await page.locator('.raffronto-tabella td', { hasText: 'Dal computo lento' }).count(), 0);
      assert.equal(await page.locator('.raffronto-tabella td', { hasText: 'Dal computo rapido' }).count(), 1);
    });
  });

  test('the comparison card prints both formats', async () => {
    await conProva(browser, { nome: 'raff-carta', archivio }, async ({ server, page, documentsDir }) => {
      const p = await creaProgetto(server, { name: 'Scuola raffronto' });
      const esistenti = await ipc(server, 'list_computi', { projectId: p.id });
      const a = esistenti[0] ?? (await computo(server, p.id, 'Progetto', []));
      await ipc(server, 'create_riga', { computoId: a.id, input: { codice: 'A.1', descrizione: 'Muro', um: 'm', qty: 2, prezzoUnitario: 10 } });
      await computo(server, p.id, 'Variante', [['A.1', 'Muro', 3, 10]]);

      await apriProgetto(page, server, 'Scuola raffronto', 'elaborati');
      const carta = page.locator('[data-carta=raffronto]');
      await carta.getByText(testo('elab.raffronto.tit'), { exact: true }).waitFor();
      assert.equal(await carta.locator('.pill').textContent(), testo('scheda.raffronti'));
      const pdf = await salvaDalDialogo(
        page,
        documentsDir,
        carta.getByRole('button', { name: 'PDF' }),
        'Raffronto computi - Scuola raffronto.pdf',
        'PDF generato',
      );
      const t = execFileSync('pdftotext', ['-layout', pdf, '-']).toString().replace(/ +/g, ' ');
      assert.match(t, /Differenza 10,00/);
      await salvaDalDialogo(
        page,
        documentsDir,
        carta.getByRole('button', { name: 'Word' }),
        'Raffronto computi - Scuola raffronto.docx',
        'Raffronto generato',
      );
    });
  });
});
