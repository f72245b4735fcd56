// The works-direction tab and its certificates panel in Chromium against the real program: the
// sub-tabs, creating each kind, the fields of its group, the resulting term, the delay penalty
// and the tenth of a withdrawal, and the deletion after confirmation.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import {
  apriProgetto,
  attendiChe,
  caricaPagina,
  conProva,
  salvaDalDialogo,
  scriviData,
  scriviNumero as scrivi,
  testo,
  trattieniLaPrimaRisposta,
} from './pagina.mjs';

const spazi = (s) => (s ?? '').replace(/[\s\u00a0\u202f]+/g, ' ').trim();

describe('works-direction tab and certificates', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  async function apriCertificati(page, server, nome) {
    await caricaPagina(page, server);
    await page.locator('.prj-nome', { hasText: nome }).click();
    await page.locator('.navbar [data-scheda=dl]').click();
    await page.locator('.dl-sotto [data-sotto=certificati]').click();
    await page.locator('.dl-cert').waitFor();
  }

  const campo = (page, chiave) => page.locator('.dl-cert-editor').getByLabel(testo(chiave), { exact: true });
  const eur = (page, n) =>
    page.evaluate((x) => new Intl.NumberFormat('it-IT', { style: 'currency', currency: 'EUR', minimumFractionDigits: 2, useGrouping: true }).format(x), n);

  test('sub-tabs, a completion certificate with its term and delay penalty, saved as typed', async () => {
    await conProva(browser, { nome: 'cert', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await caricaPagina(page, server);
      await page.locator('.prj-nome', { hasText: 'Scuola' }).click();
      await page.locator('.navbar [data-scheda=dl]').click();
      const schede = page.locator('.dl-sotto[role=tablist] [role=tab]');
      assert.deepEqual(await schede.allTextContents(), [
        testo('dl.tab.atti'),
        testo('dl.tab.giornale'),
        testo('dl.tab.settimanali'),
        testo('dl.tab.certificati'),
      ]);
      assert.equal(await schede.nth(0).getAttribute('aria-selected'), 'true');
      await page.locator('.dl-atti[data-lato=dl]').getByText(testo('dl.nessuno')).waitFor();

      await schede.nth(3).click();
      const pannello = page.locator('.dl-cert .ctx');
      await pannello.getByText(testo('cert.nessuno')).waitFor();
      await page.getByText(testo('cert.vuoto')).waitFor();
      assert.deepEqual(
        (await pannello.locator('.dl-cert-nuovi > *').allTextContents()).map(spazi),
        ['cert.nuovo.ultimazione', 'cert.nuovo.regolare', 'cert.gruppo.consistenza', 'cert.nuovo.consRisoluzione',
          'cert.nuovo.consRecesso', 'cert.nuovo.consConsegna'].map((k) => testo(k)),
      );

      await pannello.getByRole('button', { name: testo('cert.nuovo.ultimazione') }).click();
      const voce = pannello.locator('.dl-cert-voce.attiva');
      await voce.waitFor();
      assert.equal(spazi(await voce.locator('.dl-cert-nome').textContent()), testo('elab.cert.ultimazione'));
      // The completion group: no works amount, penalty or balance; residues with their term.
      for (const k of ['cert.f.importoLavori', 'cert.f.penale', 'cert.f.rataSaldo', 'cert.f.termineResidue'])
        assert.equal(await campo(page, k).count(), 0, k);

      await scriviData(campo(page, 'cert.f.consegna'), '2025-01-10');
      await scrivi(campo(page, 'cert.f.giorniContratto'), '100');
      await scrivi(campo(page, 'cert.f.giorniProroga'), '10');
      // A count of days is whole: a fraction is refused, the field keeps what it held.
      await scrivi(campo(page, 'cert.f.giorniSospensione'), '5,4');
      await page.locator('.toast-error', { hasText: testo('com.numeroIntero', '5,4') }).first().waitFor();
      await scrivi(campo(page, 'cert.f.giorniSospensione'), '5');
      const termine = page.locator('.dl-cert-termine');
      await page.waitForFunction(() => document.querySelector('.dl-cert-termine')?.textContent.includes('115'));
      assert.equal(
        spazi(await termine.textContent()),
        `${testo('cert.termine.a')} ${testo('cert.giorni.molti', 115)} ${testo('cert.termine.b')}`,
      );
      // Days are counted from 0 up: a negative extension is refused and the term stays.
      await scrivi(campo(page, 'cert.f.giorniProroga'), '-5');
      await page.locator('.toast-error', { hasText: testo('com.numeroFuoriIntervallo', '-5', '≥ 0') }).waitFor();
      assert.equal(await campo(page, 'cert.f.giorniProroga').inputValue(), '10');
      assert.equal(
        spazi(await termine.textContent()),
        `${testo('cert.termine.a')} ${testo('cert.giorni.molti', 115)} ${testo('cert.termine.b')}`,
      );
      await scriviData(campo(page, 'cert.f.ultimazione'), '2025-05-10');
      await scrivi(campo(page, 'cert.f.importoContratto'), '200000');
      await scrivi(campo(page, 'cert.f.penaleMille'), '1');
      const avviso = page.locator('.dl-cert-editor .avviso', { hasText: testo('cert.penale.titolo') });
      await page.waitForFunction(() =>
        document.querySelector('.dl-cert-editor .avviso')?.textContent.includes('per mille al giorno'),
      );
      assert.match(await avviso.getAttribute('class'), /avviso-warn/);
      assert.equal(
        spazi(await avviso.locator('.avviso-testo').textContent()),
        spazi(`${testo('cert.penale.conto.molti', 5, '1', await eur(page, 1000))} ${testo('cert.penale.regola')}`),
      );

      // Residues bring their term; emptying them hides it but keeps the stored date.
      const residue = campo(page, 'cert.f.residue');
      await residue.fill('tinteggiature');
      await residue.press('Tab');
      await scriviData(campo(page, 'cert.f.termineResidue'), '2025-06-30');
      await residue.fill('  ');
      await residue.press('Tab');
      await campo(page, 'cert.f.termineResidue').waitFor({ state: 'detached' });
      await scriviData(campo(page, 'cert.f.data'), '2025-05-20');
      await voce.getByText(' · ').waitFor();

      // The list shows the date as soon as it is typed; the save may still be on its way.
      const [c] = await attendiChe(
        () => ipc(server, 'list_certificati', { projectId: p.id }),
        ([x]) => x.data === '2025-05-20',
        'the date typed last was not stored',
      );
      assert.equal(c.dataConsegna, '2025-01-10');
      assert.equal(c.giorniSospensione, 5);
      assert.equal(c.giorniProroga, 10);
      assert.equal(c.importoContratto, 200000);
      assert.equal(c.lavorazioniResidue, '  ');
      assert.equal(c.termineResidue, '2025-06-30');
      assert.equal(c.data, '2025-05-20');

      // 150 days late: the cap is reached and the notice turns danger.
      await scriviData(campo(page, 'cert.f.ultimazione'), '2025-10-02');
      await page.waitForFunction(() => document.querySelector('.dl-cert-editor .avviso-danger') !== null);
      assert.match(
        spazi(await avviso.locator('.avviso-testo').textContent()),
        new RegExp(spazi(testo('cert.penale.tetto', await eur(page, 20000))).replace(/[.*+?^${}()|[\]\\]/g, '\\$&')),
      );
    });
  });

  test('a withdrawal with its tenth, regular execution with one day, and deletion', async () => {
    await conProva(browser, { nome: 'cert2', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      await ipc(server, 'create_project', { input: { name: 'Ponte' } });
      await apriCertificati(page, server, 'Ponte');
      const pannello = page.locator('.dl-cert .ctx');

      await pannello.getByRole('button', { name: testo('cert.nuovo.consRecesso') }).click();
      await page.locator('.dl-cert-editor h2', { hasText: testo('elab.cons.recesso') }).waitFor();
      // The consistency group: no dates of the works, no term, no penalty.
      for (const k of ['cert.f.consegna', 'cert.f.giorniContratto', 'cert.f.penaleMille', 'cert.f.residue', 'cert.f.importoContratto'])
        assert.equal(await campo(page, k).count(), 0, k);
      await scrivi(campo(page, 'cert.f.baseGara'), '100000');
      await scrivi(campo(page, 'stampa.cons.eseguiti'), '50000');
      const decimo = page.locator('.dl-cert-editor .avviso-warn');
      await decimo.waitFor();
      assert.equal(
        spazi(await decimo.locator('.avviso-titolo').textContent()),
        spazi(testo('cert.decimo.tit', await eur(page, 3000))),
      );

      await pannello.getByRole('button', { name: testo('cert.nuovo.regolare') }).click();
      await page.locator('.dl-cert-editor h2', { hasText: testo('elab.cert.regolare') }).waitFor();
      await scrivi(campo(page, 'cert.f.giorniContratto'), '1');
      await page.locator('.dl-cert-termine', { hasText: testo('cert.giorni.uno', 1) }).waitFor();
      assert.equal(await campo(page, 'cert.f.rataSaldo').count(), 1);

      // Deleting asks first; cancelling keeps the certificate.
      const voce = pannello.locator('.dl-cert-voce', { hasText: testo('elab.cert.regolare') });
      const dialogo = page.locator('.modal[role=dialog]');
      await voce.getByRole('button', { name: testo('cert.elimina.hint') }).click();
      await dialogo.getByText(testo('cert.elimina.tit', testo('elab.cert.regolare').toLowerCase())).waitFor();
      await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
      assert.equal(await voce.count(), 1);
      await voce.getByRole('button', { name: testo('cert.elimina.hint') }).click();
      await dialogo.getByRole('button', { name: testo('cert.elimina.ok') }).click();
      await voce.waitFor({ state: 'detached' });
      await page.locator('.dl-cert-editor h2', { hasText: testo('elab.cons.recesso') }).waitFor();
    });
  });

  test('a certificate asked for while the list is on its way is listed beside the stored one', async () => {
    await conProva(browser, { nome: 'cert-lista', viewport: { width: 1400, height: 900 } }, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await ipc(server, 'create_certificato', { projectId: p.id, tipo: 'ultimazione' });
      await caricaPagina(page, server);
      await page.locator('.prj-nome', { hasText: 'Scuola' }).click();
      await page.locator('.navbar [data-scheda=dl]').click();
      await trattieniLaPrimaRisposta(page, 'list_certificati', 1500);
      await page.locator('.dl-sotto [data-sotto=certificati]').click();
      const pannello = page.locator('.dl-cert .ctx');
      await pannello.getByRole('button', { name: testo('cert.nuovo.regolare') }).click();
      await pannello.locator('.dl-cert-voce', { hasText: testo('elab.cert.ultimazione') }).waitFor();
      await attendiChe(() => pannello.locator('.dl-cert-voce').count(), (n) => n === 2, 'the certificate made left the list');
      await pannello.locator('.dl-cert-voce.attiva', { hasText: testo('elab.cert.regolare') }).waitFor();
      // The hold goes, once the replies it is handing over have gone: a reply still in its hands
      // when the page closes is lost with an error.
      await page.unrouteAll({ behavior: 'wait' });
    });
  });

  test('the certificates card of the documents tab: one line per certificate, PDF and Word', async () => {
    await conProva(browser, { nome: 'cert3' }, async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await apriProgetto(page, server, 'Scuola', 'elaborati');
      await page.locator('.elab-griglia').waitFor();
      assert.equal(await page.locator('[data-carta=certificati]').count(), 0, 'no certificate, no card');

      for (const tipo of ['ultimazione', 'regolare_esecuzione', 'consistenza_recesso'])
        await ipc(server, 'create_certificato', { projectId: p.id, tipo });
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      const carta = page.locator('[data-carta=certificati]');
      await carta.getByText(testo('elab.certificati.tit'), { exact: true }).waitFor();
      assert.equal(await carta.locator('.pill').textContent(), 'All. II.14 art. 28');
      assert.deepEqual(await carta.locator('.elab-linea-nome').allTextContents(), [
        testo('elab.cons.recesso'),
        testo('elab.certificati.regolare'),
        testo('elab.certificati.ultimazione'),
      ]);

      const dialogo = page.locator('.modal.file-browser');
      const salva = (bottone, nomeAtteso, messaggio) =>
        salvaDalDialogo(page, documentsDir, bottone, nomeAtteso, messaggio);
      const righe = carta.locator('.elab-linea');
      const pdf = await salva(
        righe.nth(0).getByRole('button', { name: 'PDF' }),
        `${testo('elab.cons.recesso')} - Scuola.pdf`,
        testo('elab.msg.pdf'),
      );
      assert.match(execFileSync('pdfinfo', [pdf]).toString(), /Title:\s+STATO DI CONSISTENZA DEI LAVORI ESEGUITI/);
      const docx = await salva(
        righe.nth(2).getByRole('button', { name: 'Word' }),
        `${testo('elab.cert.ultimazione')} - Scuola.docx`,
        testo('elab.msg.docGenerato', testo('elab.cert.ultimazione')),
      );
      assert.match(execFileSync('unzip', ['-p', docx, 'word/document.xml']).toString(), /CERTIFICATO DI ULTIMAZIONE DEI LAVORI/);

      // A cancelled dialog writes nothing.
      await righe.nth(1).getByRole('button', { name: 'Word' }).click();
      await dialogo.waitFor();
      await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
      await dialogo.waitFor({ state: 'detached' });
      assert.ok(!existsSync(join(documentsDir, `${testo('elab.cert.regolare')} - Scuola.docx`)));
      assert.deepEqual(await ipc(server, 'list_documenti_emessi', { projectId: p.id }), []);
    });
  });
});
