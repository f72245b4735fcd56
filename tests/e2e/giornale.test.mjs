// The works diary in Chromium against the real program: the days in the side panel, today's day
// in the user's own time zone, the editor saving each field as it is left, deleting after
// confirmation, and the diary's card in the documents tab.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import {
  apriProgetto,
  attendiChe,
  conProva,
  dataItaliana,
  fattoDopoLaLista,
  salvaDalDialogo,
  scriviData,
  testo,
  trattieniLaLista,
} from './pagina.mjs';

const spazi = (s) => (s ?? '').replace(/[\s\u00a0\u202f]+/g, ' ').trim();

/** A calendar day as the Italian interface writes it: "01 mar 2024". */
const dataUi = (iso) =>
  new Intl.DateTimeFormat('it-IT', { day: '2-digit', month: 'short', year: 'numeric', timeZone: 'UTC' }).format(
    new Date(`${iso}T00:00:00Z`),
  );

const vuoto = (data) => ({
  data,
  lavorazioni: '', operai: '', operaiN: 0, attrezzatura: '', provviste: '', meteo: '', idrometriche: '',
  ordini: '', relazioni: '', verbali: '', contestazioni: '', varianti: '', note: '',
});

describe('works diary', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('the days, today in the local time zone, editing field by field and deleting', async () => {
    // A zone whose calendar date differs from UTC's right now, so a UTC "today" would show.
    // Pago Pago (UTC−11) is a day behind until 11:00 UTC, Kiritimati (UTC+14) a day ahead from 10:00.
    const fuso = new Date().getUTCHours() < 11 ? 'Pacific/Pago_Pago' : 'Pacific/Kiritimati';
    const oggi = new Intl.DateTimeFormat('en-CA', { timeZone: fuso }).format(new Date());
    assert.notEqual(oggi, new Date().toISOString().slice(0, 10));
    const opzioni = { nome: 'giornale', viewport: { width: 1400, height: 900 }, timezoneId: fuso };
    await conProva(browser, opzioni, async ({ server, page, dataDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      const diario = () => ipc(server, 'list_giornale', { projectId: p.id });
      await ipc(server, 'create_giornale_giorno', { projectId: p.id, data: '2024-03-02' });
      const primo = await ipc(server, 'create_giornale_giorno', { projectId: p.id, data: '2024-03-01' });
      const senzaData = await ipc(server, 'create_giornale_giorno', { projectId: p.id, data: '2024-01-01' });
      // A day without a date, as an older file may hold it: no command stores one any more.
      execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), `UPDATE giornale_giorni SET data='' WHERE id='${senzaData.id}'`]);
      await ipc(server, 'update_giornale_giorno', { id: primo.id, input: { ...vuoto('2024-03-01'), meteo: 'sole' } });

      await apriProgetto(page, server, 'Scuola', 'dl');
      await page.locator('.dl-sotto [data-sotto=giornale]').click();
      const pannello = page.locator('.dl-gio .ctx');
      const nomi = pannello.locator('.dl-cert-nome');
      await nomi.first().waitFor();
      assert.deepEqual((await nomi.allTextContents()).map(spazi), ['—', dataUi('2024-03-01'), dataUi('2024-03-02')]);
      // The latest day is chosen.
      assert.equal(await nomi.nth(2).getAttribute('aria-current'), 'true');
      await pannello.getByText(testo('gio.stampa')).waitFor();

      // Today's day is made once; a second press only chooses it again.
      const nuovo = pannello.getByRole('button', { name: testo('gio.nuovo') });
      await nuovo.click();
      await pannello.locator('.dl-cert-nome[aria-current=true]', { hasText: dataUi(oggi) }).waitFor();
      await nomi.nth(0).click();
      await nuovo.click();
      await pannello.locator('.dl-cert-nome[aria-current=true]', { hasText: dataUi(oggi) }).waitFor();
      assert.equal(await nomi.count(), 4);
      const giorni = await ipc(server, 'list_giornale', { projectId: p.id });
      assert.deepEqual(giorni.map((g) => g.data), ['', '2024-03-01', '2024-03-02', oggi]);
      const id = giorni[3].id;

      // The editor: date, counter, note, workers and the eleven matters with their help.
      const editor = page.locator(`.dl-cert-editor[data-giorno="${id}"]`);
      assert.equal(await editor.getByLabel(testo('gio.data')).inputValue(), dataItaliana(oggi));
      const contatore = editor.locator('.dl-gio-compilate');
      assert.equal(spazi(await contatore.textContent()), testo('gio.compilate.molti', 0, 11));
      assert.equal(
        spazi(await editor.locator('p.nota').first().textContent()),
        spazi(testo('gio.nota.1') + testo('gio.nota.strong') + testo('gio.nota.2')),
      );
      const voci = ['lavorazioni', 'attrezzatura', 'provviste', 'meteo', 'idrometriche', 'ordini', 'relazioni',
        'verbali', 'contestazioni', 'varianti', 'note'];
      assert.deepEqual(
        (await editor.locator('label.campo > span:first-child').allTextContents()).slice(1),
        voci.map((v) => testo(`gio.campo.${v}`)),
      );
      for (const v of voci) await editor.getByText(testo(`gio.campo.${v}.aiuto`), { exact: true }).waitFor();
      await editor.getByText(testo('gio.operai.aiuto'), { exact: true }).waitFor();
      assert.equal(await editor.locator('input[name=operai]').getAttribute('placeholder'), testo('gio.operai.ph'));

      // Texts are saved when left, as typed; the counter follows; the workers are not counted.
      const meteo = editor.getByLabel(testo('gio.campo.meteo'), { exact: true });
      await meteo.fill('  pioggia\nforte ');
      await meteo.press('Tab');
      await editor.locator('input[name=operai]').fill('2 muratori');
      await editor.locator('input[name=operai]').press('Tab');
      // The count of workers is whole: a fraction is refused, a whole number taken.
      const totale = editor.locator('input[name=operaiN]');
      await totale.fill('2,6');
      await totale.press('Tab');
      await page.locator('.toast-error', { hasText: testo('com.numeroIntero', '2,6') }).first().waitFor();
      assert.equal(await totale.inputValue(), '0');
      await totale.fill('3');
      await totale.press('Tab');
      await attendiChe(
        diario,
        (g) => g[3].meteo === '  pioggia\nforte ' && g[3].operai === '2 muratori' && g[3].operaiN === 3,
        'texts and workers stored',
      );
      assert.equal(spazi(await contatore.textContent()), testo('gio.compilate.uno', 1, 11));
      await totale.fill('-4');
      await totale.press('Tab');
      await attendiChe(diario, (g) => g[3].operaiN === 0, 'a negative count stored as 0');

      // Emptying the date is refused, in the page's words: a day of the diary has its day.
      await scriviData(editor.getByLabel(testo('gio.data')), '');
      await page.locator('.toast-error', { hasText: testo('sal.err.dataNonValida', '') }).first().waitFor();
      assert.equal((await diario()).filter((x) => x.data === '').length, 1);

      // Deleting asks first; cancelling keeps the day, confirming removes it.
      const voce = pannello.locator('.dl-cert-voce', { hasText: dataUi('2024-03-01') });
      const dialogo = page.locator('.modal[role=dialog]');
      await voce.getByRole('button', { name: testo('gio.elimina.hint') }).click();
      await dialogo.getByText(testo('gio.elimina.tit', dataUi('2024-03-01'))).waitFor();
      await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
      assert.equal(await voce.count(), 1);
      await voce.getByRole('button', { name: testo('gio.elimina.hint') }).click();
      await dialogo.getByRole('button', { name: testo('gio.elimina.ok') }).click();
      await voce.waitFor({ state: 'detached' });
      await attendiChe(diario, (g) => g.length === 3 && !g.some((x) => x.id === primo.id), 'the day deleted');
    });
  });

  test('today asked for while the days are on their way is made after they arrive, and stays chosen', async () => {
    await conProva(browser, { nome: 'giornale-presto' }, async ({ server, page }) => {
      await ipc(server, 'create_project', { input: { name: 'Presto' } });
      const stato = await trattieniLaLista(page, 'list_giornale', 'create_giornale_giorno');
      await apriProgetto(page, server, 'Presto', 'dl');
      await page.locator('.dl-sotto [data-sotto=giornale]').click();
      await page.locator('button[name=gio-nuovo]').click();
      await fattoDopoLaLista(stato, page.locator('.dl-gio .ctx .dl-cert-voce.attiva'), "today's day");
    });
  });

  test('the diary card: PDF and Word under the default name', async () => {
    await conProva(browser, { nome: 'giornale-carta' }, async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      const g = await ipc(server, 'create_giornale_giorno', { projectId: p.id, data: '2024-03-01' });
      await ipc(server, 'update_giornale_giorno', { id: g.id, input: { ...vuoto('2024-03-01'), meteo: 'sereno' } });
      await apriProgetto(page, server, 'Scuola', 'elaborati');
      const carta = page.locator('[data-carta=giornale]');
      await carta.getByText(testo('elab.giornale.tit'), { exact: true }).waitFor();
      assert.equal(await carta.locator('.pill').textContent(), 'All. II.14 art. 12 c.1 a)');
      await carta.getByText(testo('elab.giornale.desc')).waitFor();

      const pdf = await salvaDalDialogo(
        page,
        documentsDir,
        carta.getByRole('button', { name: 'PDF' }),
        'Giornale dei lavori - Scuola.pdf',
        testo('elab.msg.pdf'),
      );
      assert.match(execFileSync('pdfinfo', [pdf]).toString(), /Title:\s+Giornale dei lavori/);
      assert.match(execFileSync('pdftotext', [pdf, '-']).toString(), /Giornata del 2024-03-01/);
      const docx = await salvaDalDialogo(
        page,
        documentsDir,
        carta.getByRole('button', { name: 'Word' }),
        'Giornale dei lavori - Scuola.docx',
        testo('elab.msg.giornale'),
      );
      assert.match(execFileSync('unzip', ['-p', docx, 'word/document.xml']).toString(), /sereno/);
      assert.deepEqual(await ipc(server, 'list_documenti_emessi', { projectId: p.id }), []);
    });
  });
});
