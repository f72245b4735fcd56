// The tax-deduction tab in Chromium against the real program: the price sources, the bonus and
// its presets, the fields and what they store, the summary lines and notices.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { attendiChe, conSchedaProgetto, euro, scriviNumero, testo } from './pagina.mjs';

const opzioni = (nome) => ({
  nome: `det-${nome}`,
  scheda: 'detrazione',
  pronta: (page) => page.getByText(testo('det.tit')),
});

describe('tax-deduction tab', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('sources, bonus presets, fields and the summary', () =>
    conSchedaProgetto(browser, opzioni('walk'), async ({ server, page, apri, dataDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Casa' } });
      const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
      execFileSync('sqlite3', [
        join(dataDir, 'tarvomelin.sqlite'),
        `INSERT INTO prezzari (id, nome, anno, created_at) VALUES ('lz','Prezzario Lazio',2025,'t');
         INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, prezzo) VALUES ('v1','lz','A','x',1);`,
      ]);
      for (const [descrizione, prezzo, voce] of [['Uno', 1000, 'v1'], ['Due', 2000, 'v1'], ['Tre', 500, null]])
        await ipc(server, 'create_riga', {
          computoId: c.id,
          input: { descrizione, qty: 1, prezzoUnitario: prezzo, iva: 10, vocePrezzoId: voce },
        });
      const dati = () => ipc(server, 'dati_detrazione', { projectId: p.id });

      await apri('Casa');
      await page.locator('.det-fonti li', { hasText: 'Prezzario Lazio 2025' }).waitFor();
      await page.locator('.avviso-warn', { hasText: '1 / 3' }).getByText(testo('det.fonti.aMano.uno', 1, euro(500))).waitFor();
      await page.locator('.avviso-warn', { hasText: testo('det.avviso.anno', 2026) }).waitFor();
      // 3,500 + 10 % VAT = 3,850 at 50 %: 1,925 in ten instalments of 192.50.
      await page.locator('.det-conto tr', { hasText: `${testo('det.detrazione')} (50%)` }).getByText(euro(1925)).waitFor();
      await page.locator('.det-conto tr', { hasText: `${testo('det.rata')} × 10` }).getByText(euro(192.5)).waitFor();
      assert.equal(await page.locator('.det-conto tr', { hasText: testo('det.ultimaRata') }).count(), 0);

      await page.getByLabel(testo('det.tecnico'), { exact: true }).fill('Ing. Neri');
      await page.getByLabel(testo('det.note')).fill('Nota');
      await page.getByLabel(testo('det.note')).blur();
      await attendiChe(dati, (d) => d.tecnico === 'Ing. Neri' && d.note === 'Nota', 'technician and note stored');
      await page.getByLabel(testo('det.conIva')).uncheck();
      await attendiChe(dati, (d) => d.conIva === false, 'VAT choice stored');

      // Ecobonus: cap 0, the cap line goes; year, VAT choice, technician and note stay.
      const bonus = page.locator('select', { has: page.locator('option', { hasText: testo('det.bonus.ecobonus') }) });
      await bonus.selectOption({ label: testo('det.bonus.ecobonus') });
      await attendiChe(dati, (d) => d.bonus === 'det.bonus.ecobonus', 'bonus stored');
      assert.deepEqual(await dati(), {
        bonus: 'det.bonus.ecobonus', anno: 2026, aliquota: 50, massimale: 0, rate: 10,
        conIva: false, tecnico: 'Ing. Neri', albo: '', note: 'Nota',
      });
      await page.locator('.det-conto tr', { hasText: testo('det.massimale') }).waitFor({ state: 'detached' });

      // A cap below the expense: the line above the cap and its notice.
      const massimale = page.getByLabel(testo('det.massimale'));
      await scriviNumero(massimale, '3000');
      await page.locator('.det-conto tr', { hasText: testo('det.eccedenza') }).getByText(euro(500)).waitFor();
      await page.locator('.avviso-warn', { hasText: testo('det.avviso.eccedenza', euro(500)) }).waitFor();

      // Emptied fields: instalments 10, rate 0; an uneven split shows the last instalment.
      const rate = page.getByLabel(testo('det.rate'));
      await scriviNumero(rate, '7');
      await page.locator('.det-conto tr', { hasText: testo('det.ultimaRata') }).waitFor();
      await scriviNumero(rate, '');
      await attendiChe(dati, (d) => d.rate === 10, 'instalments stored');
      // Whole-number fields refuse decimals with their message and keep what they held; the
      // year is a year from 1900 to 2100.
      const anno = page.getByLabel(testo('det.anno'));
      for (const [campo, scritto, chiave, tenuto, rifiuto] of [
        [rate, '7,5', 'rate', 10, testo('com.numeroIntero', '7,5')],
        [anno, '2026,5', 'anno', 2026, testo('com.numeroIntero', '2026,5')],
        [anno, '26', 'anno', 2026, testo('com.numeroFuoriIntervallo', '26', '1900–2100')],
      ]) {
        await scriviNumero(campo, scritto);
        await page.locator('.toast-error', { hasText: rifiuto }).first().waitFor();
        assert.equal(await campo.inputValue(), String(tenuto), scritto);
        assert.equal((await dati())[chiave], tenuto, `${scritto}: the value kept`);
      }
      await scriviNumero(rate, '8');
      await attendiChe(dati, (d) => d.rate === 8, '8 instalments stored');
      await page.locator('.det-conto tr', { hasText: `${testo('det.rata')} × 8` }).waitFor();
      const aliquota = page.getByLabel(`${testo('det.aliquota')} %`);
      await scriviNumero(aliquota, '');
      await attendiChe(dati, (d) => d.aliquota === 0, 'rate stored');
    }));

  test('the VAT is the bill’s: per rate on its taxable amount, grouped in thousands', () =>
    conSchedaProgetto(browser, opzioni('iva'), async ({ server, page, apri }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Pavimenti' } });
      const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
      for (const [qty, prezzo] of [[450, 12.35], [180.5, 18.7], [180.5, 32.15], [95, 27.8], [1, 1250]])
        await ipc(server, 'create_riga', { computoId: c.id, input: { descrizione: 'Voce', qty, prezzoUnitario: prezzo, iva: 22 } });
      await apri('Pavimenti');
      const riga = (chiave) => page.locator('.det-conto tr').filter({ has: page.locator('td:first-child').getByText(testo(chiave), { exact: true }) });
      const cifra = async (chiave) => (await riga(chiave).locator('.numero').textContent()).replace(/[\u00a0\u202f]/g, ' ');
      await riga('det.iva').waitFor();
      assert.equal(await cifra('det.iva'), '4.097,92 €');
      assert.equal(await cifra('det.spesa'), '22.724,85 €');
    }));

  test('no row from a price list: the danger notice', () =>
    conSchedaProgetto(browser, opzioni('vuoto'), async ({ server, page, apri }) => {
      await ipc(server, 'create_project', { input: { name: 'Vuoto' } });
      await apri('Vuoto');
      await page.locator('.avviso-danger', { hasText: testo('det.fonti.nessuna') }).waitFor();
      assert.equal(await page.locator('.det-fonti li').count(), 0);
    }));
});
