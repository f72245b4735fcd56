// The two XPWE import dialogs through their host tabs, in Chromium against the real program.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, caricaPagina, conProva, testo } from './pagina.mjs';

const documento = (elenco, voci) =>
  `<?xml version="1.0" encoding="UTF-8"?>\n<PweDocumento><SourceNome>PriMus</SourceNome>` +
  `<FileNameDocumento>Scuola media</FileNameDocumento><PweDatiGenerali><PweDGProgetto><PweDGDatiGenerali>` +
  `<Oggetto>Ampliamento</Oggetto><Comune>Udine</Comune></PweDGDatiGenerali></PweDGProgetto>` +
  `<PweDGCapitoliCategorie><PweDGCategorie><DGCategorieItem ID="1"><DesSintetica>Scavi</DesSintetica>` +
  `</DGCategorieItem></PweDGCategorie></PweDGCapitoliCategorie></PweDatiGenerali>` +
  `<PweMisurazioni><PweElencoPrezzi>${elenco}</PweElencoPrezzi><PweVociComputo>${voci}</PweVociComputo>` +
  `</PweMisurazioni></PweDocumento>\n`;

const analisi = (qt) =>
  `<PweEPAnalisi><PweEPAR><EPARItem><Descrizione>Operaio</Descrizione><Qt>${qt}</Qt><Prezzo>30</Prezzo>` +
  `</EPARItem></PweEPAR></PweEPAnalisi>`;

describe('XPWE import dialogs', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  async function conProgramma(corpo) {
    await conProva(browser, { nome: 'xpwe', viewport: { width: 1280, height: 900 } }, async ({ server, page, dataDir, documentsDir }) => {
      const sql = (text) => execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), text]).toString().trim();
      await corpo({ server, page, sql, documentsDir });
    });
  }

  const scegliFile = async (page, nome) => {
    const dialogo = page.locator('.modal.file-browser');
    await dialogo.waitFor();
    await dialogo.locator('.fb-voce', { hasText: nome }).click();
    await dialogo.locator('.modal-piede .btn-primary').click();
    await dialogo.waitFor({ state: 'detached' });
  };

  test('a bill from an XPWE file: preview, title, import, new bill selected', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      await ipc(server, 'create_project', { input: { name: 'Scuola XPWE' } });
      let voci = '<VCItem><IDEP>1</IDEP><Quantita>5</Quantita><IDCat>1</IDCat><PweVCMisure><RGItem>' +
        '<PartiUguali>2</PartiUguali><Lunghezza>3</Lunghezza></RGItem></PweVCMisure></VCItem>';
      for (let i = 1; i < 45; i++) voci += '<VCItem><IDEP>2</IDEP><Quantita>1</Quantita></VCItem>';
      const lunga = 'Muratura   in blocchi\n di laterizio '.repeat(5);
      await writeFile(
        join(documentsDir, 'scuola.xpwe'),
        documento(
          `<EPItem ID="1"><Tariffa>E.01</Tariffa><DesEstesa>${lunga}</DesEstesa><UnMisura>m³</UnMisura>` +
            `<Prezzo1>10</Prezzo1></EPItem><EPItem ID="2"><DesEstesa>Tinteggiatura</DesEstesa><Prezzo1>2</Prezzo1></EPItem>`,
          voci,
        ),
      );
      await writeFile(join(documentsDir, 'rotto.xpwe'), '');
      await apriProgetto(page, server, 'Scuola XPWE', 'computo');
      await page.getByRole('button', { name: testo('computo.rail.computi'), exact: true }).click();

      // An unreadable file: the message in the danger colour, no way to create.
      await page.getByRole('button', { name: testo('prog.computi.xpwe') }).click();
      await scegliFile(page, 'rotto.xpwe');
      const dialogo = page.locator('.modal.xpwe-dialog');
      await dialogo.getByText(testo('xpwe.err.lettura', 'errore: Il file XPWE è vuoto.')).waitFor();
      assert.equal(await dialogo.locator('[name=creaComputo]').isDisabled(), true);
      await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
      await dialogo.waitFor({ state: 'detached' });

      await page.getByRole('button', { name: testo('prog.computi.xpwe') }).click();
      await scegliFile(page, 'scuola.xpwe');
      await dialogo.getByText(testo('xpwe.file', 'scuola.xpwe')).waitFor();
      const titolo = dialogo.locator('[name=titoloComputo]');
      await titolo.waitFor();
      assert.equal(await titolo.inputValue(), 'Scuola media');
      await page.waitForFunction(() => document.activeElement?.getAttribute('name') === 'titoloComputo');
      const pillole = await dialogo.locator('.xpwe-pillole .pill').allTextContents();
      assert.equal(pillole[0], testo('computo.conteggio.voci.molti', 45));
      assert.equal(pillole[1], testo('xpwe.misure.uno', 1));
      assert.match(pillole[2], /148,00/);
      assert.equal(pillole[4], testo('xpwe.da', 'PriMus'));
      await dialogo.getByText('Ampliamento · Udine').waitFor();
      await dialogo.getByText(testo('xpwe.notaAnagrafica')).waitFor();
      await dialogo.getByText(testo('xpwe.avvisi.tit')).waitFor();
      const prima = await dialogo.locator('.xpwe-campione tbody tr').first().locator('td').allTextContents();
      assert.equal(prima[0], 'E.01');
      assert.equal(prima[1], `${lunga.replace(/\s+/g, ' ').trim().slice(0, 90)}… · Scavi`);
      assert.equal(prima[3], '6,000');
      assert.equal(await dialogo.locator('.xpwe-campione tbody tr').nth(1).locator('td').first().textContent(), '—');
      await dialogo.getByText(testo('xpwe.altre.molti', 15)).waitFor();
      await page.screenshot({ path: join(process.env.SCREENSHOT_DIR ?? '/tmp', 'xpwe-computo.png') });

      await titolo.fill('Importato');
      await dialogo.locator('[name=creaComputo]').click();
      await page.locator('.toast', { hasText: testo('xpwe.importato.molti', 45) + testo('xpwe.importato.misure.uno', 1) }).first().waitFor();
      await dialogo.waitFor({ state: 'detached' });
      await page.locator('.computi-elenco li.scelto', { hasText: 'Importato' }).waitFor();
      assert.equal(sql("SELECT count(*) FROM righe_computo r JOIN computi c ON c.id=r.computo_id WHERE c.titolo='Importato'"), '45');
    });
  });

  test('a price list from an XPWE file: name and year from the file name, import, list shown', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      await ipc(server, 'create_project', { input: { name: 'Listini XPWE' } });
      await writeFile(
        join(documentsDir, 'Listino 2024 rev 2019.xpwe'),
        documento(
          `<EPItem ID="1"><Tariffa>A.1</Tariffa><DesEstesa>Scavo</DesEstesa><Prezzo1>60</Prezzo1>${analisi(2)}</EPItem>` +
            `<EPItem ID="2"><Tariffa>A.2</Tariffa><DesEstesa>Rinterro</DesEstesa><Prezzo1>5</Prezzo1></EPItem>` +
            `<EPItem ID="3"><Tariffa>A.3</Tariffa><DesEstesa>Massetto</DesEstesa><Prezzo1>30</Prezzo1>${analisi(1)}</EPItem>` +
            `<EPItem ID="4"><DesEstesa>Pittura</DesEstesa><Prezzo1>4</Prezzo1></EPItem>`,
          '',
        ),
      );
      await caricaPagina(page, server);
      await page.click('[data-vista=prezzari]');
      await page.locator('[data-testid=stato-prezzari]').waitFor();
      await page.getByRole('button', { name: testo('xprz.tit') }).click();
      const dialogo = page.locator('.modal.xpwe-dialog');
      await dialogo.getByText(testo('xprz.nessunFile')).waitFor();
      assert.equal(await dialogo.locator('[name=importaListino]').isDisabled(), true);
      await dialogo.getByRole('button', { name: testo('xprz.scegli') }).click();
      await scegliFile(page, 'Listino 2024 rev 2019.xpwe');
      const nome = dialogo.locator('[name=nomeListino]');
      await nome.waitFor();
      assert.equal(await nome.inputValue(), 'Listino 2024 rev 2019');
      const anno = dialogo.locator('[name=annoListino]');
      assert.equal(await anno.inputValue(), '2024');
      // A year is a whole number from 1900 to 2100: anything else is refused and the year stays.
      await anno.fill('24');
      await anno.press('Tab');
      await page.locator('.toast.toast-error', { hasText: testo('com.numeroFuoriIntervallo', '24', '1900–2100') }).waitFor();
      assert.equal(await anno.inputValue(), '2024');
      await anno.fill('2025');
      const pillole = await dialogo.locator('.xpwe-pillole .pill').allTextContents();
      assert.deepEqual(pillole.slice(0, 3), [
        testo('xprz.voci.molti', 4),
        testo('xprz.analisi.molti', 2),
        testo('xprz.componenti.molti', 2),
      ]);
      await page.screenshot({ path: join(process.env.SCREENSHOT_DIR ?? '/tmp', 'xpwe-listino.png') });
      await dialogo.locator('[name=importaListino]').click();
      await page.locator('.toast', { hasText: testo('xprz.fatto.molti', 4) + testo('xprz.fatto.analisi.molti', 2) }).first().waitFor();
      await dialogo.waitFor({ state: 'detached' });
      await page.locator('.prz-tabella tr', { hasText: 'Listino 2024 rev 2019' }).waitFor();
      assert.equal(sql("SELECT anno || '|' || count(*) FROM prezzari p JOIN analisi a ON a.prezzario_id=p.id WHERE p.nome='Listino 2024 rev 2019'"), '2025|2');
    });
  });

  test('a price list from a bill: each price item once, whatever rows use it', async () => {
    await conProgramma(async ({ server, page, sql, documentsDir }) => {
      const riga = (id, qt) => `<VCItem><IDEP>${id}</IDEP><Quantita>${qt}</Quantita></VCItem>`;
      await writeFile(
        join(documentsDir, 'Computo scuola.xpwe'),
        documento(
          `<EPItem ID="1"><TipoEP>1</TipoEP><Tariffa>R.01</Tariffa><DesEstesa>Operaio</DesEstesa><Prezzo1>30</Prezzo1></EPItem>` +
            `<EPItem ID="10"><Tariffa>E.01</Tariffa><DesEstesa>Muratura</DesEstesa><Prezzo1>60</Prezzo1>` +
            `<PweEPAnalisi><PweEPAR><EPARItem><IDEP>1</IDEP><Qt>2</Qt></EPARItem></PweEPAR></PweEPAnalisi></EPItem>` +
            `<EPItem ID="11"><Tariffa>E.02</Tariffa><DesEstesa>Intonaco</DesEstesa><Prezzo1>20</Prezzo1></EPItem>` +
            `<EPItem ID="12"><Tariffa>E.03</Tariffa><DesEstesa>Pittura</DesEstesa><Prezzo1>3</Prezzo1></EPItem>`,
          riga(10, 1) + riga(10, 2) + riga(10, 3) + riga(11, 1) + riga(11, 2),
        ),
      );
      await caricaPagina(page, server);
      await page.click('[data-vista=prezzari]');
      await page.locator('[data-testid=stato-prezzari]').waitFor();
      await page.getByRole('button', { name: testo('xprz.tit') }).click();
      const dialogo = page.locator('.modal.xpwe-dialog');
      await dialogo.getByRole('button', { name: testo('xprz.scegli') }).click();
      await scegliFile(page, 'Computo scuola.xpwe');
      await dialogo.locator('[name=nomeListino]').waitFor();
      const pillole = await dialogo.locator('.xpwe-pillole .pill').allTextContents();
      assert.deepEqual(pillole.slice(0, 2), [testo('xprz.voci.molti', 3), testo('xprz.analisi.uno', 1)]);
      await dialogo.locator('[name=importaListino]').click();
      await page.locator('.toast', { hasText: testo('xprz.fatto.molti', 3) + testo('xprz.fatto.analisi.uno', 1) }).first().waitFor();
      assert.equal(sql("SELECT group_concat(codice, ',') FROM (SELECT codice FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id WHERE p.nome='Computo scuola' ORDER BY v.rowid)"), 'E.01,E.02,E.03');
    });
  });
});
