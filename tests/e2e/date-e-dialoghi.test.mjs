// The interface in the user's language, in Chromium (locale en-US) against the real program: the
// page's file dialogs, the date fields (shown, typed, refused, picked, emptied) and the RUP tab
// without acts.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, conProva, progettoConComputo, testoIn } from './pagina.mjs';

const ITALIANO = ['Nome del file', 'Cartella superiore', 'Cartella', 'Apri', 'Scegli'];

/** Everything a user reads in `dialogo`: its text and its controls' names and tooltips. */
const letto = (dialogo) =>
  dialogo.evaluate((d) =>
    [
      d.innerText,
      ...[...d.querySelectorAll('[title], [aria-label], [placeholder]')].flatMap((e) =>
        ['title', 'aria-label', 'placeholder'].map((a) => e.getAttribute(a) ?? ''),
      ),
    ].join('\n'),
  );

function senzaItaliano(testo, quale) {
  for (const parola of ITALIANO)
    assert.ok(!new RegExp(`\\b${parola}\\b`).test(testo), `${quale} shows "${parola}":\n${testo}`);
}

describe('texts and dates in the interface language', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('in English the save and open dialogs speak English', async () => {
    await conProva(browser, { nome: 'dialoghi' }, async ({ server, page }) => {
      const { computo } = await progettoConComputo(server, 'Scuola');
      await ipc(server, 'create_riga', { computoId: computo.id, input: { descrizione: 'Scavo', qty: 1, prezzoUnitario: 10 } });
      await ipc(server, 'imposta_lingua_ui', { lingua: 'en' });
      await apriProgetto(page, server, 'Scuola', 'elaborati');
      const dialogo = page.locator('.modal.file-browser');

      await page.locator('.elab-griglia button[name$=-pdf]').first().click();
      await dialogo.waitFor();
      await dialogo.locator('.fb-voce').first().waitFor();
      const salva = await letto(dialogo);
      senzaItaliano(salva, 'the save dialog');
      for (const chiave of ['comp.file.nome', 'comp.file.superiore', 'comp.file.cartella'])
        assert.ok(salva.includes(testoIn('en', chiave)), `the save dialog lacks "${testoIn('en', chiave)}"`);
      await dialogo.getByRole('button', { name: testoIn('en', 'com.annulla') }).click();
      await dialogo.waitFor({ state: 'detached' });

      await page.locator('.testata .briciola-link').click();
      await page.locator('button[name=importaBackup]').click();
      await dialogo.waitFor();
      await dialogo.locator('.fb-voce').first().waitFor();
      const apri = await letto(dialogo);
      senzaItaliano(apri, 'the open dialog');
      assert.equal((await dialogo.locator('.modal-piede .btn-primary').textContent()).trim(), testoIn('en', 'comp.file.apri'));
      await page.keyboard.press('Escape');
      await dialogo.waitFor({ state: 'detached' });
    });
  });

  test('dates follow the interface language: shown, typed, refused, picked and emptied', async () => {
    await conProva(browser, { nome: 'date', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const { p, computo } = await progettoConComputo(server, 'Villa');
      const creato = await ipc(server, 'create_preventivo', { projectId: p.id });
      const { id, numero, oggetto, cliente, premessa, scontoPct, iva, validitaGiorni, condizioniPagamento, note } = creato;
      await ipc(server, 'update_preventivo', {
        id,
        input: { numero, data: '2026-12-04', oggetto, cliente, premessa, scontoPct, iva, validitaGiorni, condizioniPagamento, note },
      });
      await ipc(server, 'crono_testata', { computoId: computo.id, consegna: '2027-01-11', tempoUtileGg: 90, scala: 'mesi' });
      const data = async () => (await ipc(server, 'list_preventivi', { projectId: p.id }))[0].data;

      await apriProgetto(page, server, 'Villa', 'preventivo');
      const campo = page.locator('.prev-editor input[name=data]');
      await attendiChe(() => campo.inputValue(), (v) => v === '04/12/2026', 'the Italian date');
      await page.selectOption('select[name=linguaInterfaccia]', 'de');
      await attendiChe(() => campo.inputValue(), (v) => v === '04.12.2026', 'the German date');

      // Typed in the language's order, with its own separator or another one.
      await campo.fill('05.12.2026');
      await campo.press('Tab');
      await attendiChe(data, (d) => d === '2026-12-05', 'the typed day stored');
      await campo.fill('6/12/2026');
      await campo.press('Enter');
      await attendiChe(data, (d) => d === '2026-12-06', 'a day typed with slashes stored');
      assert.equal(await campo.inputValue(), '06.12.2026');

      // A day that does not exist: a toast naming it, the field back to the stored day.
      await campo.fill('31.02.2026');
      await campo.press('Tab');
      await page.locator('.toast', { hasText: testoIn('de', 'comp.data.nonValida', '31.02.2026') }).first().waitFor();
      assert.equal(await campo.inputValue(), '06.12.2026');
      assert.equal(await data(), '2026-12-06');

      // The calendar opens on the stored month, in the language's words, and picks a day.
      await page.locator('.prev-editor .data-apri').click();
      const calendario = page.locator('.data-calendario');
      await calendario.waitFor();
      assert.match(await calendario.locator('.data-cal-titolo').textContent(), /Dezember 2026/i);
      await page.keyboard.press('Escape');
      await calendario.waitFor({ state: 'detached' });
      await page.locator('.prev-editor .data-apri').click();
      await calendario.getByRole('button', { name: testoIn('de', 'comp.data.meseSucc') }).click();
      await calendario.locator('[data-giorno="2027-01-15"]').click();
      await calendario.waitFor({ state: 'detached' });
      await attendiChe(data, (d) => d === '2027-01-15', 'the picked day stored');
      assert.equal(await campo.inputValue(), '15.01.2027');

      // Emptied, the date is cleared.
      await campo.fill('');
      await campo.press('Tab');
      await attendiChe(data, (d) => d === null, 'the emptied date cleared');

      // The schedule's delivery in English.
      await page.selectOption('select[name=linguaInterfaccia]', 'en');
      await page.locator('.navbar [data-scheda=crono]').click();
      const consegna = page.getByLabel(testoIn('en', 'crono.consegna'));
      await attendiChe(() => consegna.inputValue(), (v) => v === '11/01/2027', 'the English delivery date');
    });
  });

  test('the RUP tab without acts speaks of RUP acts', async () => {
    await conProva(browser, { nome: 'rup' }, async ({ server, page }) => {
      await ipc(server, 'create_project', { input: { name: 'Ponte' } });
      await apriProgetto(page, server, 'Ponte', 'rup');
      await page.getByText(testoIn('it', 'rup.vuoto')).waitFor();
      assert.equal(await page.getByText(testoIn('it', 'dl.vuoto')).count(), 0);
    });
  });
});
