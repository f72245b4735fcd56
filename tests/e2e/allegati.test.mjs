// The attachments tab, the picture dialogs and the rich-text picture routines, in Chromium
// against the real program. Opening a file goes to the opener's log, never to a program.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync } from 'node:fs';
import { mkdir, readFile, rm, truncate, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite, tempDir } from './harness.mjs';
import { apriProgetto, attendiChe, bridge, caricaPagina, conProva, fattoDopoLaLista, progettoConComputo, testo, trattieniLaLista } from './pagina.mjs';

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

describe('attachments and pictures', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  async function conProgramma(corpo) {
    const tmp = await tempDir('tmp-allegati');
    const log = join(tmp, 'aperti.log');
    try {
      await conProva(
        browser,
        { nome: 'alleg', env: { TMPDIR: tmp, TARVOMELIN_TEST_OPEN_LOG: log } },
        async (prova) => corpo({ ...prova, tmp, log }),
      );
    } finally {
      await rm(tmp, { recursive: true, force: true });
    }
  }

  const toast = (page, text, kind = '') => page.locator(`.toast${kind}`, { hasText: text }).first().waitFor();

  test('attach several files, describe one, save a copy, open one and remove one', async () => {
    await conProgramma(async ({ server, page, documentsDir, log }) => {
      const sorgenti = join(documentsDir, 'sorgenti');
      await mkdir(sorgenti);
      await writeFile(join(sorgenti, 'offerta.pdf'), Buffer.alloc(1023, 1));
      await writeFile(join(sorgenti, 'foto.jpeg'), Buffer.alloc(1536, 2));
      await writeFile(join(sorgenti, 'verbale'), Buffer.alloc(1_572_864, 3));
      await writeFile(join(sorgenti, 'enorme.bin'), '');
      await truncate(join(sorgenti, 'enorme.bin'), 209_715_201);
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await apriProgetto(page, server, 'Scuola', 'allegati');
      await page.getByText(testo('alleg.vuoto')).waitFor();

      await page.locator('button[name=allega]').click();
      const scelta = page.locator('.modal.file-browser');
      await scelta.locator('.fb-dir', { hasText: /^sorgenti$/ }).dblclick();
      for (const nome of ['offerta.pdf', 'enorme.bin', 'foto.jpeg', 'verbale'])
        await scelta.locator('.fb-voce', { hasText: new RegExp(`^${nome}$`) }).click();
      await scelta.locator('.modal-piede .btn-primary').click();
      const rifiuto = page.locator('.toast-error', { hasText: '«enorme.bin» non allegato: ' }).first();
      await rifiuto.waitFor();
      assert.match(await rifiuto.textContent(), /il file supera i 200 MB/);
      await toast(page, testo('alleg.aggiunti.molti', 3), '.toast-success');

      const righe = page.locator('.allegati-tabella tbody tr');
      assert.deepEqual(await righe.locator('.allegati-tipo').allTextContents(), ['PDF', 'JPEG', 'FILE']);
      assert.deepEqual(await righe.locator('.allegati-dimensione').allTextContents(), ['1.023 B', '2 KB', '1,5 MB']);
      assert.equal(await page.locator('.allegati-conteggio').textContent(), '3');
      assert.equal(await page.locator('.allegati-spazio').textContent(), '1,5 MB');

      // The last one attached is selected: its name cleared and left becomes "allegato".
      const nome = page.locator('.allegati-dettaglio input[name=nome]');
      assert.equal(await nome.inputValue(), 'verbale');
      await nome.fill('');
      await page.locator('.allegati-dettaglio input[name=note]').focus();
      await page.waitForFunction(() => document.querySelector('.allegati-dettaglio input[name=nome]').value === 'allegato');
      assert.equal(await righe.nth(2).locator('.allegati-nome').textContent(), 'allegato');
      await page.locator('.allegati-dettaglio select[name=voce]').selectOption({ label: 'c) Perizie di variante approvate' });
      await righe.nth(2).locator('.allegati-voce', { hasText: 'lett. c)' }).waitFor();
      const salvati = async () => (await ipc(server, 'list_allegati', { projectId: p.id }))[2];
      for (let i = 0; i < 50 && (await salvati()).voce !== 'c'; i++) await new Promise((r) => setTimeout(r, 100));
      assert.deepEqual([(await salvati()).nome, (await salvati()).voce], ['allegato', 'c']);

      // A copy where the user chooses, under the attachment's own name.
      await righe.nth(0).locator('button[name=salvaCopia]').click();
      assert.equal(await scelta.locator('input[name=nomeFile]').inputValue(), 'offerta.pdf');
      await scelta.locator('.modal-piede .btn-primary').click();
      await toast(page, testo('alleg.copiaSalvata'));
      assert.deepEqual(await readFile(join(documentsDir, 'offerta.pdf')), Buffer.alloc(1023, 1));

      // Opening hands a private copy to the system (here: to the log).
      await righe.nth(1).locator('button[name=apri]').click();
      // The log is made, then written: read it once its line is whole.
      const riga = await attendiChe(
        async () => (existsSync(log) ? readFile(log, 'utf8') : ''),
        (t) => t.endsWith('\n'),
        'the attachment was not handed to the system',
      );
      const aperto = riga.trim();
      assert.match(aperto, /\/tarvomelin-allegati\/[0-9a-f-]{36}\/foto\.jpeg$/);
      assert.deepEqual(await readFile(aperto), Buffer.alloc(1536, 2));

      await righe.nth(0).locator('button[name=togli]').click();
      const dialogo = page.getByRole('dialog', { name: 'Togliere «offerta.pdf» dal progetto?' });
      await dialogo.getByRole('button', { name: testo('alleg.togli.ok') }).click();
      await page.waitForFunction(() => document.querySelectorAll('.allegati-tabella tbody tr').length === 2);
      assert.equal(await page.locator('.allegati-conteggio').textContent(), '2');
      assert.equal((await ipc(server, 'list_allegati', { projectId: p.id })).length, 2);
    });
  });

  for (const lingua of ['fr', 'it'])
    test(`a typed name with slashes is kept whole (${lingua}): the tab, a safety copy, the final account's annexes`, async () => {
      await conProgramma(async ({ server, page, documentsDir }) => {
        await ipc(server, 'imposta_lingua_ui', { lingua });
        const { p, computo } = await progettoConComputo(server, 'Scuola Nomi');
        await ipc(server, 'create_sal', { computoId: computo.id, data: '2026-06-30' });
        const sorgente = join(documentsDir, 'scansione.pdf');
        await writeFile(sorgente, '%PDF-1.7 contratto');
        await ipc(server, 'add_allegato', { projectId: p.id, srcPath: sorgente });
        await apriProgetto(page, server, 'Scuola Nomi', 'allegati');
        await page.waitForFunction((l) => document.documentElement.lang === l, lingua);

        const intero = 'Contratto Rep. n. 1234 del 28/07/2025';
        const riga = page.locator('.allegati-tabella tbody tr').first();
        await riga.click();
        await page.locator('.allegati-dettaglio input[name=nome]').fill(intero);
        await page.locator('.allegati-dettaglio select[name=voce]').selectOption('a');
        await page.locator('.allegati-dettaglio input[name=note]').focus();
        await attendiChe(async () => (await ipc(server, 'list_allegati', { projectId: p.id }))[0], (a) => a.nome === intero && a.voce === 'a', 'the name stored whole');

        // Leaving the tab and coming back: the name as typed, its badge no extension of it.
        await page.locator('.navbar [data-scheda=anagrafica]').click();
        await page.locator('.navbar [data-scheda=allegati]').click();
        await page.locator('.allegati-nome', { hasText: intero }).waitFor();
        assert.equal(await page.locator('.allegati-tabella tbody tr .allegati-tipo').first().textContent(), 'FILE');

        // The copy is proposed as a file name: its slashes become "_".
        await riga.locator('button[name=salvaCopia]').click();
        const scelta = page.locator('.modal.file-browser');
        assert.equal(await scelta.locator('input[name=nomeFile]').inputValue(), 'Contratto Rep. n. 1234 del 28_07_2025');
        await scelta.locator('.modal-piede button:not(.btn-primary)').first().click();

        // A safety copy and its restore keep it; the final account's annexes list it whole.
        const { file } = await ipc(server, 'copia_sicurezza_in', { cartella: documentsDir });
        await ipc(server, 'update_allegato', { id: (await ipc(server, 'list_allegati', { projectId: p.id }))[0].id, nome: 'altro', categoria: '', note: '', voce: 'a' });
        await ipc(server, 'ripristina_copia_sicurezza', { percorso: file });
        assert.equal((await ipc(server, 'list_allegati', { projectId: p.id }))[0].nome, intero);
        const pdf = join(documentsDir, 'allegati.pdf');
        await ipc(server, 'export_fascicolo_pdf', { computoId: computo.id, outPath: pdf });
        const testoPdf = execFileSync('pdftotext', ['-layout', pdf, '-']).toString().replace(/\s+/g, ' ');
        assert.ok(testoPdf.includes(intero), testoPdf);
      });
    });

  test('a file attached while the list is on its way is attached after it arrives, and stays chosen', async () => {
    await conProgramma(async ({ server, page, documentsDir }) => {
      await writeFile(join(documentsDir, 'offerta.pdf'), Buffer.alloc(64, 1));
      await ipc(server, 'create_project', { input: { name: 'Presto' } });
      const stato = await trattieniLaLista(page, 'list_allegati', 'add_allegato', 10_000);
      await apriProgetto(page, server, 'Presto', 'allegati');
      await page.locator('button[name=allega]').click();
      const scelta = page.locator('.modal.file-browser');
      await scelta.locator('.fb-voce', { hasText: /^offerta\.pdf$/ }).click();
      await scelta.locator('.modal-piede .btn-primary').click();
      await fattoDopoLaLista(stato, page.locator('.allegati-tabella tr.scelto', { hasText: 'offerta.pdf' }), 'the file');
      assert.equal(await page.locator('.allegati-dettaglio input[name=nome]').inputValue(), 'offerta.pdf');
    });
  });

  test('the crop and annotation dialogs, and the pictures of a rich text', async () => {
    await conProgramma(async ({ server, page, dataDir }) => {
      await caricaPagina(page, server);
      await bridge(page);
      const immagine = (tipo) =>
        page.evaluate((tipo) => {
          const c = document.createElement('canvas');
          c.width = 400;
          c.height = 200;
          const ctx = c.getContext('2d');
          ctx.fillStyle = '#3a7';
          ctx.fillRect(0, 0, 400, 200);
          return c.toDataURL(tipo);
        }, tipo);
      const misura = (dataUrl) =>
        page.evaluate(
          (src) =>
            new Promise((ok) => {
              const img = new Image();
              img.onload = () => ok([img.naturalWidth, img.naturalHeight]);
              img.src = src;
            }),
          dataUrl,
        );
      const png = await immagine('image/png');

      await page.evaluate((src) => window.__tarvomelinProva.montaRitaglio(src), png);
      await page.locator('button[name=applicaRitaglio]:enabled').click();
      const ritaglio = await page.evaluate(() => window.__tarvomelinProva.ultimoRitaglio());
      assert.match(ritaglio, /^data:image\/png;base64,/);
      assert.deepEqual(await misura(ritaglio), [376, 176]);

      await page.evaluate((src) => window.__tarvomelinProva.montaRitaglio(src), await immagine('image/jpeg'));
      await page.locator('button[name=applicaRitaglio]:enabled').click();
      assert.match(await page.evaluate(() => window.__tarvomelinProva.ultimoRitaglio()), /^data:image\/jpeg;base64,/);
      await page.evaluate((src) => window.__tarvomelinProva.montaRitaglio(src), png);
      await page.getByRole('dialog').getByRole('button', { name: testo('com.annulla') }).click();
      assert.equal(await page.evaluate(() => window.__tarvomelinProva.ultimoRitaglio()), null);

      await page.evaluate((src) => window.__tarvomelinProva.montaAnnotatore(src, []), png);
      // The tools are drawn at once, the picture (and with it the apply button) once it has
      // loaded: a shape asked for before that is not added.
      await page.locator('button[name=applicaAnnotazione]:enabled').waitFor();
      await page.getByRole('button', { name: testo('img.ann.freccia') }).click();
      await page.locator('button[name=applicaAnnotazione]').click();
      const annotata = await page.evaluate(() => window.__tarvomelinProva.ultimaAnnotazione());
      assert.deepEqual(annotata.forme, [
        { type: 'arrow', x1: 0.35, y1: 0.6, x2: 0.6, y2: 0.4, color: '#e23b2e', stroke: 0.009 },
      ]);
      assert.match(annotata.dataUrl, /^data:image\/png;base64,/);
      assert.deepEqual(await misura(annotata.dataUrl), [400, 200]);

      // A pasted picture becomes a reference in the three attributes, stored once.
      const bytes = Buffer.from(png.split(',')[1], 'base64');
      const ref = `tmel-img://${sha256(bytes)}.png`;
      const html = `<p>Foto</p><img src="${png}" data-orig="${png}" data-annot-base="${png}" data-annot="[]">`;
      const salvato = await page.evaluate((h) => window.__tarvomelinProva.storeInlineImages(h), html);
      assert.equal(salvato, `<p>Foto</p><img src="${ref}" data-orig="${ref}" data-annot-base="${ref}" data-annot="[]">`);
      assert.ok(existsSync(join(dataDir, 'images', `${sha256(bytes)}.png`)));
      assert.equal(await page.evaluate((h) => window.__tarvomelinProva.storeInlineImages(h), salvato), salvato);

      const esportato = await page.evaluate((h) => window.__tarvomelinProva.imagesForExport(h), salvato);
      assert.equal(esportato, `<p>Foto</p><img src="${png}">`);
      const mostrato = await page.evaluate(async (h) => {
        const div = document.createElement('div');
        div.innerHTML = h;
        await window.__tarvomelinProva.showStoredImages(div);
        const img = div.querySelector('img');
        return [img.getAttribute('src'), img.getAttribute('data-orig'), img.getAttribute('data-annot')];
      }, salvato.replace('src="tmel', 'src="tmel-img://manca.png" data-x="tmel'));
      assert.deepEqual(mostrato, ['tmel-img://manca.png', png, '[]']);

      // Crop and annotation results kept on a picture of the editor.
      const attributi = await page.evaluate(() => {
        const a = window.__tarvomelinProva.attributiImmagine;
        const img = document.createElement('img');
        img.setAttribute('src', 'O');
        const forma = { type: 'rect', x: 0.1, y: 0.1, w: 0.2, h: 0.2, color: '#fff', stroke: 0.005 };
        const passi = [];
        const stato = () => passi.push([...img.attributes].map((x) => `${x.name}=${x.value}`).join(' '));
        a.applicaAnnotazione(img, 'A', [forma]);
        stato();
        passi.push(JSON.stringify(a.sorgenteAnnotazione(img)));
        a.applicaRitaglio(img, 'C');
        stato();
        a.applicaRitaglio(img, 'C2');
        passi.push(a.sorgenteRitaglio(img));
        a.annullaRitaglio(img);
        stato();
        a.applicaAnnotazione(img, 'A', [forma]);
        a.applicaAnnotazione(img, 'X', []);
        stato();
        return passi;
      });
      assert.deepEqual(attributi, [
        'src=A data-annot-base=O data-annot=[{"type":"rect","x":0.1,"y":0.1,"w":0.2,"h":0.2,"color":"#fff","stroke":0.005}]',
        '{"dataUrl":"O","forme":[{"type":"rect","x":0.1,"y":0.1,"w":0.2,"h":0.2,"color":"#fff","stroke":0.005}]}',
        'src=C data-orig=A',
        'A',
        'src=A',
        'src=A',
      ]);
    });
  });
});
