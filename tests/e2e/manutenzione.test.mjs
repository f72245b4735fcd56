// The maintenance tab in Chromium against the real program, tried as a new user would: the
// sheets and their form, the introduction's rich-text editor with its commands and pictures, and
// a hostile stored introduction. The allow-list every stored rich text passes is run in the page.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { attendiChe, bridge, caricaPagina, conSchedaProgetto, fattoDopoLaLista, testo, trattieniLaLista } from './pagina.mjs';

describe('maintenance tab', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  const conProgramma = (corpo) =>
    conSchedaProgetto(
      browser,
      {
        nome: 'manutenzione',
        scheda: 'manutenzione',
        viewport: { width: 1400, height: 1000 },
        pronta: (page) => page.getByText(testo('man.premessa.tit')),
      },
      corpo,
    );

  const schede = (server, p) => ipc(server, 'list_schede_manutenzione', { projectId: p.id });
  const premessa = (server, p) => ipc(server, 'get_piano_manutenzione_premessa', { projectId: p.id });
  const rotaia = (page) => page.locator('.ctx-rotaia button');
  const sezione = (page, chiave) => rotaia(page).and(page.locator(`[title="${testo(chiave)}"]`)).click();
  const elenco = (page) => page.locator('.ctx-elenco li');
  const area = (page) => page.locator('.editor-ricco');

  /** Waits until the stored introduction satisfies `prova`; returns it. */
  const attendiPremessa = (server, p, prova) =>
    attendiChe(() => premessa(server, p), prova, 'the stored introduction never matched', 10_000);

  /** Reloads the page and opens the tab again; the area fills a moment after it appears. */
  async function riapri(page, server, nome) {
    await page.reload();
    await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
    await page.locator('.prj-nome', { hasText: nome }).click();
    await page.locator('.navbar [data-scheda=manutenzione]').click();
    await area(page).waitFor();
  }

  test('tab and sheets: load, create, edit field by field, names, delete', () =>
    conProgramma(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Uno' } });
      const chiamate = [];
      page.on('request', (r) => r.url().includes('/ipc/') && chiamate.push(r.url().split('/ipc/')[1]));
      await apri('Scuola Uno');
      // The heading is drawn before the tab asks for its sheets and introduction.
      await attendiChe(
        () => chiamate,
        (c) => c.includes('list_schede_manutenzione') && c.includes('get_piano_manutenzione_premessa'),
        'the tab never asked for its sheets and introduction',
      );
      await page.getByText(testo('man.premessa.desc')).waitFor();
      await page.getByText(testo('man.autosalva')).waitFor();
      assert.equal(await area(page).innerHTML(), '');
      assert.deepEqual(await rotaia(page).evaluateAll((bs) => bs.map((b) => b.title)), ['Testo', 'Immagine', 'Tabella', 'Schede']);
      await sezione(page, 'man.sec.schede');
      assert.deepEqual(await elenco(page).allInnerTexts(), [testo('man.premessa')]);

      await page.getByRole('button', { name: testo('man.nuova') }).click();
      const nome = page.getByPlaceholder(testo('man.elemento.ph'));
      await nome.waitFor();
      assert.equal(await nome.inputValue(), 'Nuovo elemento');
      assert.deepEqual(await rotaia(page).evaluateAll((bs) => bs.map((b) => b.title)), ['Schede']);
      await page.locator('.ctx-rotaia button.attiva[title="Schede"]').waitFor();
      await page.locator('.ctx-elenco li.attiva', { hasText: 'Nuovo elemento' }).waitFor();

      // Every field by its label (or placeholder), then leaving one sends the eight texts.
      const campi = [
        ['man.campo.descrizione', 'Telai in legno'],
        ['man.campo.uso', 'Aprire con cura'],
        ['man.campo.anomalie', 'Condensa\nMuffa'],
        ['man.campo.controlli', 'Guarnizioni'],
        ['man.campo.freqControlli', '12 mesi'],
        ['man.campo.interventi', 'Verniciatura'],
        ['man.campo.freqInterventi', '5 anni'],
      ];
      for (const [k] of campi) await page.getByPlaceholder(testo(`${k}.ph`)).waitFor();
      assert.equal(testo('man.campo.freqControlli.ph'), 'es. 12 mesi');
      await nome.fill('  Infissi  ');
      for (const [k, v] of campi) await page.getByLabel(testo(k), { exact: true }).fill(v);
      await nome.click();
      await page.locator('.ctx-elenco li.attiva', { hasText: /^Infissi/ }).waitFor();
      // The entry shows the name at once; the save may still be on its way.
      const [s] = await attendiChe(() => schede(server, p), ([x]) => x?.elemento === 'Infissi' && x.freqInterventi === '5 anni', 'the sheet stored');
      assert.deepEqual(
        [s.elemento, s.descrizione, s.modalitaUso, s.anomalie, s.controlli, s.freqControlli, s.interventi, s.freqInterventi],
        ['Infissi', ...campi.map(([, v]) => v)],
      );
      assert.equal(await nome.inputValue(), '  Infissi  ', 'the form keeps what was typed');

      // A second sheet with its name cleared is saved and listed as "Elemento".
      await page.getByRole('button', { name: testo('man.nuova') }).click();
      await page.locator('.ctx-elenco li.attiva', { hasText: 'Nuovo elemento' }).waitFor();
      await nome.fill('');
      await page.getByLabel(testo('man.campo.descrizione')).click();
      await page.locator('.ctx-elenco li.attiva', { hasText: /^Elemento/ }).waitFor();
      const elementi = await attendiChe(
        async () => (await schede(server, p)).map((x) => x.elemento),
        (e) => e[1] === 'Elemento',
        'the cleared name stored as "Elemento"',
      );
      assert.deepEqual(elementi, ['Infissi', 'Elemento']);

      // A description edited, another sheet chosen and the first again shows the new text.
      await page.locator('.ctx-elenco .ctx-voce', { hasText: 'Infissi' }).click();
      await page.getByLabel(testo('man.campo.descrizione')).fill('Telai in alluminio');
      await page.locator('.ctx-elenco .ctx-voce', { hasText: /^Elemento$/ }).click();
      await page.locator('.ctx-elenco li.attiva', { hasText: /^Elemento/ }).waitFor();
      assert.equal(await page.getByLabel(testo('man.campo.descrizione')).inputValue(), '');
      await page.locator('.ctx-elenco .ctx-voce', { hasText: 'Infissi' }).click();
      assert.equal(await page.getByLabel(testo('man.campo.descrizione')).inputValue(), 'Telai in alluminio');

      // Deleting another sheet keeps the selection; deleting the selected one shows the introduction.
      await page.locator('.ctx-elenco li', { hasText: /^Elemento/ }).getByRole('button', { name: testo('man.elimina.ok') }).click();
      await page.locator('.modal').getByRole('button', { name: testo('man.elimina.ok') }).click();
      await page.locator('.ctx-elenco li', { hasText: /^Elemento/ }).waitFor({ state: 'detached' });
      assert.equal(await nome.inputValue(), 'Infissi');
      await page.locator('.ctx-elenco li', { hasText: 'Infissi' }).getByRole('button', { name: testo('man.elimina.ok') }).click();
      const dialogo = page.locator('.modal', { hasText: 'Eliminare la scheda «Infissi»?' });
      await dialogo.getByText(testo('man.elimina.testo')).waitFor();
      await dialogo.getByRole('button', { name: 'Elimina la scheda' }).click();
      await area(page).waitFor();
      assert.deepEqual(await schede(server, p), []);
      assert.deepEqual(await elenco(page).allInnerTexts(), [testo('man.premessa')]);
    }));

  test('a sheet made while the sheets are on their way is made after they arrive, and stays open', () =>
    conProgramma(async ({ server, page, apri }) => {
      await ipc(server, 'create_project', { input: { name: 'Presto' } });
      const stato = await trattieniLaLista(page, 'list_schede_manutenzione', 'create_scheda_manutenzione');
      await apri('Presto');
      await sezione(page, 'man.sec.schede');
      await page.getByRole('button', { name: testo('man.nuova') }).click();
      await fattoDopoLaLista(stato, page.locator('.ctx-elenco li.attiva', { hasText: 'Nuovo elemento' }), 'the sheet');
      await page.getByPlaceholder(testo('man.elemento.ph')).waitFor();
    }));

  test('the editor: typed text saved by itself, commands with CSS, sizes, tables and notes', () =>
    conProgramma(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Due' } });
      await apri('Scuola Due');
      await area(page).click();
      await page.keyboard.type('Titolo del piano');
      // Saved by itself, without leaving the area.
      await attendiPremessa(server, p, (h) => h.includes('Titolo del piano'));
      assert.ok(await area(page).evaluate((a) => document.activeElement === a));

      await page.getByRole('button', { name: testo('man.stile.titolo'), exact: true }).click();
      await page.keyboard.press('End');
      await page.keyboard.press('Enter');
      await page.getByRole('button', { name: testo('man.stile.corpo') }).click();
      await page.keyboard.type('testo forte');
      await page.keyboard.press('Shift+Home');
      await page.getByRole('button', { name: testo('man.grassetto') }).click();
      await page.getByRole('button', { name: testo('man.all.centro') }).click();
      let h = await attendiPremessa(server, p, (x) => /text-align: center/.test(x) && /font-weight: bold/.test(x));
      assert.match(h, /^<h1>Titolo del piano<\/h1>/);
      assert.doesNotMatch(h, /<b>|align="/);

      // The size choice takes the focus; the selection comes back before the change.
      await page.getByLabel(testo('man.dimensione')).selectOption('14');
      h = await attendiPremessa(server, p, (x) => x.includes('14pt'));
      assert.match(h, /<font style="font-size: 14pt;?">[^<]*(<[^>]+>)*testo forte/);
      assert.doesNotMatch(h, /size="/);

      await area(page).click();
      await page.keyboard.press('Control+End');
      await page.keyboard.press('Enter');
      await page.keyboard.type('uno');
      await page.getByRole('button', { name: testo('man.punti') }).click();
      await attendiPremessa(server, p, (x) => /<ul[^>]*><li[^>]*>(<[^>]+>)*uno/.test(x));

      // Tables: the exact cells, an emptied or 0 field taken as one.
      await page.keyboard.press('Enter');
      await page.keyboard.press('Enter');
      await sezione(page, 'man.sec.tabella');
      await page.getByLabel(testo('man.tab.righe')).fill('2');
      await page.getByLabel(testo('man.tab.col')).fill('3');
      await page.getByRole('button', { name: testo('man.tab.btnInserisci') }).click();
      const riga3 = `<tr>${'<td><br></td>'.repeat(3)}</tr>`;
      await attendiPremessa(server, p, (x) =>
        x.includes(`<table class="rel-table"><tbody>${riga3}${riga3}</tbody></table><p><br></p>`),
      );
      await page.keyboard.press('Control+End');
      await page.getByLabel(testo('man.tab.righe')).fill('');
      await page.getByLabel(testo('man.tab.col')).fill('0');
      await page.getByRole('button', { name: testo('man.tab.btnInserisci') }).click();
      await attendiPremessa(server, p, (x) =>
        x.includes('<table class="rel-table"><tbody><tr><td><br></td></tr></tbody></table><p><br></p>'),
      );
      await page.keyboard.press('Control+End');
      await page.getByRole('button', { name: testo('man.nota.aggiungi') }).click();
      h = await attendiPremessa(server, p, (x) => x.includes('rel-note'));
      assert.ok(h.includes('<div class="rel-note">Scrivi qui la nota…</div><p><br></p>'), h);
      assert.ok(await area(page).evaluate((a) => document.activeElement === a), 'the panel left the focus in the text');

      // Opened again, the stored text is what the area shows.
      await riapri(page, server, 'Scuola Due');
      const salvata = await premessa(server, p);
      await page.waitForFunction((h) => document.querySelector('.editor-ricco').innerHTML === h, salvata);

      // A save that fails shows its error and leaves the text on the screen.
      await ipc(server, 'delete_project', { id: p.id });
      await area(page).click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type('da non perdere');
      await page.locator('.toast-error').first().waitFor();
      assert.match(await area(page).innerText(), /da non perdere/);
    }));

  test('pictures: chosen, pasted, stored by name, shown again, selected and deleted', () =>
    conProgramma(async ({ server, page, apri, dataDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Tre' } });
      await apri('Scuola Tre');
      const disegna = (tipo, l, a) =>
        page.evaluate(
          ([tipo, l, a]) => {
            const c = document.createElement('canvas');
            c.width = l;
            c.height = a;
            const g = c.getContext('2d');
            g.fillStyle = '#c33';
            g.fillRect(0, 0, l / 2, a);
            return c.toDataURL(tipo).split(',')[1];
          },
          [tipo, l, a],
        );
      const png = Buffer.from(await disegna('image/png', 2000, 1000), 'base64');
      const jpeg = Buffer.from(await disegna('image/jpeg', 800, 600), 'base64');

      await area(page).click();
      await page.keyboard.type('Facciata');
      await sezione(page, 'man.sec.immagine');
      await page.getByText(testo('man.img.nota')).waitFor();
      const scegli = async (name, mimeType, buffer) => {
        const [scelta] = await Promise.all([
          page.waitForEvent('filechooser'),
          page.getByRole('button', { name: testo('man.img.aggiungi') }).click(),
        ]);
        await scelta.setFiles({ name, mimeType, buffer });
      };
      await scegli('facciata.png', 'image/png', png);
      const img = area(page).locator('img').first();
      await img.waitFor();
      assert.deepEqual(
        await img.evaluate((i) => [i.naturalWidth, i.naturalHeight, i.src.slice(0, 15), i.style.width, i.style.display, i.style.margin, i.draggable]),
        [1600, 800, 'data:image/png;', '60%', 'block', '8px auto', false],
      );
      await scegli('retro.jpg', 'image/jpeg', jpeg);
      await area(page).locator('img').nth(1).waitFor();
      assert.deepEqual(
        await area(page).locator('img').nth(1).evaluate((i) => [i.naturalWidth, i.naturalHeight, i.src.slice(0, 16)]),
        [800, 600, 'data:image/jpeg;'],
      );

      // A pasted picture goes in as one; pasted markup comes in as its plain text only.
      await page.keyboard.press('Control+End');
      await area(page).evaluate(async (a, b64) => {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const dt = new DataTransfer();
        dt.items.add(new File([bytes], 'incollata.png', { type: 'image/png' }));
        a.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
        const testo = new DataTransfer();
        testo.setData('text/html', '<b onclick="x()">in grassetto</b>');
        testo.setData('text/plain', 'in grassetto');
        a.dispatchEvent(new ClipboardEvent('paste', { clipboardData: testo, bubbles: true, cancelable: true }));
      }, await disegna('image/png', 300, 200));
      await area(page).locator('img').nth(2).waitFor();

      const nomi = (h) => [...h.matchAll(/src="tmel-img:\/\/([0-9a-f]{64}\.(png|jpg))"/g)].map((m) => m[1]);
      const stored = await attendiPremessa(server, p, (h) => nomi(h).length === 3 && h.includes('in grassetto'));
      assert.ok(!stored.includes('data:image'), 'only names are stored');
      assert.ok(!/<b[ >]/.test(stored), 'pasted markup is plain text');
      assert.deepEqual(nomi(stored).map((n) => n.split('.')[1]), ['png', 'jpg', 'png']);
      for (const n of nomi(stored)) assert.ok(existsSync(join(dataDir, 'images', n)), n);

      // Opened again: the pictures come back from the store; one clicked and deleted goes.
      await riapri(page, server, 'Scuola Tre');
      const prima = area(page).locator('img').first();
      await page.waitForFunction(() => document.querySelector('.editor-ricco img')?.src.startsWith('data:image/png'));
      // The picture's size is known only once its new source has loaded, a moment after it is set.
      await attendiChe(
        () => prima.evaluate((i) => [i.naturalWidth, i.draggable]),
        ([larghezza, trascinabile]) => larghezza === 1600 && trascinabile === false,
        'the stored picture is not shown as it was put in',
      );
      await prima.click();
      await page.keyboard.press('Delete');
      const dopo = await attendiPremessa(server, p, (h) => nomi(h).length === 2);
      assert.deepEqual(nomi(dopo), nomi(stored).slice(1));
      assert.doesNotMatch(dopo, /editor-img|draggable/);
      if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'manutenzione-editor.png') });
    }));

  test('a hostile stored introduction runs nothing and is stored clean after the first save', () =>
    conProgramma(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Quattro' } });
      const ostile =
        '<p>Inizio<img src="x" onerror="window.__colpo=1"><script>window.__colpo=2</script>' +
        '<iframe srcdoc="<script>parent.__colpo=3</script>"></iframe>' +
        '<a href="javascript:window.__colpo=4">collegamento</a>' +
        '<span onclick="window.__colpo=5" style="font-size: 14pt">grande</span></p>';
      await ipc(server, 'set_piano_manutenzione_premessa', { projectId: p.id, premessa: ostile });
      await apri('Scuola Quattro');
      await area(page).getByText('grande').waitFor();
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.__colpo), undefined);
      const pulito = '<p>Iniziocollegamento<span style="font-size: 14pt">grande</span></p>';
      assert.equal(await area(page).innerHTML(), pulito);
      await area(page).click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type('!');
      await attendiPremessa(server, p, (h) => h === pulito.replace('grande</span>', 'grande!</span>'));
    }));

  test('the allow-list, in the page: HTML in, HTML out', () =>
    conProgramma(async ({ page, server }) => {
      await caricaPagina(page, server);
      await bridge(page);
      const png = 'data:image/png;base64,iVBORw0KGgo=';
      const nome = `tmel-img://${'a'.repeat(64)}.png`;
      const casi = [
        ['<p>uno <b>due</b> <strong>tre</strong> <i>4</i><em>5</em><u>6</u></p>', null],
        ['<h1>a</h1><h6>b</h6><blockquote>c</blockquote><ul><li>d</li></ul><ol><li>e</li></ol>', null],
        ['<table class="rel-table"><thead><tr><th>a</th></tr></thead><tbody><tr><td><br></td></tr></tbody></table>', null],
        ['<div class="rel-note x">n</div><p class="y">p</p>', '<div class="rel-note">n</div><p>p</p>'],
        ['<font face="Arial" size="3" color="red">f</font>', '<font face="Arial">f</font>'],
        ['<span face="Arial">s</span>', '<span>s</span>'],
        ['<p style="text-align: center; color: red">c</p>', '<p style="text-align: center;">c</p>'],
        ['<span style="font-family: &quot;A;B&quot;; font-size: 9pt">x</span>', null],
        ['<span style="width: url(http://x/y)">x</span>', '<span>x</span>'],
        ['<span style="width: expression(alert(1)); height: 2px">x</span>', '<span style="height: 2px;">x</span>'],
        ['<span style="font-family: javascript:x">x</span>', '<span>x</span>'],
        ['<span style="width: u\\72l(x)">x</span>', '<span>x</span>'],
        ['<span style="text-decoration-line: underline; margin: 8px auto">x</span>', null],
        [`<img src="${png}" data-orig="${nome}" data-annot-base="${png}" data-annot="[{&quot;t&quot;:1}]" style="width: 60%">`, null],
        ['<img src="tmel-img://../etc/passwd">', ''],
        ['<img src="tmel-img://a..b.png">', ''],
        ['<img src="data:image/svg+xml;base64,PHN2Zz4=">', ''],
        ['<img src="http://example.com/x.png" data-orig="data:text/html,x">', ''],
        [`<img src="${png}" data-orig="javascript:x" onload="x()" draggable="false" class="editor-img-scelta">`, `<img src="${png}">`],
        ['<a href="javascript:x()"><b>testo</b> del link</a>', 'testo del link'],
        ['<p>a<script>x()</script><style>p{}</style><iframe></iframe>b</p>', '<p>ab</p>'],
        // A `p` ends the foreign content it is written in: it stays, outside the svg.
        ['<svg><text>t</text><p>x</p></svg><math><mi>y</mi></math><object></object><embed>', '<p>x</p>'],
        ['<form><input value="v"><button>b</button><select><option>o</option></select><textarea>t</textarea></form>z', 'z'],
        ['<link rel="stylesheet" href="x"><meta http-equiv="refresh" content="0"><p>m</p>', '<p>m</p>'],
        ['<section><p>s</p></section><p onclick="x()" id="i" title="t">q</p><!-- c -->', '<p>q</p>'],
        ['<div><noscript><b>n</b></noscript></div><template><p>t</p></template>', '<div></div>'],
      ];
      const esiti = await page.evaluate(
        (ingressi) => ingressi.map((h) => window.__tarvomelinProva.ripulisciTestoRicco(h)),
        casi.map(([h]) => h),
      );
      casi.forEach(([dentro, atteso], i) => assert.equal(esiti[i], atteso ?? dentro, `in: ${dentro}`));
    }));
});
