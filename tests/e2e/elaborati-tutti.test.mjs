// The documents tab as a whole, in Chromium against the real program: which cards each profile
// and the section switches list, with their pills and descriptions; generate-all in PDF and in
// Word into a folder (the files' names and numbers, the skipped documents, the busy state, a
// failed document's gap, the register afterwards); and the safe file names.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, readdir, readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite, startServer, tempDir } from './harness.mjs';
import { apriProgetto, bridge, cartellaDalDialogo, nuovaPagina, salvaDalDialogo, testo } from './pagina.mjs';

const PROGETTO = 'Scuola Verdi';
const RELAZIONE = 'Relazione 1/2';
const COMPUTI = ['Opere edili', 'Impianti', 'Esterni'];

// The twelve document cards in their order, with their pills for the Italian profile.
const DOCUMENTI = [
  ['elencoElaborati', 'elab.elencoElaborati.tit', 'art. 22 c. 4, Allegato I.7, D.Lgs. 36/2023'],
  ['computo', 'elab.computo.tit', 'Allegato I.7 al D.Lgs. 36/2023'],
  ['elenco', 'elab.elenco.tit', null],
  ['mdo', 'elab.mdo.tit', 'art. 41, c. 13, D.Lgs. 36/2023'],
  ['sicurezza', 'elab.sicurezza.tit', 'art. 41, c. 14, D.Lgs. 36/2023'],
  ['materiali', 'elab.materiali.tit', 'art. 7 c. 1, D.M. 37/2008'],
  ['qe', 'elab.qe.tit', 'art. 22 e Allegato I.7, D.Lgs. 36/2023'],
  ['fascicolo-opera', 'elab.fascicolo.tit', 'art. 91 c. 1 lett. b) e Allegato XVI, D.Lgs. 81/2008'],
  ['congruita', 'elab.congruita.tit', 'DM 6 agosto 2020'],
  ['psc', 'elab.psc.tit', 'All. XV p. 2.1.2, D.Lgs. 81/2008'],
  ['giustificativi', 'elab.giustificativi.tit', 'art. 110, D.Lgs. 36/2023'],
  ['manutenzione', 'elab.manutenzione.tit', 'art. 38, Allegato I.7, D.Lgs. 36/2023'],
];
const SOLO_IT = new Set(['elencoElaborati', 'mdo', 'sicurezza', 'materiali', 'psc', 'congruita', 'giustificativi']);

const titolo = (id) => testo(DOCUMENTI.find(([d]) => d === id)[1]);
const numerati = (nomi, formato) => nomi.map((n, i) => `${String(i + 1).padStart(2, '0')} - ${n}.${formato}`);

// The documents made once per project, after the list and the report, as generate-all names them.
const CARTE_DOPO_RELAZIONE = DOCUMENTI.slice(1).map(([id]) => titolo(id));
const LIBRETTI = COMPUTI.map((c) => testo('elab.file.libretto', c));

describe('the documents tab: cards, generate-all and safe names', { timeout: limite(600_000) }, () => {
  let browser;
  let server;
  let dataDir;
  let documentsDir;
  let progettoId;
  let computoVilla;
  before(async () => {
    browser = await launchBrowser();
    dataDir = await tempDir('data-tutti');
    documentsDir = await tempDir('docs-tutti');
    server = await startServer({ env: { TARVOMELIN_DATA_DIR: dataDir, TARVOMELIN_DOCUMENTS_DIR: documentsDir } });
    const p = await ipc(server, 'create_project', { input: { name: PROGETTO } });
    progettoId = p.id;
    const relazione = await ipc(server, 'create_relazione', { projectId: p.id, titolo: RELAZIONE });
    await ipc(server, 'update_relazione', {
      id: relazione.id,
      titolo: RELAZIONE,
      corpo: '<p>Le opere <b>previste</b> dal progetto.</p>',
    });
    const esistenti = await ipc(server, 'list_computi', { projectId: p.id });
    for (const [i, t] of COMPUTI.entries()) {
      const c = esistenti[i] ?? (await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: t } }));
      if (c.titolo !== t) await ipc(server, 'update_computo', { id: c.id, input: { titolo: t } });
      await ipc(server, 'create_riga', {
        computoId: c.id,
        input: { codice: `A.0${i + 1}`, descrizione: 'Scavo', um: 'm³', qty: 10 + i, prezzoUnitario: 12.5 },
      });
    }
    const numerato = await ipc(server, 'create_preventivo', { projectId: p.id });
    await ipc(server, 'update_preventivo', { id: numerato.id, input: { numero: '7', oggetto: 'Palestra' } });
    await ipc(server, 'create_preventivo', { projectId: p.id });
    await ipc(server, 'create_scheda_manutenzione', { projectId: p.id, elemento: 'Copertura' });
    const villa = await ipc(server, 'create_project', { input: { name: 'Villa', profilo: 'intl' } });
    const computiVilla = await ipc(server, 'list_computi', { projectId: villa.id });
    computoVilla = computiVilla.length
      ? computiVilla[0].titolo
      : (await ipc(server, 'create_computo', { projectId: villa.id, input: { titolo: 'Ristrutturazione' } })).titolo;
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
    await rm(dataDir, { recursive: true, force: true });
    await rm(documentsDir, { recursive: true, force: true });
  });

  async function scheda(nome, archivio = {}) {
    const { context, page, problems } = await nuovaPagina(browser, { viewport: { width: 1280, height: 900 }, archivio });
    await apriProgetto(page, server, nome, 'elaborati');
    await page.locator('.elab-griglia [data-carta=computoSingolo] [data-computo]').first().waitFor();
    return { context, page, problems };
  }

  const carteMostrate = (page) => page.locator('[data-carta]').evaluateAll((els) => els.map((e) => e.dataset.carta));
  const pill = async (page, id) => page.locator(`[data-carta="${id}"] .pill`).allTextContents();

  test('profile "it", every section on: every card in order with its pill and description', async () => {
    const { context, page, problems } = await scheda(PROGETTO);
    try {
      // Records exist for the reports, bills and quotes only: the weekly lists, certificates and
      // invoice cards, which need their records, are not listed.
      await page.locator('[data-carta=preventivi] [data-preventivo]').nth(1).waitFor();
      assert.deepEqual(await carteMostrate(page), [
        'relazioni',
        ...DOCUMENTI.map(([id]) => id),
        'computoSingolo',
        'ferri',
        'preventivi',
        'raffronto',
        'giornale',
        'attidl',
        'economia',
        'libretto',
        'sal',
        'contofinale',
        'crono',
        'fascicolo',
        'collaudo',
      ]);
      for (const [id, chiave, attesa] of DOCUMENTI) {
        const carta = page.locator(`[data-carta="${id}"]`);
        assert.equal(await carta.locator('h3').textContent(), testo(chiave), id);
        assert.equal(await carta.locator('p.nota').textContent(), testo(chiave.replace(/tit$/, 'desc')), id);
        assert.deepEqual(await pill(page, id), attesa ? [attesa] : [], id);
      }
      assert.deepEqual(await pill(page, 'relazioni'), ['Allegato I.7 al D.Lgs. 36/2023']);
      // The reports come by a command of their own: until they do, the card says there are none.
      await page.locator('[data-carta=relazioni] [data-relazione]').waitFor();
      assert.equal(await page.locator('[data-carta=relazioni] p.nota').textContent(), testo('elab.relazioni.desc'));
      assert.deepEqual(await pill(page, 'crono'), ['All. I.7 art. 22 lett. h)']);
      assert.deepEqual(await pill(page, 'ferri'), [testo('elab.pill.ferri')]);
      assert.equal(await page.locator('[data-carta=ferri] p.nota').textContent(), testo('elab.ferri.vuoto'));
      assert.equal(await page.locator('[data-carta=sal] p.nota').textContent(), testo('elab.sal.vuoto'));
      const singolo = page.locator('[data-carta=computoSingolo]');
      assert.equal(await singolo.locator('p.nota').textContent(), testo('elab.computoSingolo.desc'));
      assert.deepEqual(await singolo.locator('[data-computo]').first().locator('button').allTextContents(), [
        'PDF',
        'Word',
        'Excel',
        'XPWE',
      ]);
      assert.deepEqual(await page.locator('[data-carta=preventivi] button').allTextContents(), [
        'Preventivo n. 7 — Palestra → PDF',
        `${testo('elab.prev.senzaNumero')} → PDF`,
      ]);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('another profile: no legal pills, no public-works cards, no XPWE, no schedules generated', async () => {
    const { context, page, problems } = await scheda('Villa');
    try {
      assert.deepEqual(await carteMostrate(page), [
        'relazioni',
        ...DOCUMENTI.map(([id]) => id).filter((id) => !SOLO_IT.has(id)),
        'computoSingolo',
        'ferri',
        'preventivi',
        'raffronto',
        'economia',
      ]);
      for (const id of ['relazioni', 'computo', 'qe', 'fascicolo-opera', 'manutenzione'])
        assert.deepEqual(await pill(page, id), [], id);
      // The cards that list records keep their pills.
      assert.deepEqual(await pill(page, 'computoSingolo'), [testo('scheda.computo')]);
      assert.deepEqual(await pill(page, 'ferri'), [testo('elab.pill.ferri')]);
      assert.deepEqual(await pill(page, 'economia'), [testo('scheda.economia')]);
      const singolo = page.locator('[data-carta=computoSingolo]');
      assert.equal(await singolo.locator('p.nota').textContent(), 'Un computo alla volta, in PDF, Word o Excel.');
      assert.equal(await singolo.locator('button', { hasText: 'XPWE' }).count(), 0);

      // Generate-all starts with the cards (no list of documents, no report here), makes the
      // measurements book while the accounting section is on, and no schedule.
      await mkdir(join(documentsDir, 'villa-pdf'));
      const cartella = await cartellaDalDialogo(page, page.locator('button[name=tutti-pdf]'), 'villa-pdf');
      await page.locator('.toast', { hasText: '6 documenti generati.' }).waitFor({ timeout: 120_000 });
      const attesi = numerati(
        [...['computo', 'elenco', 'qe', 'fascicolo-opera', 'manutenzione'].map(titolo), testo('elab.file.libretto', computoVilla)],
        'pdf',
      );
      assert.deepEqual((await readdir(cartella)).sort(), [...attesi].sort());
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('generate-all in Word, then in PDF: numbered files, skipped documents, busy state, register', async () => {
    const { context, page, problems } = await scheda(PROGETTO);
    try {
      // Word: the quotes and the schedules have no DOCX version and take no number.
      await mkdir(join(documentsDir, 'tutti-word'));
      const word = await cartellaDalDialogo(page, page.locator('button[name=tutti-docx]'), 'tutti-word');
      await page.locator('.toast', { hasText: '16 documenti generati. 5 senza versione DOCX.' }).waitFor({ timeout: 120_000 });
      const attesiWord = numerati(
        [titolo('elencoElaborati'), 'Relazione 1_2', ...CARTE_DOPO_RELAZIONE, ...LIBRETTI],
        'docx',
      );
      assert.deepEqual((await readdir(word)).sort(), [...attesiWord].sort());
      assert.equal(attesiWord[1], '02 - Relazione 1_2.docx');
      for (const f of attesiWord) assert.equal((await readFile(join(word, f))).subarray(0, 2).toString(), 'PK', f);
      const testoRelazione = execFileSync('/usr/bin/python3', [
        '-c',
        'import sys, docx; print("\\n".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))',
        join(word, attesiWord[1]),
      ]).toString();
      assert.match(testoRelazione, /Le opere previste dal progetto\./);

      // PDF: while it runs every card button and both generate-all buttons are disabled and the
      // PDF one reads "Generazione…"; a watcher in the page records what the tab showed.
      await page.evaluate(() => {
        const visti = [];
        window.__statiOccupato = visti;
        new MutationObserver(() => {
          const pdf = document.querySelector('button[name=tutti-pdf]');
          const word = document.querySelector('button[name=tutti-docx]');
          if (pdf?.textContent !== 'Generazione…') return;
          const attivi = document.querySelectorAll('.elab-griglia button:not([disabled])').length;
          visti.push({ pdf: pdf.disabled, word: word.disabled, attivi });
        }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      });
      await mkdir(join(documentsDir, 'tutti-pdf'));
      const pdf = await cartellaDalDialogo(page, page.locator('button[name=tutti-pdf]'), 'tutti-pdf');
      const finePdf = page.locator('.toast', { hasText: '21 documenti generati.' }).first();
      await finePdf.waitFor({ timeout: 180_000 });
      // Read at once: the Word run's message may have gone meanwhile, and this one goes too.
      assert.doesNotMatch(await finePdf.textContent(), /senza versione/, 'only the Word run skipped');
      const attesiPdf = numerati(
        [
          titolo('elencoElaborati'),
          'Relazione 1_2',
          ...CARTE_DOPO_RELAZIONE,
          'Preventivo n. 7',
          'Preventivo',
          ...LIBRETTI,
          ...COMPUTI.map((c) => testo('elab.file.crono', c)),
        ],
        'pdf',
      );
      assert.deepEqual((await readdir(pdf)).sort(), [...attesiPdf].sort());
      for (const f of attesiPdf) assert.equal((await readFile(join(pdf, f))).subarray(0, 5).toString(), '%PDF-', f);
      assert.match(execFileSync('pdftotext', [join(pdf, attesiPdf[1]), '-']).toString(), /Le opere previste/);

      const stati = await page.evaluate(() => window.__statiOccupato);
      assert.ok(stati.length > 0, 'the busy state was never shown');
      assert.ok(stati.every((s) => s.pdf && s.word && s.attivi === 0), JSON.stringify(stati));
      const bottonePdf = page.locator('button[name=tutti-pdf]');
      assert.equal(await bottonePdf.textContent(), testo('elab.tutti.pdf'));
      assert.ok(await bottonePdf.isEnabled());
      assert.ok(await page.locator('[data-carta=computo] button[name=computo-pdf]').isEnabled());

      // The register lists the list of project documents of both runs, never the maintenance plan.
      await page.locator('[data-sotto=emessi]').click();
      await page.locator('.emessi-file', { hasText: '01 - Elenco degli elaborati.pdf' }).waitFor();
      await page.locator('.emessi-file', { hasText: '01 - Elenco degli elaborati.docx' }).waitFor();
      assert.equal(await page.locator('.emessi-file', { hasText: 'Piano di manutenzione' }).count(), 0);
      const registro = await ipc(server, 'list_documenti_emessi', { projectId: progettoId });
      assert.ok(!registro.some((r) => r.nomeFile.includes('Piano di manutenzione')), JSON.stringify(registro));
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('sections off: no quadro economico or plan card, none generated; a failed document keeps its number', async () => {
    const sezioni = JSON.stringify({ qe: false, manutenzione: false });
    const { context, page, problems } = await scheda(PROGETTO, { 'tarvomelin.sezioni': sezioni });
    try {
      const ids = await carteMostrate(page);
      assert.ok(ids.includes('fascicolo-opera') && ids.includes('computo'));
      assert.ok(!ids.includes('qe') && !ids.includes('manutenzione'), ids.join());
      // A cancelled folder dialog ends the action silently.
      await page.locator('button[name=tutti-docx]').click();
      await page.locator('.modal.file-browser .modal-piede .btn', { hasText: testo('com.annulla') }).click();
      await page.locator('.modal.file-browser').waitFor({ state: 'detached' });
      assert.equal(await page.locator('.toast').count(), 0);
      assert.ok(await page.locator('button[name=tutti-docx]').isEnabled());

      // A folder standing where the third file goes makes that document fail.
      const cartella = join(documentsDir, 'sezioni-spente');
      await mkdir(join(cartella, `03 - ${titolo('computo')}.docx`), { recursive: true });
      await cartellaDalDialogo(page, page.locator('button[name=tutti-docx]'), 'sezioni-spente');
      await page.locator('.toast', { hasText: '13 documenti generati. 5 senza versione DOCX.' }).waitFor({ timeout: 120_000 });
      await page.locator('.toast', { hasText: `Errore su «${titolo('computo')}»: ` }).waitFor();
      const attesi = numerati(
        [
          titolo('elencoElaborati'),
          'Relazione 1_2',
          ...DOCUMENTI.slice(1)
            .filter(([id]) => id !== 'qe' && id !== 'manutenzione')
            .map(([id]) => titolo(id)),
          ...LIBRETTI,
        ],
        'docx',
      );
      assert.deepEqual((await readdir(cartella)).sort(), [...attesi].sort());
      assert.ok(!attesi.some((f) => f.includes(titolo('qe')) || f.includes(titolo('manutenzione'))));
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('single exports propose "<title> - <project>" made safe', async () => {
    const { context, page, problems } = await scheda(PROGETTO);
    try {
      const bottone = page.locator('[data-carta=relazioni] button[name=relazione-pdf]');
      const file = await salvaDalDialogo(page, documentsDir, bottone, `Relazione 1_2 - ${PROGETTO}.pdf`, testo('elab.msg.pdf'));
      assert.equal((await readFile(file)).subarray(0, 5).toString(), '%PDF-');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('safe file names: separators, control characters, blanks, and 200 bytes of UTF-8 cut between characters', async () => {
    const { context, page } = await nuovaPagina(browser);
    try {
      await page.goto(server.url);
      await bridge(page);
      const casi = [
        ['Relazione 1/2', 'Relazione 1_2'],
        ['C:\\lavori\\SAL', 'C:_lavori_SAL'],
        ['  a\u0007b\tc\u007f  ', 'a_b_c_'],
        [' \n ', '_'],
        ['   ', 'documento'],
        ['', 'documento'],
        ['a'.repeat(250), 'a'.repeat(200)],
        ['è'.repeat(150), 'è'.repeat(100)],
        // 1 + 66 × 3 = 199 bytes: the 67th euro sign would cross 200 and is left out whole.
        [`a${'€'.repeat(70)}`, `a${'€'.repeat(66)}`],
        ['😀'.repeat(60), '😀'.repeat(50)],
        // The cut leaves a blank at the end, which goes too.
        [`${'x'.repeat(199)} y`, 'x'.repeat(199)],
        // Never a hidden file, nor "." or "..": what climbs folders or hides the file goes.
        ['..', 'documento'],
        ['.', 'documento'],
        ['../../x/evil', 'x_evil'],
        [' .\u00a0.config', 'config'],
        ['Lotto 2.1.', 'Lotto 2.1.'],
      ];
      const risultati = await page.evaluate(
        (c) => c.map(([nome]) => window.__tarvomelinProva.nomeFileSicuro(nome, 'documento')),
        casi,
      );
      assert.deepEqual(risultati, casi.map(([, atteso]) => atteso));
      for (const r of risultati) assert.ok(Buffer.byteLength(r, 'utf8') <= 200);
    } finally {
      await context.close();
    }
  });
});
