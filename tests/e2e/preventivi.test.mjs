// The quotes tab and the letterhead card of Preferences, in Chromium against the real program,
// walked as a new user would: quotes, head, items, totals, the place of signature, imports from
// a bill, the price-list search, the address book, deletion; then the letterhead with its logo.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import {
  apriProgetto,
  attendiChe,
  caricaPagina,
  conProva,
  euro,
  progettoConComputo,
  salvaDalDialogo,
  scriviNumero,
  testo,
  trattieniIlPrimo,
  trattieniLaPrimaRisposta,
} from './pagina.mjs';
import { readFile } from 'node:fs/promises';

// A 1×1 red PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC',
  'base64',
);

describe('quotes and the letterhead', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  const toast = (page, text) => page.locator('.toast', { hasText: text }).first().waitFor();
  const piano = (s) => (s ?? '').replace(/[\u00a0\u202f]/g, ' ').trim();
  /** Waits until `leggi()` satisfies `vale`, and returns what it read last; saves may be slow here. */
  const attendi = (leggi, vale, messaggio) => attendiChe(leggi, vale, messaggio, 10_000);
  /** The field that follows the label text `chiave` inside `dentro`. */
  const campo = (dentro, chiave, tag = 'input') =>
    dentro.locator('label', { has: dentro.page().getByText(testo(chiave), { exact: true }) }).locator(tag).first();

  test('the quotes tab: head, items, totals, place, imports, search, clients, deletion', async () => {
    await conProva(browser, { nome: 'preventivi', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const { p, computo } = await progettoConComputo(server, 'Villa', 'Opere edili');
      for (const [codice, descrizione, um, qty, prezzoUnitario] of [
        ['A.1', 'Scavo', 'm3', 2, 10],
        [null, 'Getto', null, 1, 100],
        ['S.1', 'Ponteggio', 'm2', 3, 5],
      ])
        await ipc(server, 'create_riga', { computoId: computo.id, input: { codice, descrizione, um, qty, prezzoUnitario } });
      const vuoto = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Vuoto' } });
      const lib = await ipc(server, 'create_libreria', { nome: 'Listino' });
      await ipc(server, 'create_voce', { prezzarioId: lib.id, input: { codice: 'B.7', descrizione: 'Intonaco civile', um: 'm2', prezzo: 20 } });
      await ipc(server, 'set_project_prezzari', { projectId: p.id, prezzarioIds: [lib.id] });
      const stored = async () => (await ipc(server, 'list_preventivi', { projectId: p.id }))[0];

      await apriProgetto(page, server, 'Villa', 'preventivo');
      await page.getByText(testo('prev.editor.vuoto')).waitFor();
      await page.getByText(testo('prev.vuoto')).waitFor();
      const rotaia = page.locator('.ctx-rotaia .ctx-icona');
      assert.deepEqual(await rotaia.allTextContents(), ['€', '⌕', '☺']);

      await page.getByRole('button', { name: testo('prev.nuovo') }).click();
      const voceLista = page.locator('.prev-elenco li.attiva .prev-nome');
      await voceLista.waitFor();
      assert.equal(await voceLista.textContent(), testo('prev.senzaNumero'));
      const editor = page.locator('.prev-editor');

      await campo(editor, 'prev.numero').fill('12');
      await campo(editor, 'prev.oggetto').pressSequentially('Villa Rossi');
      assert.equal(await voceLista.textContent(), `${testo('prev.lista.n', '12')} — Villa Rossi`);
      await attendi(stored, (s) => s.numero === '12' && s.oggetto === 'Villa Rossi', 'number and subject stored');

      // Two items worth 1,000.00 in all, discount 10, VAT 22 (the default).
      for (const [n, [qty, prezzo]] of [['2', '250'], ['1', '500']].entries()) {
        await page.getByRole('button', { name: testo('prev.btn.voce') }).click();
        // The row this click adds, not the last one already there: the item is created first.
        const riga = editor.locator('.prev-tabella tbody tr[data-voce]').nth(n);
        await riga.waitFor();
        await scriviNumero(riga.locator('input[name=qty]'), qty);
        await scriviNumero(riga.locator('input[name=prezzo]'), prezzo);
      }
      const tot = (k) => editor.locator(`[data-tot=${k}] .numero`);
      await attendi(async () => piano(await tot('imponibile').textContent()), (s) => s === piano(euro(1000)), 'gross');
      assert.equal(await editor.locator('[data-tot=sconto]').count(), 0);
      const sconto = campo(editor, 'prev.sconto');
      await scriviNumero(sconto, '10');
      await editor.locator('[data-tot=sconto]').waitFor();
      assert.equal(piano(await tot('sconto').textContent()), piano(`−${euro(100)}`));
      assert.equal(piano(await tot('iva').textContent()), piano(euro(198)));
      assert.equal(piano(await tot('totale').textContent()), piano(euro(1098)));
      assert.equal(piano(euro(1098)), '1.098,00 €');
      assert.equal(piano(await editor.locator('[data-tot=sconto] td').first().textContent()), testo('prev.tot.sconto', '10'));

      for (const [typed, atteso] of [['150', 100], ['-5', 0]]) {
        await scriviNumero(sconto, typed);
        await attendi(stored, (s) => s.scontoPct === atteso, `discount ${typed}`);
      }
      // Every decimal the discount keeps is shown.
      await scriviNumero(sconto, '1,2345');
      await attendi(stored, (s) => s.scontoPct === 1.2345, 'discount 1,2345');
      assert.equal(await sconto.inputValue(), '1,2345');
      // The validity is a whole number of days from 0 up: letters or a negative number are
      // refused in the field, and the stored 30 days (printed on the quote) stay.
      const validita = campo(editor, 'prev.validita');
      assert.equal(await validita.inputValue(), '30');
      for (const [typed, rifiuto] of [
        ['abc', testo('com.numeroNonValido', 'abc')],
        ['-5', testo('com.numeroFuoriIntervallo', '-5', '≥ 0')],
      ]) {
        await scriviNumero(validita, typed);
        await toast(page, rifiuto);
        assert.equal(await validita.inputValue(), '30', typed);
        assert.equal((await stored()).validitaGiorni, 30, typed);
      }
      await scriviNumero(validita, '45');
      await attendi(stored, (s) => s.validitaGiorni === 45, 'validity of 45 days');

      // The place of signature: "fuori" shows the switch and the notice; the empty choice hides
      // both and keeps the stored flag.
      const luogo = campo(editor, 'prev.sede.label', 'select');
      const spunta = page.locator('label', { hasText: testo('prev.inizioAnticipato') }).locator('input[type=checkbox]');
      const avviso = editor.getByText(testo('prev.clausole.avviso'));
      assert.equal(await spunta.count(), 0);
      await luogo.selectOption('fuori');
      await spunta.check();
      await avviso.waitFor();
      await attendi(stored, (s) => s.sedeConclusione === 'fuori' && s.inizioAnticipato === true, 'early start');
      await luogo.selectOption('');
      await spunta.waitFor({ state: 'detached' });
      await avviso.waitFor({ state: 'detached' });
      await attendi(stored, (s) => s.sedeConclusione === '' && s.inizioAnticipato === true, 'flag kept');

      // Imports from the bills. The click on the button leaves an item's field, whose save is held
      // on its way: the items read again after the import show that item as typed, and its next
      // change sends it so.
      const scelta = editor.locator('select[name=computo]');
      // The bills are read apart from the quote; the first is chosen when they come.
      await attendi(() => scelta.inputValue(), (v) => v === computo.id, 'the first bill chosen');
      await trattieniIlPrimo(page, 'update_preventivo_voce', 1500);
      const primaVoce = editor.locator('.prev-tabella tbody tr[data-voce]').first();
      const descrizione = primaVoce.locator('textarea[name=descrizione]');
      await descrizione.fill('Tramezzi in laterizio');
      await page.getByRole('button', { name: testo('prev.importa') }).click();
      await toast(page, testo('prev.importate.molti', 3));
      await attendi(() => editor.locator('.prev-tabella tbody tr[data-voce]').count(), (n) => n === 5, 'five items');
      await attendi(() => descrizione.inputValue(), (v) => v === 'Tramezzi in laterizio', 'the item shows the text stored before');
      await scriviNumero(primaVoce.locator('input[name=qty]'), '3');
      await attendi(
        async () => (await ipc(server, 'list_preventivo_voci', { preventivoId: (await stored()).id }))[0],
        (v) => v.descrizione === 'Tramezzi in laterizio' && v.qty === 3,
        'the item lost the text typed before the import',
      );
      assert.equal(await editor.locator('tr[data-voce]').nth(3).locator('textarea[name=descrizione]').inputValue(), 'Getto');
      await scelta.selectOption(vuoto.id);
      await page.getByRole('button', { name: testo('prev.importa') }).click();
      await toast(page, testo('prev.importate.molti', 0));

      // An item from the price-list search.
      await page.locator('.ctx-rotaia .ctx-icona', { hasText: '⌕' }).click();
      const cerca = page.locator('[data-testid=ricerca-voci] input[name=cercaVoci]');
      await cerca.fill('intonaco');
      await page.locator('[data-testid=ricerca-voci] .cerca-riga').first().waitFor();
      await cerca.press('Enter');
      await toast(page, testo('prev.voce.aggiunta'));
      const voci = await attendi(
        async () => ipc(server, 'list_preventivo_voci', { preventivoId: (await stored()).id }),
        (v) => v.length === 6,
        'item from the search',
      );
      assert.deepEqual([voci[5].codice, voci[5].descrizione, voci[5].um, voci[5].qty, voci[5].prezzo], ['B.7', 'Intonaco civile', 'm2', 1, 20]);

      // A client added in the side panel, then clicked.
      await page.locator('.ctx-rotaia .ctx-icona', { hasText: '☺' }).click();
      await page.getByText(testo('prev.clienti.vuota')).waitFor();
      const nuovo = page.getByPlaceholder(testo('prev.cli.ph'));
      await nuovo.fill('  Anna Verdi ');
      await nuovo.press('Enter');
      await toast(page, testo('prev.cli.aggiunto'));
      assert.equal(await nuovo.inputValue(), '');
      await page.locator('.prev-elenco .prev-nome', { hasText: 'Anna Verdi' }).click();
      assert.equal(await campo(editor, 'prev.cliente').inputValue(), 'Anna Verdi');
      await attendi(stored, (s) => s.cliente === 'Anna Verdi', 'client stored');

      // Deleting asks first.
      await page.locator('.ctx-rotaia .ctx-icona', { hasText: '€' }).click();
      await page.locator('.prev-elenco li.attiva').getByTitle(testo('com.elimina')).click();
      const dialogo = page.locator('.modal');
      await dialogo.getByText(testo('prev.elimina.tit')).waitFor();
      await dialogo.getByRole('button', { name: testo('prev.elimina.ok') }).click();
      await page.getByText(testo('prev.editor.vuoto')).waitFor();
      assert.deepEqual(await ipc(server, 'list_preventivi', { projectId: p.id }), []);
    });
  });

  test('the letterhead card: fields, logo and save, read back on the next visit', async () => {
    await conProva(browser, { nome: 'impresa', viewport: { width: 1280, height: 900 } }, async ({ server, page }) => {
      const apri = async () => {
        await caricaPagina(page, server);
        await page.click('[data-vista=preferenze]');
        const card = page.locator('[data-card=impresa]');
        await card.waitFor();
        return card;
      };
      let card = await apri();
      assert.equal(await card.locator('.card-titolo').textContent(), 'Carta intestata impresa (preventivi)');
      const valori = {
        'pref.impresa.ragione': 'Edil Rossi',
        'pref.impresa.indirizzo': 'Via Roma 1, Milano',
        'pref.impresa.piva': '01234567890',
        'pref.impresa.cf': 'RSSMRA',
        'pref.impresa.telefono': '02 1234',
        'pref.impresa.email': 'info@edilrossi.it',
        'pref.impresa.pec': 'edilrossi@pec.it',
      };
      for (const [chiave, valore] of Object.entries(valori)) await campo(card, chiave).fill(valore);
      const logo = campo(card, 'pref.impresa.logo');
      assert.equal(await logo.getAttribute('type'), 'file');
      assert.equal(await logo.getAttribute('accept'), 'image/*');
      await logo.setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: PNG });
      const anteprima = card.locator('img');
      await anteprima.waitFor();
      assert.equal(await anteprima.evaluate((i) => getComputedStyle(i).maxHeight), '60px');
      await card.getByRole('button', { name: testo('pref.impresa.salva') }).click();
      await toast(page, testo('pref.impresa.salvata'));
      const profilo = await ipc(server, 'get_impresa');
      assert.deepEqual(Object.keys(profilo), ['ragioneSociale', 'indirizzo', 'piva', 'cf', 'telefono', 'email', 'pec', 'logo']);
      assert.equal(profilo.ragioneSociale, 'Edil Rossi');
      assert.equal(profilo.pec, 'edilrossi@pec.it');
      assert.match(profilo.logo, /^[0-9a-f]{64}\.png$/);
      assert.match(await ipc(server, 'read_image', { name: profilo.logo }), /^data:image\/png;base64,/);

      card = await apri();
      await attendi(() => campo(card, 'pref.impresa.ragione').inputValue(), (v) => v === 'Edil Rossi', 'saved name shown');
      assert.equal(await campo(card, 'pref.impresa.pec').inputValue(), 'edilrossi@pec.it');
      await card.locator('img').waitFor();
      assert.match(await card.locator('img').getAttribute('src'), /^data:image\/png;base64,/);
    });
  });

  test('what is made or typed while its reading is on its way is kept: an item, a quote, the letterhead', async () => {
    await conProva(browser, { nome: 'preventivi-letture', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Villa' } });
      const prev = await ipc(server, 'create_preventivo', { projectId: p.id });
      await ipc(server, 'update_preventivo', { id: prev.id, input: { numero: '7', oggetto: 'Tetto' } });
      await ipc(server, 'create_preventivo_voce', { preventivoId: prev.id, input: { descrizione: 'Scavo', qty: 2, prezzo: 100 } });
      await ipc(server, 'set_impresa', { profilo: { ragioneSociale: 'Vecchia Srl', pec: 'vecchia@pec.it' } });

      await trattieniLaPrimaRisposta(page, 'list_preventivo_voci', 1500);
      await apriProgetto(page, server, 'Villa', 'preventivo');
      await page.getByRole('button', { name: testo('prev.btn.voce') }).click();
      const descrizioni = page.locator('.prev-tabella tbody tr[data-voce] textarea[name=descrizione]');
      await attendiChe(
        () => descrizioni.evaluateAll((d) => d.map((x) => x.value).join('|')),
        (v) => v === 'Scavo|',
        'the item added left the table',
      );
      // Each hold goes, once the replies it is handing over have gone: a reply still in its hands
      // when the page moves on or closes is lost with an error.
      await page.unrouteAll({ behavior: 'wait' });

      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.locator('.prj-nome', { hasText: 'Villa' }).click();
      await trattieniLaPrimaRisposta(page, 'list_preventivi', 1500);
      await page.locator('.navbar [data-scheda=preventivo]').click();
      await page.getByRole('button', { name: testo('prev.nuovo') }).click();
      const preventivi = page.locator('.prev-elenco li[data-preventivo]');
      await preventivi.filter({ hasText: 'Tetto' }).waitFor();
      await attendiChe(() => preventivi.count(), (n) => n === 2, 'the quote made left the list');
      await page.unrouteAll({ behavior: 'wait' });

      await trattieniLaPrimaRisposta(page, 'get_impresa', 1500);
      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.click('[data-vista=preferenze]');
      const card = page.locator('[data-card=impresa]');
      await campo(card, 'pref.impresa.ragione').fill('Edil Rossi');
      await attendiChe(() => campo(card, 'pref.impresa.pec').inputValue(), (v) => v === 'vecchia@pec.it', 'the stored letterhead shown');
      assert.equal(await campo(card, 'pref.impresa.ragione').inputValue(), 'Edil Rossi');
      await page.unrouteAll({ behavior: 'wait' });
    });
  });

  test('the documents tab: one button per quote, its file name and the printed quote', async () => {
    await conProva(browser, { nome: 'preventivi-carta' }, async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Casa Bianchi' } });
      await apriProgetto(page, server, 'Casa Bianchi', 'elaborati');
      const carta = page.locator('[data-carta=preventivi]');
      await carta.getByText(testo('elab.preventivi.vuoto')).waitFor();
      assert.equal(await carta.locator('.card-titolo').textContent(), testo('elab.preventivi.tit'));
      assert.equal(await carta.locator('.pill').textContent(), testo('scheda.preventivo'));

      const numerato = await ipc(server, 'create_preventivo', { projectId: p.id });
      await ipc(server, 'update_preventivo', { id: numerato.id, input: { numero: '12', oggetto: 'Villa Rossi' } });
      await ipc(server, 'create_preventivo_voce', { preventivoId: numerato.id, input: { descrizione: 'Scavo', qty: 2, prezzo: 100 } });
      await ipc(server, 'create_preventivo', { projectId: p.id });
      await page.reload();
      await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
      await page.locator('.prj-nome', { hasText: 'Casa Bianchi' }).click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      await carta.getByText(testo('elab.preventivi.desc')).waitFor();
      assert.deepEqual(await carta.locator('button').allTextContents(), [
        `${testo('elab.prev.numero', '12')} — Villa Rossi → PDF`,
        `${testo('elab.prev.senzaNumero')} → PDF`,
      ]);
      const file = await salvaDalDialogo(
        page,
        documentsDir,
        carta.locator('button[name=preventivo-pdf]').first(),
        'Preventivo n. 12 - Casa Bianchi.pdf',
        testo('elab.msg.pdf'),
      );
      assert.equal((await readFile(file)).subarray(0, 5).toString(), '%PDF-');
      const dialogo = page.locator('.modal.file-browser');
      await carta.locator('button[name=preventivo-pdf]').nth(1).click();
      await dialogo.waitFor();
      assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), 'Preventivo - Casa Bianchi.pdf');
    });
  });
});
