// The acts of the works director and of the RUP in Chromium against the real program: the two
// lists and their sides, the kind select and the body it swaps, the input a field saves, the
// legal terms and prescribed contents the editor checks, and the deletion after confirmation.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import {
  apriProgetto,
  attendiChe,
  conProva,
  dictionary,
  fattoDopoLaLista,
  scriviData,
  scriviNumero as scrivi,
  testo,
  trattieniIlPrimo,
  trattieniLaLista,
} from './pagina.mjs';

const spazi = (s) => (s ?? '').replace(/[\s\u00a0\u202f]+/g, ' ').trim();
const it = dictionary('it');

describe('works-direction and RUP acts', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  const editor = (page) => page.locator('.dl-atto-editor');
  const campo = (page, chiave) => editor(page).getByLabel(testo(chiave), { exact: true });
  const avviso = (page, grado, titolo) => editor(page).locator(`.avviso-${grado}`, { hasText: titolo });
  const atti = (server, projectId) => ipc(server, 'list_dl_atti', { projectId });

  test('the two sides, the kind select and what the fields save', async () => {
    await conProva(browser, { nome: 'atti', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Ponte' } });
      const rupEsistente = await ipc(server, 'create_dl_atto', { projectId: p.id, tipo: 'rup_anac' });
      await apriProgetto(page, server, 'Ponte', 'dl');
      const pannello = page.locator('.dl-atti[data-lato=dl] .ctx');
      await pannello.getByText(testo('dl.nessuno')).waitFor();
      await page.getByText(testo('dl.vuoto')).waitFor();

      await pannello.getByRole('button', { name: testo('dl.nuovo') }).click();
      const voce = pannello.locator('.dl-cert-voce.attiva');
      await voce.waitFor();
      assert.equal(spazi(await voce.locator('.dl-cert-nome').textContent()), testo('dl.tipo.ordine_servizio'));
      const select = campo(page, 'dl.atto.tipo');
      const opzioni = await select.locator('option').allTextContents();
      assert.equal(opzioni.length, 19);
      assert.ok(!opzioni.includes(testo('dl.tipo.rup_anac')));
      assert.equal(await select.inputValue(), 'ordine_servizio');

      // Subject trimmed, date saved, the list entry shows the subject.
      await scrivi(campo(page, 'dl.atto.oggetto'), '  Allestimento  ');
      await scriviData(campo(page, 'dl.atto.data'), '2026-03-02');
      await voce.getByText('Allestimento').waitFor();
      await scrivi(campo(page, 'dl.atto.corpo'), 'Testo');
      let [a] = await attendiChe(
        () => atti(server, p.id).then((l) => l.filter((x) => x.tipo === 'ordine_servizio')),
        ([x]) => x?.corpo === 'Testo',
        'the act body was not saved',
      );
      assert.equal(a.oggetto, 'Allestimento');
      assert.equal(a.data, '2026-03-02');
      assert.equal(a.corpo, 'Testo');
      assert.equal(a.sinDenuncia, null);

      // A suspension: the body label follows the kind, an edited body stays.
      await select.selectOption('sospensione');
      await campo(page, 'dl.sosp.ragioni').waitFor();
      assert.equal(await campo(page, 'dl.sosp.ragioni').inputValue(), 'Testo');
      await avviso(page, 'warn', testo('dl.sosp.mancante.tit', 2)).waitFor();
      await scrivi(campo(page, 'dl.sosp.stato'), 'Fermo');
      await scrivi(campo(page, 'dl.sosp.consistenza'), 'Due operai');
      await avviso(page, 'sage', testo('dl.sosp.completo.tit')).waitFor();

      // A change of kind waits behind a save still on its way, which carries the kind it was made
      // with: the kind chosen last is the one stored, with the text typed before it.
      await trattieniIlPrimo(page, 'update_dl_atto', 1500);
      await scrivi(campo(page, 'dl.sosp.stato'), 'Fermo del cantiere');
      // The user's click on the chooser takes the keyboard from the field, whose save goes out too.
      await select.focus();
      await select.selectOption('proroga');
      await campo(page, 'dl.pro.motivo').waitFor();
      await attendiChe(
        () => atti(server, p.id).then((l) => l.find((x) => x.id === a.id)),
        (x) => x?.tipo === 'proroga' && x.sospStato === 'Fermo del cantiere',
        'the kind chosen last was not kept',
      );

      // The RUP tab lists only its acts; a new one starts from its template.
      await page.locator('.navbar [data-scheda=rup]').click();
      const rup = page.locator('.dl-atti[data-lato=rup] .ctx');
      await rup.locator('.dl-cert-voce').first().waitFor();
      assert.deepEqual((await rup.locator('.dl-cert-nome').allTextContents()).map(spazi), [testo('dl.tipo.rup_anac')]);
      await rup.getByRole('button', { name: testo('rup.nuovo') }).click();
      await rup.locator('.dl-cert-voce').nth(1).waitFor();
      assert.equal(await campo(page, 'dl.atto.corpo').inputValue(), it['dl.rup.invito_firma']);
      const selectRup = campo(page, 'dl.atto.tipo');
      assert.equal(await selectRup.locator('option').count(), 6);
      await selectRup.selectOption('rup_riservata');
      await page.waitForFunction(
        (atteso) => document.querySelector('.dl-atto-editor textarea[name=corpo]')?.value === atteso,
        it['dl.rup.riservata'],
      );

      // Deleting asks first, naming the kind's title when the subject is empty.
      const dialogo = page.locator('.modal[role=dialog]');
      const prima = rup.locator('.dl-cert-voce').first();
      await prima.getByRole('button', { name: testo('dl.elimina.ok') }).click();
      await dialogo.getByText(testo('dl.elimina.tit', testo('dl.tipo.rup_anac'))).waitFor();
      await dialogo.getByRole('button', { name: testo('dl.elimina.ok') }).click();
      await rup.locator('.dl-cert-voce').nth(1).waitFor({ state: 'detached' });
      const resto = await atti(server, p.id);
      assert.ok(!resto.some((x) => x.id === rupEsistente.id));
    });
  });

  test('an act made while the acts are on their way is made after they arrive, and stays chosen', async () => {
    await conProva(browser, { nome: 'atti-presto' }, async ({ server, page }) => {
      await ipc(server, 'create_project', { input: { name: 'Viadotto' } });
      // The acts' answer held on its way: read before the new act existed, it must not take that
      // act off the list.
      const stato = await trattieniLaLista(page, 'list_dl_atti', 'create_dl_atto');
      await apriProgetto(page, server, 'Viadotto', 'dl');
      const pannello = page.locator('.dl-atti[data-lato=dl] .ctx');
      await pannello.getByRole('button', { name: testo('dl.nuovo') }).click();
      const nuovo = pannello.locator('.dl-cert-voce.attiva', { hasText: testo('dl.tipo.ordine_servizio') });
      await fattoDopoLaLista(stato, nuovo, 'the new act');
      await editor(page).waitFor();
    });
  });

  test('the legal terms and prescribed contents of the timed kinds', async () => {
    await conProva(browser, { nome: 'atti-termini', viewport: { width: 1400, height: 1000 } }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Strada' } });
      await apriProgetto(page, server, 'Strada', 'dl');
      const pannello = page.locator('.dl-atti[data-lato=dl] .ctx');
      await pannello.getByRole('button', { name: testo('dl.nuovo') }).click();
      const select = campo(page, 'dl.atto.tipo');
      await select.waitFor();
      await scriviData(campo(page, 'dl.atto.data'), '2026-01-01');

      await select.selectOption('proroga');
      await campo(page, 'dl.pro.motivo').waitFor();
      assert.equal(await editor(page).locator('.avviso').count(), 0);
      await scriviData(campo(page, 'dl.pro.determina'), '2026-01-31');
      await avviso(page, 'sage', testo('dl.pro.termine.ok.molti', 30)).waitFor();
      await scriviData(campo(page, 'dl.pro.determina'), '2026-02-01');
      await avviso(page, 'warn', testo('dl.pro.termine.tardi.molti', 31)).waitFor();
      // A count of days is whole: a fraction is refused, the field keeps what it held.
      await scrivi(campo(page, 'dl.pro.chiesti'), '10,4');
      await page.locator('.toast-error', { hasText: testo('com.numeroIntero', '10,4') }).first().waitFor();
      await scrivi(campo(page, 'dl.pro.chiesti'), '10');
      assert.equal(await editor(page).getByText(testo('dl.pro.effetto.molti', 7)).count(), 0);
      await scrivi(campo(page, 'dl.pro.concessi'), '7');
      await editor(page).getByText(testo('dl.pro.effetto.molti', 7)).waitFor();

      await select.selectOption('relazione_risoluzione');
      await scriviData(campo(page, 'dl.ris.termine'), '2026-01-16');
      await avviso(page, 'sage', testo('dl.ris.termine.ok.molti', 15)).waitFor();
      await scriviData(campo(page, 'dl.ris.termine'), '2026-01-15');
      await avviso(page, 'danger', testo('dl.ris.termine.corto.molti', 14)).waitFor();

      await select.selectOption('sinistro');
      await scriviData(campo(page, 'dl.sin.denuncia'), '2026-01-06');
      await avviso(page, 'sage', testo('dl.sin.denuncia.inTempo.molti', 5)).waitFor();
      await scriviData(campo(page, 'dl.sin.denuncia'), '2026-01-07');
      await avviso(page, 'danger', testo('dl.sin.denuncia.tardi.molti', 6)).waitFor();
      await avviso(page, 'danger', testo('dl.sin.mancante.tit', 5)).waitFor();
      await scrivi(campo(page, 'dl.sin.a'), 'Crollo');
      await avviso(page, 'warn', testo('dl.sin.mancante.tit', 4)).waitFor();
      for (const k of ['dl.sin.b', 'dl.sin.c', 'dl.sin.d', 'dl.sin.e']) await scrivi(campo(page, k), 'x');
      await avviso(page, 'sage', testo('dl.sin.completo.tit')).waitFor();

      await select.selectOption('riserva');
      await avviso(page, 'danger', testo('dl.ria.nonQuantificata')).waitFor();
      await avviso(page, 'warn', testo('dl.ria.nonSono.tit')).waitFor();
      await scrivi(campo(page, 'dl.ria.danni'), '1250,5');
      const quantificata = editor(page).locator('.avviso-sage');
      await quantificata.waitFor();
      const eur = await page.evaluate(() =>
        new Intl.NumberFormat('it-IT', { style: 'currency', currency: 'EUR', minimumFractionDigits: 2, useGrouping: true }).format(1250.5));
      assert.equal(spazi(await quantificata.locator('.avviso-titolo').textContent()), spazi(testo('dl.ria.quantificata', eur)));

      // Every content stayed with the act across the changes of kind; the day counts are whole.
      // The warning follows the screen's copy at once; the saves reach the program in order, the
      // amount last.
      const [a] = await attendiChe(() => atti(server, p.id), ([x]) => x?.riaDanni === 1250.5, 'the amount never stored');
      assert.equal(a.tipo, 'riserva');
      assert.equal(a.proDetermina, '2026-02-01');
      assert.equal(a.proGiorniChiesti, 10);
      assert.equal(a.sinStato, 'Crollo');
      assert.equal(a.riaDanni, 1250.5);
    });
  });
});
