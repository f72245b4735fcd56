// The price-list views in Chromium against the real program: the installed lists and their
// dialogs, a personal library's items, the project's lists and their order, the search-table
// card, the catalogue box with its download queue, and the item search panel.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, bridge, caricaPagina, conProva, scriviData, testo, trattieni } from './pagina.mjs';

const ok = (value) => ({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: value }) });
const err = (text) => ({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: text }) });
const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

describe('price-list views', { timeout: limite(600_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  async function conProgramma(corpo, { analisi = () => [] } = {}) {
    await conProva(browser, { nome: 'prz', viewport: { width: 1280, height: 900 } }, async ({ server, page, dataDir }) => {
      // The catalogue and the analyses are answered here unless a test says otherwise, so the
      // walks do not depend on the network.
      await page.route('**/ipc/catalogo_prezzari', (route) =>
        route.fulfill(ok({ online: true, generato: null, aggiornamenti: [], nota: null })),
      );
      await page.route('**/ipc/elenchi_analisi', (route) =>
        route.fulfill(ok([{ prezzarioId: null, nome: '', analisi: 0, componenti: 0 }, ...analisi()])),
      );
      const sql = (text) => execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), text]).toString();
      await corpo({ server, page, sql });
    });
  }

  const toast = (page, text, kind = '') => page.locator(`.toast${kind ? `.toast-${kind}` : ''}`, { hasText: text }).first().waitFor();

  async function apriPrezzari(page, server) {
    await caricaPagina(page, server);
    await page.click('[data-vista=prezzari]');
    await page.locator('[data-testid=stato-prezzari]').waitFor();
  }

  test('installed lists: kinds, validity, buttons, status bar, delete; the data and validity dialogs', async () => {
    let reg, naz;
    await conProgramma(
      async ({ server, page, sql }) => {
        reg = await ipc(server, 'create_libreria', { nome: 'Lombardia 2024' });
        naz = await ipc(server, 'create_libreria', { nome: 'Nazionale ANAS' });
        sql(
          `UPDATE prezzari SET editable=0, fonte='Regione Lombardia', anno=2024, regione='Lombardia', valido_fino='2025-06-30', proroga_atto='DGR 12', created_at='2030-01-02T00:00:00Z' WHERE id='${reg.id}';` +
            `UPDATE prezzari SET editable=0, fonte=NULL, anno=NULL, created_at='2030-01-01T00:00:00Z' WHERE id='${naz.id}';` +
            `UPDATE prezzari SET fonte=NULL WHERE editable=1;`,
        );
        await apriPrezzari(page, server);
        const righe = page.locator('.prz-tabella tbody tr');
        await righe.nth(2).waitFor();
        // Newest first.
        assert.deepEqual(await page.locator('.prz-tabella .prz-nome').allTextContents(), [
          'Lombardia 2024',
          'Nazionale ANAS',
          'Prezzario utente',
        ]);
        const r = page.locator(`tr[data-prezzario="${reg.id}"]`);
        const n = page.locator(`tr[data-prezzario="${naz.id}"]`);
        const u = righe.nth(2);
        assert.equal(await r.locator('.pill-sage').textContent(), testo('prog.prz.regionale'));
        assert.equal(await n.locator('.pill-info').textContent(), testo('prog.prz.nazionale'));
        assert.equal(await u.locator('.pill-custom').textContent(), testo('prog.prz.custom'));
        const pill = r.locator('.prz-validita');
        const fino = testo('prezzari.proroga.fino', '30 giu 2025');
        assert.equal(await pill.textContent(), fino);
        assert.equal(await pill.getAttribute('title'), `${fino} · DGR 12`);
        assert.equal(await r.locator('.prz-fonte').textContent(), 'Regione Lombardia · Lombardia');
        assert.equal(await n.locator('.prz-fonte').textContent(), '—');
        assert.equal(await u.locator('.prz-fonte').textContent(), 'Libreria personale');
        // The analyses count comes from the list's analyses entry, asked after the lists: until
        // it arrives every row shows "—".
        await r.locator('[data-col=analisi]', { hasText: '7' }).waitFor();
        assert.equal(await r.locator('[data-col=analisi]').textContent(), '7');
        assert.equal(await n.locator('[data-col=analisi]').textContent(), '—');
        // Buttons by kind: browse on libraries only, validity on lists with a year only.
        assert.equal(await r.locator('button[name=sfoglia]').count(), 0);
        assert.equal(await u.locator('button[name=sfoglia]').count(), 1);
        assert.equal(await r.locator('button[name=proroga]').count(), 1);
        assert.equal(await n.locator('button[name=proroga]').count(), 0);
        assert.equal(await u.locator('button[name=proroga]').count(), 0);
        const stato = page.locator('[data-testid=stato-prezzari]');
        assert.match(await stato.textContent(), new RegExp(`^${testo('prz.stato.installati.molti', 3)} · 0 ${testo('prz.stato.vociTot')}`));
        assert.ok((await stato.textContent()).endsWith(testo('prz.stato.readonly')));

        // The data dialog: trimmed values, blanks as null, the source button.
        await n.locator('button[name=modifica]').click();
        const dlg = page.locator('.modal');
        await dlg.locator('input[name=nome]').fill('  Nazionale  ');
        await dlg.locator('button[name=usaTarvomelin]').click();
        assert.equal(await dlg.locator('input[name=fonte]').inputValue(), 'Tarvomelin');
        await dlg.locator('input[name=anno]').fill('2023');
        await dlg.locator('input[name=regione]').fill('   ');
        await dlg.locator('input[name=nome]').fill('   ');
        assert.equal(await dlg.getByRole('button', { name: testo('com.salva') }).isDisabled(), true);
        await dlg.locator('input[name=nome]').fill('  Nazionale  ');
        await dlg.getByRole('button', { name: testo('com.salva') }).click();
        await toast(page, testo('prz.meta.salvato'), 'success');
        await dlg.waitFor({ state: 'detached' });
        const dopo = (await ipc(server, 'list_prezzari')).find((p) => p.id === naz.id);
        assert.deepEqual([dopo.nome, dopo.fonte, dopo.anno, dopo.regione], ['Nazionale', 'Tarvomelin', 2023, null]);
        // Now it has a year, so it offers the validity button.
        await n.locator('button[name=proroga]').waitFor();

        // The validity dialog: a kept date that is no day (an older file) shows as it is; a
        // save must give a real day, since no date that is not one is stored any more.
        sql(`UPDATE prezzari SET valido_fino='2025-02-30' WHERE id='${reg.id}'`);
        await page.click('[data-vista=progetti]');
        await page.click('[data-vista=prezzari]');
        await r.locator('button[name=proroga]').click();
        const data = dlg.locator('input[name=validoFino]');
        assert.equal(await data.inputValue(), '2025-02-30');
        await scriviData(data, '2025-02-28');
        await dlg.locator('input[name=atto]').fill('  DGR 99  ');
        await dlg.getByRole('button', { name: testo('com.salva') }).click();
        await dlg.waitFor({ state: 'detached' });
        let x = (await ipc(server, 'list_prezzari')).find((p) => p.id === reg.id);
        assert.deepEqual([x.validoFino, x.prorogaAtto], ['2025-02-28', 'DGR 99']);
        // Emptying both fields clears the validity.
        await r.locator('button[name=proroga]').click();
        await scriviData(dlg.locator('input[name=validoFino]'), '');
        await dlg.locator('input[name=atto]').fill(' ');
        await dlg.getByRole('button', { name: testo('com.salva') }).click();
        await dlg.waitFor({ state: 'detached' });
        x = (await ipc(server, 'list_prezzari')).find((p) => p.id === reg.id);
        assert.deepEqual([x.validoFino, x.prorogaAtto], [null, null]);
        await r.locator('.prz-validita').waitFor({ state: 'detached' });

        // Delete after confirmation.
        await n.locator('button[name=elimina]').click();
        await page.getByText(testo('prz.elimina.tit', 'Nazionale')).waitFor();
        await page.getByText(testo('prz.elimina.testo.molti', '0')).waitFor();
        await page.getByRole('button', { name: testo('prz.elimina.ok') }).click();
        await toast(page, testo('prz.eliminato'), 'success');
        await n.waitFor({ state: 'detached' });
        assert.equal((await ipc(server, 'list_prezzari')).length, 2);
        if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'prz-vista.png') });
      },
      { analisi: () => (reg ? [{ prezzarioId: reg.id, nome: 'x', analisi: 7, componenti: 9 }] : []) },
    );
  });

  test('a new library: its dialog, then its editor saves, filters and deletes items', async () => {
    await conProgramma(async ({ server, page }) => {
      await apriPrezzari(page, server);
      await page.locator('button[name=nuovaLibreria]').click();
      const dlg = page.locator('.modal');
      const nome = dlg.locator('input[name=nomeLibreria]');
      assert.equal(await nome.inputValue(), testo('prz.libreria.nomeDefault'));
      const crea = dlg.getByRole('button', { name: testo('prz.libreria.crea') });
      await nome.fill('   ');
      assert.equal(await crea.isDisabled(), true);
      await nome.press('Enter');
      assert.equal((await ipc(server, 'list_prezzari')).length, 1);
      await nome.fill(testo('prz.libreria.nomeDefault'));
      const elenco = page.waitForRequest('**/ipc/list_voci');
      await nome.press('Enter');
      await toast(page, testo('prz.libreria.creata'), 'success');
      assert.equal(JSON.parse((await elenco).postData()).limit, 2000);
      const editor = page.locator('[data-testid=libreria-editor]');
      await editor.getByText(testo('voci.vuoto')).waitFor();
      assert.equal(await editor.locator('.vista-titolo').textContent(), testo('prz.libreria.nomeDefault'));
      const lib = (await ipc(server, 'list_prezzari')).find((p) => p.nome === testo('prz.libreria.nomeDefault'));
      assert.ok(lib?.editable);

      // Two items; the newer one goes on top.
      await editor.locator('button[name=nuovaVoce]').click();
      await editor.locator('tbody tr[data-voce]').first().waitFor();
      await editor.locator('button[name=nuovaVoce]').click();
      await page.waitForFunction(() => document.querySelectorAll('[data-testid=libreria-editor] tr[data-voce]').length === 2);
      const prima = editor.locator('tbody tr[data-voce]').first();
      const id = await prima.getAttribute('data-voce');
      // A labour share set elsewhere survives the edits of the editor.
      await ipc(server, 'update_voce', { id, input: { descrizione: '', prezzo: 0, incidenzaMdo: 35 } });
      await page.locator('[data-testid=conteggio-voci]').getByText(testo('voci.sub.molti', 2)).waitFor();
      await editor.locator('button[name=indietro]').click();
      await page.locator(`tr[data-prezzario="${lib.id}"]`).click();
      await editor.locator('tbody tr[data-voce]').nth(1).waitFor();
      const riga = editor.locator(`tr[data-voce="${id}"]`);
      const salvata = () => page.waitForResponse('**/ipc/update_voce');
      let r = salvata();
      await riga.locator('input[name=codice]').fill('LIB.01');
      await riga.locator('textarea[name=descrizione]').click();
      await r;
      r = salvata();
      await riga.locator('textarea[name=descrizione]').fill('Muratura in mattoni pieni');
      await riga.locator('input[name=um]').click();
      await r;
      r = salvata();
      await riga.locator('input[name=um]').fill('m³');
      await riga.locator('input[name=prezzo]').click();
      await r;
      r = salvata();
      await riga.locator('input[name=prezzo]').fill('123,45');
      await riga.locator('input[name=prezzo]').press('Enter');
      await r;
      const voci = await ipc(server, 'list_voci', { prezzarioId: lib.id });
      const v = voci.find((x) => x.id === id);
      assert.deepEqual([v.codice, v.descrizione, v.um, v.prezzo, v.incidenzaMdo], ['LIB.01', 'Muratura in mattoni pieni', 'm³', 123.45, 35]);

      // The filter looks at code and description; the heading still counts everything.
      const filtro = editor.locator('input[name=filtroVoci]');
      await filtro.fill('MATTONI');
      await page.waitForFunction(() => document.querySelectorAll('[data-testid=libreria-editor] tr[data-voce]').length === 1);
      await filtro.fill('lib.0');
      await page.waitForFunction(() => document.querySelectorAll('[data-testid=libreria-editor] tr[data-voce]').length === 1);
      await filtro.fill('nulla di simile');
      await editor.getByText(testo('voci.vuoto.filtro')).waitFor();
      assert.equal(await page.locator('[data-testid=conteggio-voci]').textContent(), testo('voci.sub.molti', 2));
      await filtro.fill('');
      if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'prz-editor.png') });

      // Deleting asks first, naming the code.
      await riga.locator('button[name=eliminaVoce]').click();
      await page.getByText(testo('voci.elimina.tit', 'LIB.01')).waitFor();
      await page.getByRole('button', { name: testo('voci.elimina.ok') }).click();
      await riga.waitFor({ state: 'detached' });
      assert.equal((await ipc(server, 'list_voci', { prezzarioId: lib.id })).length, 1);
    });
  });

  test('the project lists: switches, drag to reorder, a refused change restored, the footer', async () => {
    await conProgramma(async ({ server, page }) => {
      const a = await ipc(server, 'create_libreria', { nome: 'Alfa' });
      const b = await ipc(server, 'create_libreria', { nome: 'Beta' });
      await ipc(server, 'create_voce', { prezzarioId: b.id, input: { descrizione: 'x', prezzo: 1 } });
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      const utente = (await ipc(server, 'list_prezzari')).find((x) => x.nome === 'Prezzario utente');
      await apriProgetto(page, server, 'Scuola', 'prezzari');
      const tab = page.locator('[data-testid=prezzari-progetto]');
      await tab.getByText(testo('prog.prz.intro')).waitFor();
      const ordine = async () => {
        const attive = await tab.locator('tr[data-attivo] .prz-nome').allTextContents();
        return attive;
      };
      // What the page sent, once the program has answered (and so stored it).
      const inviato = async (azione) => {
        const risposta = page.waitForResponse('**/ipc/set_project_prezzari');
        await azione();
        return JSON.parse((await risposta).request().postData()).prezzarioIds;
      };
      const progetto = async () => (await ipc(server, 'list_project_prezzari', { projectId: p.id })).map((x) => x.id);
      const interruttore = (id) => tab.locator(`tr[data-prezzario="${id}"] input[name=attivo]`);
      const base = (await progetto());
      // Switch on Beta then Alfa: each goes last.
      let ids = await inviato(() => interruttore(b.id).click());
      assert.deepEqual(ids, [...base, b.id]);
      ids = await inviato(() => interruttore(a.id).click());
      assert.deepEqual(ids, [...base, b.id, a.id]);
      assert.deepEqual(await progetto(), [...base, b.id, a.id]);
      // Off and on again: last again.
      ids = await inviato(() => interruttore(b.id).click());
      ids = await inviato(() => interruttore(b.id).click());
      assert.deepEqual(ids, [...base, a.id, b.id]);
      assert.deepEqual(await ordine(), [...base.map(() => 'Prezzario utente'), 'Alfa', 'Beta']);
      // Inactive rows have no handle and are not draggable.
      if (!base.includes(utente.id)) {
        assert.equal(await tab.locator(`tr[data-prezzario="${utente.id}"]`).getAttribute('draggable'), 'false');
      }
      // Dragging Beta onto Alfa puts it in Alfa's place.
      ids = await inviato(() =>
        tab.locator(`tr[data-prezzario="${b.id}"] .prz-maniglia`).dragTo(tab.locator(`tr[data-prezzario="${a.id}"]`)),
      );
      assert.deepEqual(ids, [...base, b.id, a.id]);
      assert.deepEqual(await progetto(), [...base, b.id, a.id]);
      const piede = tab.locator('[data-testid=piede-prezzari]');
      assert.match(await piede.textContent(), new RegExp(`${testo('prog.prz.attivi')} ${base.length + 2} ${testo('prog.prz.suTot')} 3 · ${testo('prog.prz.vociDisp')} 1`));

      // A refused change brings the previous order back and says why.
      await page.route('**/ipc/set_project_prezzari', (route) => route.fulfill(err('disco pieno')));
      await interruttore(a.id).click();
      await toast(page, 'disco pieno', 'error');
      await tab.locator(`tr[data-prezzario="${a.id}"][data-attivo]`).waitFor();
      assert.deepEqual(await progetto(), [...base, b.id, a.id]);
      if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'prz-progetto.png') });
    });
  });

  test('a switch waits for the project’s choice of lists: pressed before it, it would drop the lists chosen', async () => {
    await conProgramma(async ({ server, page }) => {
      const a = await ipc(server, 'create_libreria', { nome: 'Alfa' });
      const b = await ipc(server, 'create_libreria', { nome: 'Beta' });
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await ipc(server, 'set_project_prezzari', { projectId: p.id, prezzarioIds: [a.id] });
      // The project's choice comes late, as from a busy program; every list comes at once.
      const letture = { chieste: 0, date: 0 };
      await trattieni(page, '**/ipc/list_project_prezzari', async (route) => {
        letture.chieste++;
        const risposta = await route.fetch();
        await pausa(1500);
        await route.fulfill({ response: risposta });
        letture.date++;
      });
      await apriProgetto(page, server, 'Scuola', 'prezzari');
      const tab = page.locator('[data-testid=prezzari-progetto]');
      const inviato = page.waitForRequest('**/ipc/set_project_prezzari');
      await tab.locator(`tr[data-prezzario="${b.id}"] input[name=attivo]`).click();
      assert.deepEqual((await inviato).postDataJSON().prezzarioIds, [a.id, b.id]);
      await tab.locator(`tr[data-prezzario="${b.id}"][data-attivo]`).waitFor();
      assert.deepEqual(await tab.locator('tr[data-attivo] .prz-nome').allTextContents(), ['Alfa', 'Beta']);
      const progetto = async () => (await ipc(server, 'list_project_prezzari', { projectId: p.id })).map((x) => x.id);
      await attendiChe(progetto, (ids) => ids.length === 2, 'the choice was not stored');
      assert.deepEqual(await progetto(), [a.id, b.id]);
      // Every reading of the choice held back has had its answer.
      await attendiChe(() => letture.date === letture.chieste, Boolean, 'the held answers never reached the page');
    });
  });

  test('the search-table card counts the lists and rebuilds the tables', async () => {
    await conProgramma(async ({ server, page }) => {
      await ipc(server, 'create_libreria', { nome: 'Alfa' });
      const stato = await ipc(server, 'indici_prezzari_stato');
      await caricaPagina(page, server);
      await page.click('[data-vista=preferenze]');
      const carta = page.locator('[data-card=indici]');
      await carta.getByText(testo('pref.indici.titolo')).waitFor();
      const conta = carta.locator('[data-testid=conteggio-indici]');
      await conta.waitFor();
      assert.equal(await conta.textContent(), testo(`pref.indici.conteggio.${stato.prezzari === 1 ? 'uno' : 'molti'}`, stato.prezzari, stato.conIndice));
      const bottone = carta.locator('button[name=ricostruisciIndici]');
      await trattieni(page, '**/ipc/indici_prezzari_ricostruisci', async (route) => {
        await pausa(400);
        await route.continue();
      });
      await bottone.click();
      await carta.getByRole('button', { name: testo('pref.indici.lavoro') }).waitFor();
      assert.equal(await bottone.isDisabled(), true);
      await toast(page, testo('pref.indici.fatto'), 'success');
      assert.equal(await bottone.textContent(), testo('pref.indici.rifai'));
      assert.equal(await conta.textContent(), testo('pref.indici.conteggio.molti', 2, 2));
      assert.equal(await conta.getAttribute('class'), 'nota');
    });
  });

  test('the catalogue box: editions, states, a queue of three with one failure, across views', async () => {
    const ed = (listinoId, nome, edizione, stato, extra = {}) => ({
      listinoId, nome, fonte: `Regione ${nome}`, regione: nome, edizione, revisione: 1, anno: 2025,
      url: `https://cat.test/${listinoId}-${edizione}.pkg`, byte: 2_097_152, sha256: 'ab', voci: 1234,
      stato, edizioneInstallata: null, ultima: false, ...extra,
    });
    const vista = (aggiornamenti) => ({ online: true, generato: '2026-12-01', aggiornamenti, nota: null });
    const tutte = [
      ed('lom', 'Lombardia', '9', 'nuovo'),
      ed('lom', 'Lombardia', '10', 'nuovo'),
      ed('pie', 'Piemonte', '2023', 'nuovo', { edizioneInstallata: '2024' }),
      ed('pie', 'Piemonte', '2024', 'installato', { edizioneInstallata: '2024' }),
      ed('tos', 'Toscana', '2025', 'aggiornamento', { edizioneInstallata: '2024', byte: 1_000_000 }),
      ed('ven', 'Veneto', '1', 'nuovo', { byte: 0, voci: null }),
    ];
    let risposta = vista(tutte);
    const letture = [];
    const attese = new Map();
    const scaricati = [];
    await conProgramma(async ({ server, page }) => {
      await page.route('**/ipc/catalogo_prezzari', (route) => {
        letture.push(JSON.parse(route.request().postData()).forza);
        return route.fulfill(ok(risposta));
      });
      await trattieni(page, '**/ipc/scarica_prezzario', async (route) => {
        const { url } = JSON.parse(route.request().postData());
        scaricati.push(url);
        const esito = await new Promise((r) => attese.set(url, r));
        await route.fulfill(esito);
      });
      const libera = async (url, esito) => {
        while (!attese.has(url)) await pausa(20);
        attese.get(url)(esito);
        attese.delete(url);
      };
      await apriPrezzari(page, server);
      const cat = page.locator('[data-testid=catalogo]');
      await cat.locator('tbody tr').nth(2).waitFor();
      // One line per list, its newest edition; the installed one's older edition hidden.
      assert.deepEqual(await cat.locator('tbody tr td:nth-child(2)').allTextContents(), ['10', '2025', '1']);
      await cat.getByText(testo('cat.nota.nascoste', 2)).waitFor();
      await cat.getByText(testo('cat.generato', '2026-12-01')).waitFor();
      const riga = (listino, edizione) => cat.locator(`tr[data-url="https://cat.test/${listino}-${edizione}.pkg"]`);
      assert.equal(await riga('tos', '2025').locator('td').nth(3).textContent(), '1,0 MB');
      assert.equal(await riga('lom', '10').locator('td').nth(3).textContent(), '2,0 MB');
      assert.equal(await riga('ven', '1').locator('td').nth(3).textContent(), '—');
      assert.equal(await riga('ven', '1').locator('td').nth(2).textContent(), '—');
      assert.equal(await riga('tos', '2025').locator('.pill-info').textContent(), testo('cat.stato.aggiorna', '2024'));
      assert.equal(await riga('tos', '2025').getByRole('button').textContent(), testo('cat.aggiorna'));
      assert.equal(await riga('lom', '10').locator('.pill').textContent(), testo('cat.stato.nuovo'));
      // The frame counts the same lines.
      assert.equal(await page.locator('[data-vista=prezzari] .nav-conteggio').textContent(), '3');
      // Every edition not installed, the older one marked.
      await cat.locator('input[name=mostraTutte]').check();
      await riga('pie', '2023').waitFor();
      assert.equal(await riga('pie', '2023').locator('.pill').textContent(), testo('cat.stato.precedente', '2024'));
      assert.equal(await riga('pie', '2023').getByRole('button').getAttribute('title'), testo('cat.arretrata.tit'));
      assert.equal(await riga('pie', '2023').getByRole('button').textContent(), testo('cat.scarica'));
      assert.equal(await cat.locator('tbody tr').count(), 5);
      await cat.locator('input[name=mostraTutte]').uncheck();

      // Three downloads queued at once, run one after the other.
      await cat.getByRole('button', { name: testo('cat.scaricaTutti', 3) }).click();
      await riga('lom', '10').getByText(testo('cat.scarico')).waitFor();
      assert.equal(await riga('tos', '2025').textContent().then((x) => x.includes(testo('cat.inAttesa'))), true);
      await riga('ven', '1').getByText(testo('cat.inAttesa')).waitFor();
      await cat.getByText(testo('cat.coda.restanti', 3) + testo('cat.coda.verifica')).waitFor();
      assert.equal(await cat.locator('button[name=controllaCatalogo]').isDisabled(), true);
      await page.evaluate(() =>
        window.__tarvomelinEvent('prezzario-download', { url: 'https://cat.test/lom-10.pkg', scaricati: 1_048_576, totale: 2_097_152 }),
      );
      await riga('lom', '10').getByText(testo('cat.scarico.pct', 50)).waitFor();
      if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'prz-catalogo.png') });
      // The row says "downloading" before its request leaves the page.
      await attendiChe(() => scaricati.length, (n) => n > 0, 'the first download never left the page');
      assert.deepEqual(scaricati, ['https://cat.test/lom-10.pkg']);

      // Leaving the view does not stop the queue; its messages still show.
      await page.click('[data-vista=progetti]');
      await libera('https://cat.test/lom-10.pkg', ok({ id: 'x1', nome: 'Lombardia', vociCount: 12345 }));
      await toast(page, testo('cat.scaricato.molti', '12.345', 'Lombardia'), 'success');
      await page.click('[data-vista=prezzari]');
      await riga('tos', '2025').getByText(testo('cat.scarico')).waitFor();
      await riga('ven', '1').getByText(testo('cat.inAttesa')).waitFor();
      await libera('https://cat.test/tos-2025.pkg', err('rete giù'));
      await toast(page, 'Toscana 2025: rete giù', 'error');
      risposta = vista([ed('ven', 'Veneto', '1', 'nuovo', { byte: 0, voci: null })]);
      await libera('https://cat.test/ven-1.pkg', ok({ id: 'x2', nome: 'Veneto', vociCount: 5 }));
      await toast(page, testo('cat.scaricato.molti', '5', 'Veneto'), 'success');
      await toast(page, testo('cat.fatto', 2) + testo('cat.fatto.falliti', 1), 'error');
      // The forced reading at the end; the frame's count follows it.
      await page.waitForFunction(() => document.querySelector('[data-vista=prezzari] .nav-conteggio')?.textContent === '1');
      assert.equal(letture.at(-1), true);
      assert.deepEqual(scaricati, ['https://cat.test/lom-10.pkg', 'https://cat.test/tos-2025.pkg', 'https://cat.test/ven-1.pkg']);
      await cat.locator('.cat-coda').waitFor({ state: 'detached' });

      // Cancelling drops the waiting one and keeps the current; one download, no summary.
      risposta = vista([ed('ven', 'Veneto', '1', 'nuovo'), ed('tos', 'Toscana', '2025', 'nuovo')]);
      await cat.locator('button[name=controllaCatalogo]').click();
      await riga('tos', '2025').waitFor();
      await riga('ven', '1').getByRole('button').click();
      await riga('tos', '2025').getByRole('button').click();
      await riga('tos', '2025').getByText(testo('cat.inAttesa')).waitFor();
      await cat.getByRole('button', { name: testo('cat.coda.annulla', 1) }).click();
      await riga('tos', '2025').getByRole('button', { name: testo('cat.scarica') }).waitFor();
      await cat.getByText(testo('cat.coda.continua') + testo('cat.coda.verifica')).waitFor();
      const prima = letture.length;
      await libera('https://cat.test/ven-1.pkg', ok({ id: 'x3', nome: 'Veneto', vociCount: 5 }));
      await page.waitForFunction((n) => n, true);
      while (letture.length === prima) await pausa(20);
      assert.equal(scaricati.filter((u) => u.includes('tos')).length, 1);
      await pausa(300);
      assert.equal(await page.locator('.toast', { hasText: testo('cat.fatto', 1) }).count(), 0);

      // A failed reading shows its text and keeps the toolbar.
      await page.unroute('**/ipc/catalogo_prezzari');
      await page.route('**/ipc/catalogo_prezzari', (route) => route.fulfill(err('server irraggiungibile')));
      await cat.locator('button[name=controllaCatalogo]').click();
      await cat.getByText(testo('cat.err.catalogo', 'server irraggiungibile')).waitFor();
      await cat.getByText(testo('cat.generato', '2026-12-01')).waitFor();
    });
  });

  test('the item search panel: pause, lists, late answers, groups, keys, insertion', async () => {
    await conProgramma(async ({ server, page, sql }) => {
      const lib = await ipc(server, 'create_libreria', { nome: 'Lib A' });
      const voce = (codice, descrizione, prezzo) =>
        ipc(server, 'create_voce', { prezzarioId: lib.id, input: { codice, descrizione, um: 'm²', prezzo } });
      await voce('A.01.002.a', 'Muratura di mattoni pieni ‖ spessore 12 cm', 50);
      await voce('A.01.002.b', 'Muratura di mattoni pieni ‖ spessore 25 cm', 80);
      await voce('A.01.002.c', 'Muratura di mattoni pieni ‖ spessore 38 cm', 110);
      const scavo = await voce('C.1', 'Scavo a sezione obbligata in terreno', 12);
      await voce('B.1', 'Intonaco civile', 20);
      sql(`UPDATE voci_prezzo SET introduzione='Scavo a sezione', tol=1 WHERE id='${scavo.id}'`);
      const p = await ipc(server, 'create_project', { input: { name: 'Con listini' } });
      const vuoto = await ipc(server, 'create_project', { input: { name: 'Senza listini' } });
      await ipc(server, 'set_project_prezzari', { projectId: p.id, prezzarioIds: [lib.id] });
      await ipc(server, 'set_project_prezzari', { projectId: vuoto.id, prezzarioIds: [] });

      const richieste = [];
      page.on('request', (r) => {
        if (r.url().endsWith('/ipc/search_voci')) richieste.push(JSON.parse(r.postData()));
      });
      // The answer for "intonaco" comes late, after the newer search.
      await trattieni(page, '**/ipc/search_voci', async (route) => {
        if (JSON.parse(route.request().postData()).query === 'intonaco') await pausa(900);
        await route.continue();
      });
      await caricaPagina(page, server);
      await bridge(page);
      await page.evaluate((id) => window.__tarvomelinProva.montaRicercaVoci(id), p.id);
      const pannello = page.locator('[data-testid=ricerca-voci]');
      const campo = pannello.locator('input[name=cercaVoci]');
      await page.waitForFunction(() => document.querySelectorAll('[data-testid=ricerca-voci] option').length === 2);
      assert.equal(await pannello.locator('option').first().textContent(), testo('cerca.tuttiProgetto'));
      // The field takes the focus in an effect run after the lists are drawn.
      await attendiChe(() => campo.evaluate((e) => e === document.activeElement), Boolean, 'the search field is not focused');

      await campo.pressSequentially('m');
      await pannello.getByText(testo('cerca.troppoCorto')).waitFor();
      await pausa(250);
      assert.equal(richieste.length, 0);
      // The rest of the word in one go: keys typed one by one on a busy machine can come further
      // apart than the pause, each then a search of its own.
      await page.keyboard.insertText('uratura');
      await pannello.locator('.cerca-gruppo').waitFor();
      assert.equal(richieste.length, 1);
      assert.deepEqual(richieste[0], {
        query: 'muratura', prezzarioId: null, prezzarioIds: [lib.id], mode: 'all', field: 'both', limit: 80,
      });
      const gruppo = pannello.locator('.cerca-gruppo');
      assert.equal(await gruppo.getAttribute('data-articolo'), 'A.01.002');
      await gruppo.getByText(testo('cerca.varianti.molti', 3)).waitFor();
      assert.equal(await gruppo.locator('.cerca-variante').count(), 3);
      assert.equal(await gruppo.locator('.cerca-intro mark').textContent(), 'Muratura');
      await pannello.getByText(testo('cerca.risultati.molti', 3) + testo('cerca.aiutoTasti')).waitFor();
      if (process.env.TARVOMELIN_SCREENSHOT_DIR) await page.screenshot({ path: join(process.env.TARVOMELIN_SCREENSHOT_DIR, 'prz-ricerca.png') });

      // Inserting the second variant inserts the introduction, a space and the variant.
      await gruppo.locator('.cerca-variante').nth(1).hover();
      await gruppo.locator('.cerca-variante').nth(1).getByRole('button', { name: testo('cerca.inserisci') }).click();
      let inserite = await page.evaluate(() => window.__tarvomelinProva.vociInserite.map((v) => [v.codice, v.descrizione]));
      assert.deepEqual(inserite, [['A.01.002.b', 'Muratura di mattoni pieni spessore 25 cm']]);
      // Keys: down to the last and no further, Enter inserts it.
      await campo.focus();
      for (let i = 0; i < 4; i++) await campo.press('ArrowDown');
      await campo.press('ArrowUp');
      await campo.press('ArrowDown');
      await campo.press('Enter');
      inserite = await page.evaluate(() => window.__tarvomelinProva.vociInserite.map((v) => v.codice));
      assert.deepEqual(inserite, ['A.01.002.b', 'A.01.002.c']);

      // The mode re-runs the search; choosing one list sends it alone.
      const n = richieste.length;
      await pannello.locator('[data-modo=any]').click();
      while (richieste.length === n) await pausa(20);
      assert.equal(richieste.at(-1).mode, 'any');
      await pannello.locator('select[name=elencoRicerca]').selectOption(lib.id);
      while (richieste.length === n + 1) await pausa(20);
      assert.deepEqual([richieste.at(-1).prezzarioId, richieste.at(-1).prezzarioIds], [lib.id, null]);
      await pannello.locator('select[name=elencoRicerca]').selectOption('');
      await pannello.locator('[data-modo=all]').click();

      // A late answer of a replaced search is ignored.
      await campo.fill('intonaco');
      while (!richieste.some((r) => r.query === 'intonaco')) await pausa(20);
      await campo.fill('scavo');
      const riga = pannello.locator('.cerca-riga').first();
      await riga.locator('.cerca-descrizione strong').waitFor();
      await pausa(1200);
      assert.equal(await pannello.locator('.cerca-riga').count(), 1);
      assert.equal(await riga.locator('.cerca-codice').textContent(), 'C.1');
      // The introduction block: introduction, then the variant in bold; the TOL tag.
      assert.equal(await riga.locator('.cerca-descrizione strong').textContent(), 'obbligata in terreno');
      assert.equal(await riga.locator('.cerca-tol').textContent(), 'TOL 1');
      assert.ok((await riga.locator('.cerca-tol').getAttribute('title')).startsWith('Opere edili'));
      await campo.press('Enter');
      inserite = await page.evaluate(() => window.__tarvomelinProva.vociInserite.at(-1).descrizione);
      assert.equal(inserite, 'Scavo a sezione obbligata in terreno');

      // Only an introduction longer than 180 characters expands, by a click on it or its button.
      const intro = (n) => `Zoccolatura ${'x'.repeat(n - 12)}`;
      await voce('D.1.a', `${intro(180)} ‖ corta`, 1);
      await voce('E.1.a', `${intro(181)} ‖ lunga`, 1);
      await campo.fill('zoccolatura');
      const corta = pannello.locator('.cerca-gruppo[data-articolo="D.1"]');
      const lunga = pannello.locator('.cerca-gruppo[data-articolo="E.1"]');
      await lunga.waitFor();
      assert.equal(await corta.locator('button[name=espandi]').count(), 0);
      await corta.locator('.cerca-intro').click();
      assert.match(await corta.locator('.cerca-intro').getAttribute('class'), /chiusa/);
      await lunga.locator('.cerca-intro').click();
      assert.doesNotMatch(await lunga.locator('.cerca-intro').getAttribute('class'), /chiusa/);
      assert.equal(await lunga.locator('button[name=espandi]').textContent(), testo('cerca.comprimi'));
      await lunga.locator('button[name=espandi]').click();
      assert.match(await lunga.locator('.cerca-intro').getAttribute('class'), /chiusa/);
      assert.equal(await lunga.locator('button[name=espandi]').textContent(), testo('cerca.espandi'));

      // Deleting back to one character clears the hits.
      await campo.fill('s');
      await pannello.getByText(testo('cerca.troppoCorto')).waitFor();
      assert.equal(await pannello.locator('.cerca-riga').count(), 0);

      // A project without lists searches them all; the window's focus reloads the lists.
      await page.evaluate((id) => window.__tarvomelinProva.montaRicercaVoci(id), vuoto.id);
      await page.waitForFunction(
        (t) => document.querySelector('[data-testid=ricerca-voci] option')?.textContent === t,
        testo('cerca.tutti'),
      );
      const m = richieste.length;
      await pannello.locator('input[name=cercaVoci]').fill('civile');
      while (richieste.length === m) await pausa(20);
      assert.equal(richieste.at(-1).prezzarioIds, null);
      const ricarica = page.waitForRequest('**/ipc/list_project_prezzari');
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await ricarica;
    });
  });
});
