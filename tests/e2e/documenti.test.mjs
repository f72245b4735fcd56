// The letterhead card of the preferences and the project's documents tab with the register of
// issued documents, in Chromium against the real program.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, caricaPagina, conProva, testo } from './pagina.mjs';

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

describe('documents and letterhead', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  // A fresh program with data and documents folders of our own, so the test can reach the
  // database and put files where the file browser opens.
  async function conProgramma(corpo) {
    await conProva(browser, { nome: 'doc' }, async ({ server, page, dataDir, documentsDir }) => {
      const sql = (text) => execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), text]);
      await corpo({ server, page, sql, documentsDir });
    });
  }

  const toast = (page, text) => page.locator('.toast', { hasText: text }).first().waitFor();

  test('the letterhead card loads, keeps changes local until saved, and shows the error alone', async () => {
    await conProgramma(async ({ server, page }) => {
      await ipc(server, 'set_print_header', { enabled: false, text: 'Studio Verdi' });
      await caricaPagina(page, server);
      await page.click('[data-vista=preferenze]');
      const carta = page.locator('[data-card=stampa]');
      await carta.getByText(testo('pref.stampa.titolo')).waitFor();
      const area = carta.locator('textarea[name=stampaTesto]');
      const spunta = carta.locator('input[name=stampaAttiva]');
      await page.waitForFunction(() => document.querySelector('textarea[name=stampaTesto]')?.value === 'Studio Verdi');
      assert.equal(await spunta.isChecked(), false);
      assert.equal(await area.getAttribute('placeholder'), testo('pref.stampa.ph'));
      assert.ok((await area.boundingBox()).height >= 90);

      await spunta.check();
      await area.fill('Studio Verdi\n\n  Via Roma 1  ');
      // Nothing is stored before the button.
      assert.deepEqual(await ipc(server, 'get_print_header'), { enabled: false, text: 'Studio Verdi' });
      await carta.getByRole('button', { name: testo('pref.stampa.salva') }).click();
      await toast(page, testo('pref.stampa.salvata'));
      assert.deepEqual(await ipc(server, 'get_print_header'), { enabled: true, text: 'Studio Verdi\n\n  Via Roma 1  ' });

      // A failed save shows the message alone and keeps the card's values.
      await page.route('**/ipc/set_print_header', (route) =>
        route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: 'disco pieno' }) }),
      );
      await area.fill('Altro');
      await carta.getByRole('button', { name: testo('pref.stampa.salva') }).click();
      await page.locator('.toast-error', { hasText: /^disco pieno$/ }).waitFor();
      assert.equal(await area.inputValue(), 'Altro');
      await page.unroute('**/ipc/set_print_header');

      await page.locator('.toast').first().waitFor({ state: 'detached' });

      // A failed load leaves the card off and empty, without a message.
      await page.route('**/ipc/get_print_header', (route) =>
        route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: 'rotto' }) }),
      );
      await page.click('[data-vista=progetti]');
      const caricata = page.waitForResponse('**/ipc/get_print_header');
      await page.click('[data-vista=preferenze]');
      await caricata;
      await page.locator('[data-card=stampa] textarea').waitFor();
      assert.equal(await page.locator('[data-card=stampa] textarea').inputValue(), '');
      assert.equal(await page.locator('[data-card=stampa] input[name=stampaAttiva]').isChecked(), false);
      assert.equal(await page.locator('.toast-error').count(), 0);
    });
  });

  test('the documents tab: sub-tabs, the register and the verification of files', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola Emessi' } });
      const altro = await ipc(server, 'create_project', { input: { name: 'Altro' } });
      await apriProgetto(page, server, 'Scuola Emessi', 'elaborati');

      // The first sub-tab: its bar and the toolbar text.
      await page.getByText(testo('elab.intro')).waitFor();
      assert.equal(await page.locator('[data-sotto=elaborati]').getAttribute('aria-selected'), 'true');
      assert.equal(await page.locator('[data-sotto=elaborati]').textContent(), testo('scheda.elaborati'));

      // An empty register: toolbar, note, empty text and footer only.
      await page.locator('[data-sotto=emessi]').click();
      await page.getByText(testo('emessi.vuoto')).waitFor();
      await page.getByText(testo('emessi.nota')).waitFor();
      await page.getByText(testo('emessi.piede')).waitFor();
      assert.equal(await page.locator('.emessi-tabella').count(), 0);

      // Two registered documents; the list comes newest first.
      const originale = Buffer.from('%PDF-1.7\noriginale\n%%EOF\n');
      const grande = 'b'.repeat(64);
      sql(
        `INSERT INTO documenti_emessi (id, project_id, computo_id, tipo, nome_file, sha256, byte, created_at) VALUES ` +
          `('d1','${p.id}',NULL,'Libretto delle misure','Libretto.pdf','${sha256(originale)}',${originale.length},'2026-03-01T10:00:00Z'),` +
          `('d4','${p.id}',NULL,'Conto finale dei lavori','Conto.pdf','${'c'.repeat(64)}',1048575,'2026-02-28T10:00:00Z'),` +
          `('d2','${p.id}',NULL,'Stato di avanzamento','SAL 1.docx','${grande}',1048576,'2026-03-02T10:00:00Z'),` +
          `('d3','${altro.id}',NULL,'Riparto della spesa','Riparto.pdf','${sha256('altro')}',10,'2026-03-03T10:00:00Z')`,
      );
      await page.locator('[data-sotto=elaborati]').click();
      await page.locator('[data-sotto=emessi]').click();
      const righe = page.locator('.emessi-tabella tbody tr');
      await righe.nth(2).waitFor();
      assert.equal(await righe.count(), 3);
      assert.deepEqual(await righe.nth(0).locator('td').allTextContents().then((c) => [c[0], c[1], c[3], c[4]]), [
        'Stato di avanzamento',
        'SAL 1.docx',
        '1,0 MB',
        `${'b'.repeat(16)}…${'b'.repeat(8)}`,
      ]);
      assert.equal(await righe.nth(0).locator('td').nth(4).getAttribute('title'), grande);
      assert.equal(await righe.nth(1).locator('td').nth(0).textContent(), 'Libretto delle misure');
      assert.equal(await righe.nth(2).locator('td').nth(3).textContent(), '1.024 KB');
      assert.notEqual(await righe.nth(1).locator('td').nth(2).textContent(), '—');
      const headers = await page.locator('.emessi-tabella thead th').allTextContents();
      assert.deepEqual(headers, ['emessi.col.documento', 'emessi.col.file', 'emessi.col.prodotto', 'emessi.col.peso', 'emessi.col.impronta'].map((k) => testo(k)));

      const dialogo = page.locator('.modal.file-browser');
      const scegli = async (nome) => {
        await page.getByRole('button', { name: testo('emessi.verifica') }).click();
        await dialogo.waitFor();
        await dialogo.locator('.fb-voce', { hasText: nome }).click();
        await dialogo.locator('.modal-piede .btn-primary').click();
        await dialogo.waitFor({ state: 'detached' });
      };

      // Cancelling the dialog calls nothing.
      const chiamate = [];
      page.on('request', (r) => {
        if (r.url().includes('/ipc/verifica_documento')) chiamate.push(r.url());
      });
      await page.getByRole('button', { name: testo('emessi.verifica') }).click();
      await dialogo.waitFor();
      await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
      await dialogo.waitFor({ state: 'detached' });
      assert.equal(await page.locator('.emessi-esito').count(), 0);
      assert.deepEqual(chiamate, []);

      // The original, then the same with a signature update appended, then a stranger.
      await writeFile(join(documentsDir, 'copia.pdf'), originale);
      await scegli('copia.pdf');
      const esito = page.locator('.emessi-esito');
      await esito.locator('strong', { hasText: testo('emessi.originale.tit') }).waitFor();
      assert.equal(await esito.getAttribute('data-esito'), 'originale');
      assert.match(await esito.textContent(), /«Libretto delle misure», emesso il .+ come «Libretto\.pdf»/);

      const firma = '1 0 obj\n<< /Type /Sig /ByteRange [0 10 20 30] /Contents <00ff> >>\nendobj\n%%EOF\n';
      await writeFile(join(documentsDir, 'firmato.pdf'), Buffer.concat([originale, Buffer.from(firma)]));
      await scegli('firmato.pdf');
      await esito.locator('strong', { hasText: testo('emessi.firmato.tit') }).waitFor();

      await writeFile(join(documentsDir, 'Riparto.pdf'), 'altro');
      await scegli('Riparto.pdf');
      await esito.locator('strong', { hasText: testo('emessi.sconosciuto.tit') }).waitFor();
      assert.match(await esito.getAttribute('class'), /emessi-esito-warn/);
      await esito.getByText(testo('emessi.impronta', sha256('altro'))).waitFor();

      // The original signed as a CAdES envelope, as most Italian signing tools sign it.
      const cartellaFirma = join(documentsDir, 'firma');
      execFileSync('mkdir', ['-p', cartellaFirma]);
      execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
        '-keyout', join(cartellaFirma, 'chiave.pem'), '-out', join(cartellaFirma, 'cert.pem'), '-subj', '/CN=Direttore', '-days', '2'],
      { stdio: 'ignore' });
      await writeFile(join(cartellaFirma, 'Libretto.pdf'), originale);
      execFileSync('openssl', ['cms', '-sign', '-binary', '-nodetach', '-outform', 'DER', '-in', join(cartellaFirma, 'Libretto.pdf'),
        '-signer', join(cartellaFirma, 'cert.pem'), '-inkey', join(cartellaFirma, 'chiave.pem'), '-out', join(documentsDir, 'Libretto.pdf.p7m')]);
      await scegli('Libretto.pdf.p7m');
      await page.locator('.emessi-esito[data-esito="firmato"]').waitFor();
      assert.match(await esito.textContent(), /«Libretto delle misure», emesso il .+ come «Libretto\.pdf»/);

      assert.equal(await righe.count(), 3);
      assert.equal(chiamate.length, 4);
    });
  });
});
