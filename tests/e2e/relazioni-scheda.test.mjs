// The reports tab and the reports card in Chromium against the real program: the list, the
// title and the autosave, pictures (pasted, dropped, resized, moved, cropped, annotated), the two
// templates, a hostile stored body, and the blocks the card sends for a body, read from the
// request the page makes.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, conSchedaProgetto, salvaDalDialogo, testo, trattieni } from './pagina.mjs';

describe('reports tab and card', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  const conScheda = (corpo) =>
    conSchedaProgetto(
      browser,
      { nome: 'relazioni', scheda: 'relazioni', viewport: { width: 1400, height: 1000 }, pronta: (page) => page.locator('.editor-ricco') },
      corpo,
    );

  const lista = (server, p) => ipc(server, 'list_relazioni', { projectId: p.id });
  const area = (page) => page.locator('.editor-ricco');
  const sezione = (page, chiave) => page.locator(`.ctx-rotaia button[title="${testo(chiave)}"]`).click();

  /** Waits until the project's reports satisfy `prova`; returns them. */
  async function attendi(server, p, prova) {
    let ultime;
    for (let i = 0; i < 100; ++i) {
      ultime = await lista(server, p);
      if (prova(ultime)) return ultime;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.fail(`the stored reports never matched: ${JSON.stringify(ultime)}`);
  }

  test('list, delete, title and autosave: one save after typing, nothing of the display stored', () =>
    conScheda(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Uno' } });
      const salvataggi = [];
      page.on('request', (r) => r.url().endsWith('/ipc/update_relazione') && salvataggi.push(JSON.parse(r.postData())));
      await apri('Scuola Uno');
      const [prima] = await attendi(server, p, (l) => l.length === 1);
      assert.equal(prima.titolo, 'Nuova relazione');
      assert.equal(await page.locator('input[name=titolo]').inputValue(), 'Nuova relazione');

      await sezione(page, 'rel.sec.relazioni');
      await page.getByRole('button', { name: testo('rel.nuova') }).click();
      await page.locator('.ctx-elenco li').nth(1).and(page.locator('.attiva')).waitFor();
      assert.equal((await lista(server, p)).length, 2);
      const croce = page.locator('.ctx-elenco li').nth(1).locator('.btn-icona');
      await croce.click();
      const dialogo = page.locator('.modal', { hasText: 'Eliminare «Nuova relazione»?' });
      await dialogo.waitFor();
      await dialogo.getByRole('button', { name: /Annulla/ }).click();
      assert.equal(await page.locator('.ctx-elenco li').count(), 2);
      await croce.click();
      await page.getByRole('button', { name: testo('rel.elimina.ok') }).last().click();
      await attendi(server, p, (l) => l.length === 1);
      // The page drops the row when the deletion answers, which may come after the store has it.
      await page.locator('.ctx-elenco li').nth(1).waitFor({ state: 'detached' });
      assert.equal(await page.locator('.ctx-elenco li').count(), 1);

      // A long body gets page spacers on screen; typing saves once, 600 ms after the last key.
      const lungo = Array.from({ length: 80 }, (_, i) => `<p>Paragrafo ${i}</p>`).join('');
      await ipc(server, 'update_relazione', { id: prima.id, titolo: 'Nuova relazione', corpo: lungo });
      await page.reload();
      await apriProgetto(page, server, 'Scuola Uno', 'relazioni');
      await area(page).getByText('Paragrafo 79').waitFor();
      await page.locator('.editor-ricco .pgspacer').first().waitFor();
      await area(page).getByText('Paragrafo 0', { exact: true }).click();
      await page.keyboard.press('End');
      await area(page).locator('p').first().evaluate((el) => el.classList.add('sel'));
      salvataggi.length = 0;
      await page.keyboard.type('abcdef', { delay: 60 });
      // The save comes about 600 ms after the last key, later on a busy machine; a second one
      // would come as late again.
      for (let i = 0; i < 100 && salvataggi.length === 0; ++i) await page.waitForTimeout(100);
      await page.waitForTimeout(900);
      assert.equal(salvataggi.length, 1, 'one save for the keys typed');
      const corpo = salvataggi[0].corpo;
      assert.match(corpo, /<p>Paragrafo 0abcdef<\/p>/);
      assert.doesNotMatch(corpo, /pgspacer|img-resize|class="sel"/);

      // The title cleared and left: stored and listed as "Relazione".
      await page.locator('input[name=titolo]').fill('   ');
      await area(page).click();
      await attendi(server, p, (l) => l[0].titolo === 'Relazione');
      await sezione(page, 'rel.sec.relazioni');
      await page.locator('.ctx-elenco li.attiva', { hasText: 'Relazione' }).waitFor();

      // Leaving the tab at once after typing keeps what was typed.
      await area(page).getByText('Paragrafo 1', { exact: true }).click();
      await page.keyboard.press('End');
      await page.keyboard.type('xyz');
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      await attendi(server, p, (l) => l[0].corpo.includes('<p>Paragrafo 1xyz</p>'));
    }));

  test('the tab left and opened again while its first report is being made holds one report', () =>
    conScheda(async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Due' } });
      // The first request for a first report is held until the tab opened again has asked too
      // and been answered, however long leaving and opening the tab take on a busy machine.
      const arrivati = [];
      let rilascia;
      const secondoFatto = new Promise((r) => (rilascia = r));
      await trattieni(page, '**/ipc/create_relazione', async (route) => {
        arrivati.push(route.request().postDataJSON());
        if (arrivati.length === 1) {
          await Promise.race([secondoFatto, new Promise((r) => setTimeout(r, 20_000))]);
          await route.continue();
          return;
        }
        await route.fulfill({ response: await route.fetch() });
        rilascia();
      });
      let risposte = 0;
      page.on('requestfinished', (r) => r.url().endsWith('/ipc/create_relazione') && risposte++);
      await apriProgetto(page, server, 'Scuola Due', 'relazioni');
      await page.locator('.navbar [data-scheda=relazioni][aria-selected=true]').waitFor();
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      await page.locator('.navbar [data-scheda=relazioni]').click();
      await area(page).waitFor();
      await attendiChe(() => arrivati.length, (n) => n === 2, 'both loads asked for a first report');
      // The held request reaches the program only now: its answer says it has been done.
      await attendiChe(() => risposte, (n) => n === 2, 'both requests for a first report answered');
      assert.equal((await lista(server, p)).length, 1);
      assert.equal(await page.locator('input[name=titolo]').inputValue(), 'Nuova relazione');
    }));

  test('a pasted and a dropped picture are stored by name and shown again', () =>
    conScheda(async ({ server, page, apri, dataDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Due' } });
      await apri('Scuola Due');
      await area(page).click();
      await page.keyboard.type('Facciata');
      await area(page).evaluate(async (a) => {
        const c = document.createElement('canvas');
        c.width = 2400;
        c.height = 600;
        c.getContext('2d').fillRect(0, 0, 100, 100);
        const blob = await new Promise((r) => c.toBlob(r, 'image/png'));
        const incolla = new DataTransfer();
        incolla.items.add(new File([blob], 'a.png', { type: 'image/png' }));
        a.dispatchEvent(new ClipboardEvent('paste', { clipboardData: incolla, bubbles: true, cancelable: true }));
        const rilascia = new DataTransfer();
        rilascia.items.add(new File([blob], 'b.png', { type: 'image/png' }));
        const r = a.getBoundingClientRect();
        a.dispatchEvent(new DragEvent('drop', { dataTransfer: rilascia, bubbles: true, cancelable: true, clientX: r.left + 30, clientY: r.top + 40 }));
      });
      await area(page).locator('img').nth(1).waitFor();
      // A picture enters the text with its source; its size is known once that has loaded.
      await attendiChe(
        () => area(page).locator('img').first().evaluate((i) => [i.naturalWidth, i.style.width]),
        ([larghezza, stile]) => larghezza === 1600 && stile === '50%',
        'the pasted picture redrawn to 1600 pixels, half the text wide',
      );
      const nomi = (h) => [...h.matchAll(/src="tmel-img:\/\/([0-9a-f]{64}\.png)"/g)].map((m) => m[1]);
      const [r] = await attendi(server, p, (l) => nomi(l[0].corpo).length === 2);
      assert.ok(!r.corpo.includes('data:image'));
      // The same picture twice is one file of the store.
      assert.equal(new Set(nomi(r.corpo)).size, 1);
      assert.ok(existsSync(join(dataDir, 'images', nomi(r.corpo)[0])));

      await page.reload();
      await apriProgetto(page, server, 'Scuola Due', 'relazioni');
      await page.waitForFunction(() => document.querySelector('.editor-ricco img')?.src.startsWith('data:image/png'));
    }));

  test('a picture resized by a corner and dragged in the text, cropped and annotated: one save each, stored by name, shown again', () =>
    conScheda(async ({ server, page, apri, dataDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Quattro' } });
      const rel = await ipc(server, 'create_relazione', { projectId: p.id, titolo: 'Foto' });
      await apri('Scuola Quattro');
      const png = await page.evaluate(() => {
        const c = document.createElement('canvas');
        c.width = 400;
        c.height = 200;
        const g = c.getContext('2d');
        g.fillStyle = '#c33';
        g.fillRect(0, 0, 400, 200);
        return c.toDataURL('image/png');
      });
      const corpo = `<p>Primo paragrafo</p><p><img src="${png}" style="width: 50%; display: block; margin: 8px auto"></p><p>Ultimo paragrafo</p>`;
      await ipc(server, 'update_relazione', { id: rel.id, titolo: 'Foto', corpo });
      const salvataggi = [];
      page.on('request', (r) => r.url().endsWith('/ipc/update_relazione') && salvataggi.push(JSON.parse(r.postData()).corpo));
      // The save comes about 600 ms after the last change; a second one would come as late.
      const unSalvataggio = async (perche) => {
        for (let i = 0; i < 100 && salvataggi.length === 0; ++i) await page.waitForTimeout(100);
        await page.waitForTimeout(900);
        assert.equal(salvataggi.length, 1, perche);
        const [stored] = salvataggi.splice(0);
        assert.doesNotMatch(stored, /img-resize|pgspacer|class=|data:image/, perche);
        return stored;
      };
      await page.reload();
      await apriProgetto(page, server, 'Scuola Quattro', 'relazioni');
      const img = area(page).locator('img');
      await img.waitFor();

      // At a zoom of 140 % the frame sits on the picture and a corner pulled 140 screen pixels
      // inwards takes off as many percent of the text's width as that is on screen.
      for (let i = 0; i < 4; ++i) await page.locator('.rel-zoom button').last().click();
      await page.getByText('Zoom 140%').waitFor();
      await img.click();
      const cornice = page.locator('.img-resize');
      await cornice.waitFor();
      assert.equal(await cornice.locator('.editor-maniglia').count(), 4);
      const [bi, bc] = [await img.boundingBox(), await cornice.boundingBox()];
      for (const k of ['x', 'y', 'width', 'height']) assert.ok(Math.abs(bi[k] - bc[k]) < 2, `${k}: ${bi[k]} ${bc[k]}`);
      const testo100 = (await area(page).locator('p').first().boundingBox()).width / 100;
      const se = await cornice.locator('[data-angolo=se]').boundingBox();
      await page.mouse.move(se.x + se.width / 2, se.y + se.height / 2);
      await page.mouse.down();
      await page.mouse.move(se.x + se.width / 2 - 140, se.y + 30, { steps: 8 });
      await page.mouse.up();
      const atteso = Math.round(50 - 140 / testo100);
      assert.equal(await img.evaluate((i) => i.style.width), `${atteso}%`);
      // The picture stays chosen, its panel showing the new width.
      await page.getByText(testo('rel.img.larghezza', atteso)).waitFor();
      if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'relazioni-maniglie.png') });
      const ridotta = await unSalvataggio('one save for a resize');
      assert.match(ridotta, new RegExp(`^<p>Primo paragrafo</p><p><img src="tmel-img://[0-9a-f]{64}\\.png" style="width: ${atteso}%; display: block; margin: 8px auto; height: auto;"></p>`));
      const originale = ridotta.match(/src="([^"]+)"/)[1];

      // Dragged past the end of the last paragraph's text: the picture moves there, the block it
      // stood alone in goes.
      const fineTesto = await area(page)
        .getByText('Ultimo paragrafo')
        .evaluate((p) => {
          const r = document.createRange();
          r.selectNodeContents(p);
          const q = r.getBoundingClientRect();
          return { x: q.right + 3, y: q.top + q.height / 2 };
        });
      const bi2 = await img.boundingBox();
      await page.mouse.move(bi2.x + bi2.width / 2, bi2.y + bi2.height / 2);
      await page.mouse.down();
      await page.mouse.move(fineTesto.x, fineTesto.y, { steps: 10 });
      await page.mouse.up();
      const spostata = await unSalvataggio('one save for a move');
      assert.ok(spostata.startsWith(`<p>Primo paragrafo</p><p>Ultimo paragrafo<img src="${originale}" style="width: ${atteso}%;`), spostata);
      await page.locator('.img-resize').waitFor();

      // Cropped, then annotated: the picture before each kept beside it, every one by name.
      await page.getByRole('button', { name: testo('rel.img.ritaglia'), exact: true }).click();
      await page.locator('button[name=applicaRitaglio]:enabled').click();
      await page.waitForFunction(() => document.querySelector('.editor-ricco img')?.hasAttribute('data-orig'));
      await page.getByRole('button', { name: testo('rel.img.annota'), exact: true }).click();
      // The tools are drawn at once, the picture (and with it the apply button) once it has
      // loaded: a shape asked for before that is not added.
      await page.locator('button[name=applicaAnnotazione]:enabled').waitFor();
      await page.locator('.img-dialogo button[name=freccia]').click();
      await page.locator('button[name=applicaAnnotazione]').click();
      await page.waitForFunction(() => document.querySelector('.editor-ricco img')?.hasAttribute('data-annot'));
      const [r] = await attendi(server, p, (l) => l[0].corpo.includes('data-annot='));
      const attributo = (nome) => r.corpo.match(new RegExp(` ${nome}="([^"]*)"`))?.[1];
      const rif = /^tmel-img:\/\/([0-9a-f]{64}\.png)$/;
      const fonti = ['src', 'data-orig', 'data-annot-base'].map(attributo);
      for (const f of fonti) assert.ok(existsSync(join(dataDir, 'images', f.match(rif)[1])), f);
      assert.equal(new Set(fonti).size, 3);
      assert.equal(attributo('data-orig'), originale);
      assert.equal(JSON.parse(attributo('data-annot').replaceAll('&quot;', '"'))[0].type, 'arrow');

      // Opened again: every picture of the element shown, and opening alone saves nothing. The
      // page left may still send a save it had waiting (two changes close together can leave a
      // second save of the same text): it goes out as that page is left, so only what comes
      // after is the page opened again.
      await page.goto(`${server.origin}/favicon.png`);
      salvataggi.length = 0;
      await apriProgetto(page, server, 'Scuola Quattro', 'relazioni');
      await page.waitForFunction(() => {
        const i = document.querySelector('.editor-ricco img');
        return i && ['src', 'data-orig', 'data-annot-base'].every((a) => i.getAttribute(a).startsWith('data:image/png'));
      });
      const misure = await img.evaluate(async (i) => {
        const misura = async (u) => {
          const x = new Image();
          x.src = u;
          await x.decode();
          return [x.naturalWidth, x.naturalHeight];
        };
        return Promise.all(['src', 'data-orig', 'data-annot-base'].map((a) => misura(i.getAttribute(a))));
      });
      assert.deepEqual(misure, [[376, 176], [400, 200], [376, 176]]);
      await page.waitForTimeout(1000);
      assert.deepEqual(salvataggi, []);
    }));

  test('the two templates, filled from the project and escaped', () =>
    conScheda(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola <A> & B' } });
      const [computo] = await ipc(server, 'list_computi', { projectId: p.id });
      const c = computo ?? (await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Opere' } }));
      for (let i = 0; i < 201; ++i)
        await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: `  Voce ${i}  `, qty: 1, prezzoUnitario: 1 } });
      const vuoto = await ipc(server, 'create_project', { input: { name: 'Senza computi' } });
      await apri('Scuola <A> & B');
      await sezione(page, 'rel.sec.relazioni');
      await page.getByRole('button', { name: testo('rel.capitolato') }).click();
      await page.locator('.toast', { hasText: "Capitolato speciale d'appalto creato" }).waitFor();
      const cap = (await lista(server, p)).find((r) => r.titolo === "Capitolato speciale d'appalto");
      assert.ok(cap.corpo.startsWith("<h1>Capitolato Speciale d'Appalto</h1>"));
      const voci = cap.corpo.match(/<ul>(.*?)<\/ul>/s)[1].match(/<li>[^<]*<\/li>/g);
      assert.equal(voci.length, 200);
      assert.equal(voci[0], '<li>Voce 0</li>');
      assert.equal(voci[199], '<li>Voce 199</li>');
      const articoli = [...cap.corpo.matchAll(/<h2>(.*?)<\/h2>/g)].map((m) => m[1]);
      assert.equal(articoli.length, 10);
      assert.equal(articoli[0], "Art. 1 — Oggetto dell'appalto");
      assert.equal(articoli[9], 'Art. 10 — Ultimazione, collaudo e garanzie');
      assert.ok(cap.corpo.includes('Scuola &lt;A&gt; &amp; B'));
      assert.ok(!cap.corpo.includes('<A>'));
      await area(page).locator('h1').waitFor();
      if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'relazioni-capitolato.png') });

      await page.getByRole('button', { name: testo('rel.contratto') }).click();
      await page.locator('.toast', { hasText: "Schema di contratto d'appalto creato" }).waitFor();
      const con = (await lista(server, p)).find((r) => r.titolo === "Schema di contratto d'appalto");
      const art = [...con.corpo.matchAll(/<h2>(Art\. .*?)<\/h2>/g)].map((m) => m[1]);
      assert.equal(art.length, 21);
      assert.equal(art[20], 'Art. 21 — Domicilio');
      for (const t of ['[CUP]', '[CIG]', 'Letto, confermato e sottoscritto.', 'Scuola &lt;A&gt; &amp; B']) assert.ok(con.corpo.includes(t), t);

      await page.reload();
      await apriProgetto(page, server, 'Senza computi', 'relazioni');
      await area(page).waitFor();
      await sezione(page, 'rel.sec.relazioni');
      await page.getByRole('button', { name: testo('rel.capitolato') }).click();
      await page.locator('.toast', { hasText: "Capitolato speciale d'appalto creato" }).waitFor();
      const senza = (await lista(server, vuoto)).find((r) => r.titolo.startsWith('Capitolato'));
      assert.ok(senza.corpo.includes('<p>[descrivere le principali categorie di lavoro]</p>'));
    }));

  test('a hostile stored body runs nothing and is stored clean after the first save', () =>
    conScheda(async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Tre' } });
      const r = await ipc(server, 'create_relazione', { projectId: p.id, titolo: 'Ostile' });
      const ostile =
        '<p>Inizio<img src="x" onerror="window.__colpo=1"><script>window.__colpo=2</script>' +
        '<iframe srcdoc="<script>parent.__colpo=3</script>"></iframe>' +
        '<a href="javascript:window.__colpo=4">collegamento</a>' +
        '<span onclick="window.__colpo=5" style="font-size: 14pt">grande</span></p><div class="rel-note">n</div>';
      await ipc(server, 'update_relazione', { id: r.id, titolo: 'Ostile', corpo: ostile });
      await apri('Scuola Tre');
      await area(page).getByText('grande').waitFor();
      await area(page).getByText('grande').click();
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.__colpo), undefined);
      await page.keyboard.press('End');
      await page.keyboard.type('!');
      const pulito = '<p>Iniziocollegamento<span style="font-size: 14pt">grande!</span></p><div class="rel-note">n</div>';
      await attendi(server, p, (l) => l[0].corpo === pulito);
    }));

  test('the card: conversion of a body into blocks, the two documents, a failure, empty and off', () =>
    conProva(browser, { nome: 'relazioni-carta', viewport: { width: 1400, height: 1000 } }, async ({ server, page, context, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await ipc(server, 'create_project', { input: { name: 'Vuoto' } });
      const P = (runs, extra = {}) => ({ kind: 'paragraph', style: 'normal', align: 'left', list: '', runs, ...extra });
      const r1 = (text, extra = {}) => [{ text, ...extra }];
      const casi = [
        ['<p style="text-align: center">abc<br>def</p>', [P(r1('abc'), { align: 'center' }), P(r1('def'), { align: 'center' })]],
        ['<p><br></p>', [P(r1(''))]],
        ['<p></p>', []],
        ['<p>a</p>\n<p>b</p>', [P(r1('a')), P(r1('\n')), P(r1('b'))]],
        ['<p>a<span style="font-size: 16px">b</span></p>', [P([{ text: 'a' }, { text: 'b', sizePt: 12 }])]],
        [
          '<p><span style="font-size: 10.5pt">c</span><span style="font-size: 13px">d</span><span style="font-size: 1.2em">e</span></p>',
          [P([{ text: 'c', sizePt: 11 }, { text: 'd', sizePt: 10 }, { text: 'e' }])],
        ],
        ['<p><span style="font-size: 0pt; font-weight: normal">z</span><font face="">w</font></p>', [P([{ text: 'z' }, { text: 'w' }])]],
        ['<p><b><span style="font-weight: normal">g</span></b><i><u>h</u></i></p>', [P([{ text: 'g', bold: true }, { text: 'h', italic: true, underline: true }])]],
        [
          '<ol style="list-style-type: lower-alpha"><li>x</li></ol><ol><li>y</li></ol>',
          [P(r1('x'), { list: 'letter' }), P(r1('y'), { list: 'number' })],
        ],
        ['<ul><li>a<br>b</li></ul>', [P(r1('a'), { list: 'bullet' }), P(r1('b'), { list: 'bullet' })]],
        ['<div style="text-align: right"><ul><li style="text-align: center">c</li></ul></div>', [P(r1('c'), { list: 'bullet', align: 'right' })]],
        [
          '<p><span><img src="data:image/png;base64,AAAA"></span>t<img src="data:image/png;base64,QUJD" style="width: 300px; float: right"></p>',
          [P(r1('t')), { kind: 'image', data: 'QUJD', pct: 300, align: 'right' }],
        ],
        ['<img src="tmel-img://manca.png" style="width: 0%; margin: 8px auto">', [{ kind: 'image', data: '', pct: 50, align: 'center' }]],
        [
          '<img src="data:image/jpeg;base64,Zm9v" style="display: inline-block; margin: 8px 1%; width: 48%">',
          [{ kind: 'image', data: 'Zm9v', pct: 48, align: 'left' }],
        ],
        ['<table class="rel-table"><tbody><tr><td> x </td><td>a<br>b</td></tr><tr></tr></tbody></table>', [{ kind: 'table', rows: [['x', 'ab'], []] }]],
        [
          '<p><font face="Georgia"><span style="font-family: \'Times New Roman\', serif">f</span></font><font face="Menlo">m</font></p>',
          [P([{ text: 'f', font: 'Times New Roman' }, { text: 'm', font: 'Menlo' }])],
        ],
        ['<div class="rel-note">n</div><h2>h</h2><h4>k</h4>', [P(r1('n'), { style: 'note' }), P(r1('h'), { style: 'h2' }), P(r1('k'), { style: 'h3' })]],
      ];
      const segno = (i) => `<p>§${i}</p>`;
      const corpo = casi.map(([h], i) => segno(i) + h).join('') + segno(casi.length);
      const rel = await ipc(server, 'create_relazione', { projectId: p.id, titolo: 'Tecnica' });
      await ipc(server, 'update_relazione', { id: rel.id, titolo: 'Tecnica', corpo });
      const inviati = [];
      page.on('request', (r) => r.url().includes('/ipc/export_relazione_rich_') && inviati.push(JSON.parse(r.postData())));

      await apriProgetto(page, server, 'Scuola', 'elaborati');
      const carta = page.locator('[data-carta=relazioni]');
      await carta.getByText(testo('elab.relazioni.desc')).waitFor();
      assert.deepEqual(await carta.locator('.pill').allTextContents(), ['Allegato I.7 al D.Lgs. 36/2023']);
      assert.deepEqual(await carta.locator('button').allTextContents(), ['Tecnica → PDF', 'Word']);
      const ordine = await page.locator('[data-carta]').evaluateAll((els) => els.map((e) => e.dataset.carta));
      assert.equal(ordine[0], 'relazioni');

      await salvaDalDialogo(page, documentsDir, carta.locator('button[name=relazione-pdf]'), 'Tecnica - Scuola.pdf', 'PDF generato');
      await salvaDalDialogo(page, documentsDir, carta.locator('button[name=relazione-docx]'), 'Tecnica - Scuola.docx', 'Relazione «Tecnica» generata');
      assert.equal(inviati.length, 2);
      assert.deepEqual(inviati[1].blocks, inviati[0].blocks);
      assert.equal(inviati[0].relazioneId, rel.id);
      // The blocks between two markers are the conversion of the case between them.
      const blocchi = inviati[0].blocks;
      const dove = casi.map((_, i) => blocchi.findIndex((b) => b.kind === 'paragraph' && b.runs[0]?.text === `§${i}`));
      casi.forEach(([html, atteso], i) => {
        const fine = i + 1 < casi.length ? dove[i + 1] : blocchi.length - 1;
        assert.deepEqual(blocchi.slice(dove[i] + 1, fine), atteso, html);
      });

      // A report gone since the card was drawn: the command's error as a toast.
      await ipc(server, 'delete_relazione', { id: rel.id });
      await carta.locator('button[name=relazione-pdf]').click();
      const dialogo = page.locator('.modal.file-browser');
      await dialogo.waitFor();
      await dialogo.locator('input[name=nomeFile]').fill('Altro.pdf');
      await dialogo.locator('.modal-piede .btn-primary').click();
      await page.locator('.toast-error').first().waitFor();

      const vuota = await context.newPage();
      await apriProgetto(vuota, server, 'Vuoto', 'elaborati');
      await vuota.locator('[data-carta=relazioni]').getByText('Nessuna relazione: creala nella scheda Relazioni.').waitFor();
      await vuota.evaluate(() => localStorage.setItem('tarvomelin.sezioni', JSON.stringify({ relazioni: false })));
      const spenta = await context.newPage();
      await apriProgetto(spenta, server, 'Vuoto', 'elaborati');
      await spenta.locator('.elab-griglia [data-carta]').first().waitFor();
      assert.equal(await spenta.locator('[data-carta=relazioni]').count(), 0);
    }));
});
