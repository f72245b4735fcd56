// The ISTAT indices card of Preferences against the real program, whose download goes to an
// HTTPS server of this test on 127.0.0.1 (its authority made here with openssl): the empty
// archive, the download and its busy button, a month's table, a value by hand and its removal, a
// missing index typed by hand, and a failing download.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { createServer } from 'node:https';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite, tempDir } from './harness.mjs';
import { conProva, caricaPagina, testo } from './pagina.mjs';

const PERCORSO = '/SDMXWS/rest/data/IT1,145_362_DCSC_INDICITOL_1,1.0/M.IT..N.?detail=full';
const CODICI = [
  'BUIL_ART_NOHEPROT', 'BUIL_ART_HEPROT', 'ARC_RES_HE', 'EARTDEM_ENV_NAT', 'PAV_BITCONG',
  'STSTRU_ENGWOART', 'REINFCONC_ENGWOART', 'WOSTR_ENGWOART', 'TUN_UND_TRAD', 'TUN_UND_MECH',
  'AC_GAS_IRR_SEW', 'MAR_DRED_RIV_PROT', 'PLNT_PTD_EEL_HMV_TRPULI', 'SYS_EL_TEC_RA_TEL_INT',
  'SYS_MEC_TER_AIR_WAT_SAN_CON', 'PLNT_WAT_PUR_WSTTRE', 'SYS_SUG_TRASAF_TEL', 'RAIL_INFR',
  'SPEC_FOUN_GEOL_GEOTH', 'DELIV_WASTE_FAC_DIS_REC',
];

/** The SDMX-CSV reply: the twenty values of 2025-01 and the first nineteen of 2025-02. */
function risposta() {
  const righe = ['DATAFLOW,FREQ,REF_AREA,DATA_TYPE,HOM_TYPE_WORK,ADJUSTMENT,TIME_PERIOD,OBS_VALUE'];
  CODICI.forEach((c, i) => righe.push(`IT1:X,M,IT,INDTOL_CST_2021,${c},N,2025-01,${100 + i}`));
  CODICI.slice(0, 19).forEach((c, i) => righe.push(`IT1:X,M,IT,INDTOL_CST_2021,${c},N,2025-02,${110 + i}.5`));
  return `${righe.join('\n')}\n`;
}


// The card's state line: each count in its own form ("1 mese completo", "2 mesi completi").
const statoTol = (mesi, valori) =>
  testo(
    'pref.tol.stato',
    '2025-01',
    '2025-02',
    testo(`pref.tol.stato.mesi.${mesi === 1 ? 'uno' : 'molti'}`, mesi),
    testo(`pref.tol.valori.${valori === 1 ? 'uno' : 'molti'}`, valori),
  );
describe('ISTAT indices card', { timeout: limite(180_000) }, () => {
  let browser;
  let cartella;
  let istat;
  // Each request waits for its answer here: { status, body } or a promise of one.
  const risposte = [];
  const richieste = [];

  before(async () => {
    cartella = await tempDir('istat');
    execFileSync('sh', ['-c', [
      `cd '${cartella}'`,
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 -subj '/CN=Prova' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign",
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr -subj '/CN=127.0.0.1'",
      "printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf",
      'openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile ext.cnf',
    ].join(' && ')], { stdio: 'ignore' });
    istat = createServer(
      { key: readFileSync(join(cartella, 'server.key')), cert: readFileSync(join(cartella, 'server.pem')) },
      async (req, res) => {
        richieste.push({ url: req.url, accept: req.headers.accept });
        const { status, body } = await (risposte.shift() ?? { status: 404, body: '' });
        res.writeHead(status, { 'Content-Type': 'application/vnd.sdmx.data+csv' });
        res.end(body);
      },
    );
    await new Promise((r) => istat.listen(0, '127.0.0.1', r));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await new Promise((r) => (istat ? istat.close(r) : r()));
    if (cartella) await rm(cartella, { recursive: true, force: true });
  });

  test('downloads, shows a month, corrects a value by hand and gives it back', async () => {
    const env = {
      TARVOMELIN_ISTAT_URL: `https://127.0.0.1:${istat.address().port}`,
      TARVOMELIN_CA_FILE: join(cartella, 'ca.pem'),
    };
    await conProva(browser, { nome: 'istat', env }, async ({ page, server }) => {
      const aMano = [];
      page.on('request', (r) => {
        if (r.url().endsWith('/ipc/indici_tol_a_mano')) aMano.push(r.postDataJSON());
      });
      await caricaPagina(page, server);
      await page.click('[data-vista=preferenze]');
      const carte = await page.locator('section.pref-card').evaluateAll((s) => s.map((c) => c.dataset.card));
      const dove = carte.indexOf('tol');
      assert.deepEqual([carte[dove - 1], carte[dove + 1]], ['indici', 'copie']);
      const card = page.locator('[data-card=tol]');
      await card.getByRole('heading', { name: testo('pref.tol.titolo') }).waitFor();
      await card.getByText(testo('pref.tol.vuoto')).waitFor();

      // The download waits for the server: the button says so and cannot be pressed again.
      let libera;
      risposte.push(new Promise((r) => (libera = r)));
      const bottone = card.locator('button[name=scaricaIndiciTol]');
      await bottone.click();
      await card.getByRole('button', { name: testo('pref.tol.lavoro') }).waitFor();
      assert.equal(await bottone.isDisabled(), true);
      libera({ status: 200, body: risposta() });
      await page.locator('.toast.toast-success', { hasText: testo('pref.tol.fatto', testo('pref.tol.valori.molti', 39), testo('pref.tol.fatto.nuovi.molti', 39)) }).waitFor();
      await card.getByText(statoTol(1, 39)).waitFor();
      assert.equal(await bottone.isDisabled(), false);
      assert.deepEqual(richieste.at(-1), { url: PERCORSO, accept: 'application/vnd.sdmx.data+csv;version=1.0.0' });
      const base = await card.locator('[data-testid=base-tol]').textContent();
      assert.match(base, /^Base INDTOL_CST_2021 · aggiornato il .*\d/);

      // The table follows the month typed, as the language writes it; a text that is no month
      // is refused and shows no table.
      const mese = card.locator('input[name=meseTol]');
      await mese.fill('2025-0');
      await mese.press('Tab');
      await page.locator('.toast.toast-error', { hasText: testo('comp.mese.nonValido', '2025-0') }).waitFor();
      assert.equal(await card.locator('[data-testid=mese-tol]').count(), 0);
      await mese.fill('02/2025');
      await mese.press('Tab');
      await card.getByText(testo('pref.tol.incompleto')).waitFor();
      await card.getByText(testo('pref.tol.incompleto.aMano')).waitFor();
      const righe = card.locator('[data-testid=mese-tol] tbody tr');
      await righe.nth(19).waitFor();
      assert.equal(await righe.count(), 20);
      assert.match(await righe.first().textContent(), /Opere edili su edifici e manufatti non soggetti/);
      // The category the month lacks has an empty field, marked as missing.
      const riga20 = card.locator('tr[data-tol="20"]');
      assert.equal(await riga20.getAttribute('data-fonte'), 'manca');
      assert.equal(await card.locator('input[name=indice-20]').inputValue(), '');
      await riga20.getByText(testo('pref.tol.fonte.manca')).waitFor();

      // Left unchanged, a field sends nothing; a word or an index not above 0 is refused there,
      // the value shown with the language's separator; a new value is stored by hand.
      await card.locator('input[name=indice-4]').focus();
      await card.locator('input[name=indice-4]').blur();
      const indice1 = card.locator('input[name=indice-1]');
      assert.equal(await indice1.inputValue(), '110,5');
      for (const [scritto, rifiuto] of [
        ['alto', testo('com.numeroNonValido', 'alto')],
        ['0,0', testo('com.numeroFuoriIntervallo', '0,0', '> 0')],
      ]) {
        await indice1.fill(scritto);
        await indice1.blur();
        await page.locator('.toast.toast-error', { hasText: rifiuto }).waitFor();
        assert.equal(await indice1.inputValue(), '110,5', scritto);
      }
      await card.locator('input[name=indice-3]').fill('101,5');
      await card.locator('input[name=indice-3]').blur();
      const riga3 = card.locator('tr[data-tol="3"]');
      await riga3.getByRole('button', { name: testo('pref.tol.rimetti') }).waitFor();
      await riga3.getByText(testo('pref.tol.fonte.mano')).waitFor();
      assert.deepEqual(aMano, [{ mese: '2025-02', tol: 3, valore: 101.5 }]);
      const vista = await ipc(server, 'indici_tol_mese', { mese: '2025-02' });
      assert.deepEqual(vista.valori[2], { tol: 3, valore: 101.5, fonte: 'mano' });
      assert.equal(await card.locator('tr[data-tol="4"]').getByText('ISTAT').count(), 1);

      // The missing index, typed by hand as a user without a connection would, completes the month.
      await card.locator('input[name=indice-20]').fill('120,5');
      await card.locator('input[name=indice-20]').blur();
      await card.locator('tr[data-tol="20"][data-fonte=mano]').getByText(testo('pref.tol.fonte.mano')).waitFor();
      assert.deepEqual(aMano.at(-1), { mese: '2025-02', tol: 20, valore: 120.5 });
      await card.getByText(statoTol(2, 40)).waitFor();
      await card.getByText(testo('pref.tol.incompleto')).waitFor({ state: 'detached' });
      assert.deepEqual((await ipc(server, 'indici_tol_mese', { mese: '2025-02' })).valori.at(-1), { tol: 20, valore: 120.5, fonte: 'mano' });

      // Given back to ISTAT, a value typed over an ISTAT one leaves its category missing.
      await riga3.getByRole('button', { name: testo('pref.tol.rimetti') }).click();
      await card.locator('tr[data-tol="3"][data-fonte=manca]').waitFor();
      assert.equal(await righe.count(), 20);
      await card.getByText(statoTol(1, 39)).waitFor();

      // A failing download says why and keeps the state.
      risposte.push({ status: 500, body: '' });
      await bottone.click();
      await page.locator('.toast.toast-error', {
        hasText: "errore: non riesco a raggiungere l'ISTAT: HTTP 500",
      }).waitFor();
      await card.getByText(statoTol(1, 39)).waitFor();
    });
  });
});
