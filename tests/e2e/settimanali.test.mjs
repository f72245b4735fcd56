// The weekly lists in Chromium against the real program: the weeks of the side panel and the
// current week on the local calendar, the lines and their saving, the hours of the week, the
// deletions, the note, and the card of the documents tab with its two files.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, conProva, fattoDopoLaLista, salvaDalDialogo, testo, trattieniLaLista } from './pagina.mjs';

const spazi = (s) => (s ?? '').replace(/[\s\u00a0\u202f]+/g, ' ').trim();

/** Types `valore` into a field and leaves it, as a user would. */
async function scrivi(campo, valore) {
  await campo.focus();
  await campo.fill(valore);
  await campo.press('Tab');
}

/** The project's lines once `pronte(righe)` holds: saves are sent without waiting. */
async function righeQuando(server, listaId, pronte) {
  let righe = [];
  for (let i = 0; i < 100; i++) {
    righe = await ipc(server, 'list_righe_settimanali', { listaId });
    if (pronte(righe)) return righe;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`lines never reached the expected state: ${JSON.stringify(righe)}`);
}

describe('weekly lists', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  test('weeks on the local calendar, lines, hours, deletions and the note', async () => {
    const opzioni = { nome: 'sett', viewport: { width: 1500, height: 900 }, timezoneId: 'Europe/Rome' };
    await conProva(browser, opzioni, async ({ server, page }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await ipc(server, 'create_lista_settimanale', { projectId: p.id, dataInizio: '2024-11-18' });
      const vecchia = await ipc(server, 'create_lista_settimanale', { projectId: p.id, dataInizio: '2024-11-25' });
      // Sunday 8 December at 00:30 in Rome, still Saturday in UTC: the week began on the 2nd.
      await page.clock.setFixedTime(new Date('2024-12-07T23:30:00Z'));
      await apriProgetto(page, server, 'Scuola', 'dl');
      await page.locator('.dl-sotto [data-sotto=settimanali]').click();

      const pannello = page.locator('.sett .ctx');
      const voci = pannello.locator('.dl-cert-voce');
      await voci.nth(1).waitFor();
      const dal = (iso) => page.evaluate(
        (d) => new Date(d).toLocaleDateString('it-IT', { day: '2-digit', month: 'short', year: 'numeric', timeZone: 'UTC' }),
        iso,
      );
      assert.deepEqual((await voci.allTextContents()).map(spazi), [
        `${testo('sett.dal', await dal('2024-11-18'))}✕`,
        `${testo('sett.dal', await dal('2024-11-25'))}✕`,
      ]);
      // The latest week is chosen.
      assert.equal(await page.locator('.sett-editor').getAttribute('data-lista'), vecchia.id);

      const nuova = pannello.getByRole('button', { name: testo('sett.nuova') });
      await nuova.click();
      await voci.nth(2).waitFor();
      const liste = await ipc(server, 'list_liste_settimanali', { projectId: p.id });
      assert.deepEqual(liste.map((l) => l.dataInizio), ['2024-11-18', '2024-11-25', '2024-12-02']);
      await page.locator(`.sett-editor[data-lista="${liste[2].id}"]`).waitFor();
      // A second press only chooses the same week.
      await voci.nth(0).locator('.dl-cert-nome').click();
      await nuova.click();
      await page.locator(`.sett-editor[data-lista="${liste[2].id}"]`).waitFor();
      assert.equal(await voci.count(), 3);
      assert.equal((await ipc(server, 'list_liste_settimanali', { projectId: p.id })).length, 3);

      const editor = page.locator('.sett-editor');
      assert.equal(await editor.getByLabel(testo('sett.dataInizio'), { exact: true }).inputValue(), '02/12/2024');
      assert.deepEqual(await editor.locator('thead th.sett-giorno small').allTextContents(), [
        '2/12', '3/12', '4/12', '5/12', '6/12', '7/12', '8/12',
      ]);
      await editor.getByText(testo('sett.vuoto.righe')).waitFor();
      assert.deepEqual(await editor.locator('.barra-strumenti button').allTextContents(), [
        `+ ${testo('sett.tipo.operaio')}`,
        `+ ${testo('sett.tipo.nolo')}`,
        `+ ${testo('sett.tipo.provvista')}`,
      ]);

      // A worker of 8 hours on five days and a supply of 3: 40 hours in the week.
      await editor.getByRole('button', { name: `+ ${testo('sett.tipo.operaio')}` }).click();
      const mario = editor.locator('tbody tr[data-riga]').nth(0);
      await mario.waitFor();
      assert.equal(await mario.locator('textarea[name=qualifica]').getAttribute('placeholder'), testo('sett.qualifica.ph.operaio'));
      await scrivi(mario.locator('textarea[name=nominativo]'), 'Mario Rossi');
      await scrivi(mario.locator('textarea[name=lavorazione]'), 'Murature');
      for (const g of ['g1', 'g2', 'g3', 'g4', 'g5']) await scrivi(mario.locator(`input[name=${g}]`), '8');
      await scrivi(mario.locator('input[name=g6]'), '-3');
      await editor.getByRole('button', { name: `+ ${testo('sett.tipo.provvista')}` }).click();
      const sabbia = editor.locator('tbody tr[data-riga]').nth(1);
      await sabbia.waitFor();
      await scrivi(sabbia.locator('input[name=g2]'), '3');
      // A supply's second field is its unit: it invites "u.m." and stores `um`.
      assert.equal(await sabbia.locator('textarea[name=qualifica]').count(), 0);
      const um = sabbia.locator('textarea[name=um]');
      assert.equal(await um.getAttribute('placeholder'), testo('sett.qualifica.ph.provvista'));
      await scrivi(um, 'm³');
      await editor.locator('.sett-ore', { hasText: testo('sett.ore.molti', '40,0') }).waitFor();
      assert.equal(spazi(await mario.locator('[data-campo=totale]').textContent()), '40,0');

      const listaId = liste[2].id;
      const righe = await righeQuando(
        server,
        listaId,
        (r) => r.length === 2 && r[0].g5 === 8 && r[1].g2 === 3 && r[1].um === 'm³',
      );
      assert.deepEqual(
        { ...righe[0], id: undefined },
        {
          id: undefined, listaId, tipo: 'operaio', nominativo: 'Mario Rossi', qualifica: '', lavorazione: 'Murature',
          um: '', g1: 8, g2: 8, g3: 8, g4: 8, g5: 8, g6: 0, g7: 0, posizione: 0,
        },
      );
      assert.equal(righe[1].tipo, 'provvista');
      assert.equal(righe[1].qualifica, '');

      // The kind is saved as soon as it changes; an emptied day saves 0.
      await sabbia.locator('select[name=tipo]').selectOption('nolo');
      await editor.locator('.sett-ore', { hasText: testo('sett.ore.molti', '43,0') }).waitFor();
      await scrivi(sabbia.locator('input[name=g2]'), '');
      await righeQuando(server, listaId, (r) => r[1]?.tipo === 'nolo' && r[1].g2 === 0);
      // Another kind shows the qualification again; the unit stays as it was stored.
      assert.equal(await sabbia.locator('textarea[name=qualifica]').inputValue(), '');
      assert.equal((await ipc(server, 'list_righe_settimanali', { listaId }))[1].um, 'm³');

      // An empty line goes without asking; a named one after the confirmation.
      await editor.getByRole('button', { name: `+ ${testo('sett.tipo.nolo')}` }).click();
      await editor.locator('tbody tr[data-riga]').nth(2).waitFor();
      await editor.locator('tbody tr[data-riga]').nth(2).getByRole('button', { name: testo('sett.riga.elimina.hint') }).click();
      await righeQuando(server, listaId, (r) => r.length === 2);
      assert.equal(await page.locator('.modal[role=dialog]').count(), 0);
      await mario.getByRole('button', { name: testo('sett.riga.elimina.hint') }).click();
      const dialogo = page.locator('.modal[role=dialog]');
      await dialogo.getByText(testo('sett.riga.elimina.tit', 'Mario Rossi')).waitFor();
      await dialogo.getByRole('button', { name: testo('sett.riga.elimina.ok') }).click();
      await righeQuando(server, listaId, (r) => r.length === 1);
      await editor.locator('.sett-ore', { hasText: testo('sett.ore.molti', '0,0') }).waitFor();

      // The note is saved when it loses focus.
      const note = editor.getByLabel(testo('sett.note'), { exact: true });
      await note.fill('Pioggia giovedì');
      assert.equal((await ipc(server, 'list_liste_settimanali', { projectId: p.id }))[2].note, '');
      await note.press('Tab');
      for (let i = 0; i < 100; i++) {
        if ((await ipc(server, 'list_liste_settimanali', { projectId: p.id }))[2].note === 'Pioggia giovedì') break;
        await page.waitForTimeout(50);
      }
      assert.equal((await ipc(server, 'list_liste_settimanali', { projectId: p.id }))[2].note, 'Pioggia giovedì');

      // Monday 9 December at 00:30 in Rome: the new week starts that day.
      await page.clock.setFixedTime(new Date('2024-12-08T23:30:00Z'));
      await nuova.click();
      await voci.nth(3).waitFor();
      assert.equal((await ipc(server, 'list_liste_settimanali', { projectId: p.id }))[3].dataInizio, '2024-12-09');

      // Deleting a week after the confirmation chooses the latest left.
      await voci.nth(3).getByRole('button', { name: testo('sett.elimina.hint') }).click();
      await dialogo.getByText(testo('sett.elimina.tit', await dal('2024-12-09'))).waitFor();
      await dialogo.getByRole('button', { name: testo('sett.elimina.ok') }).click();
      await voci.nth(3).waitFor({ state: 'detached' });
      await page.locator(`.sett-editor[data-lista="${listaId}"]`).waitFor();
    });
  });

  // A week, or a line of a week, made while its list is on its way: that list, read before the
  // new one existed, must not take it off the screen.
  for (const caso of [
    {
      cosa: 'a week',
      lista: 'list_liste_settimanali',
      nuovo: 'create_lista_settimanale',
      premi: (page) => page.locator('button[name=nuova-settimana]').click(),
      mostrato: (page) => page.locator('.sett .ctx .dl-cert-voce.attiva'),
    },
    {
      cosa: 'a line',
      lista: 'list_righe_settimanali',
      nuovo: 'create_riga_settimanale',
      prima: (server, p) => ipc(server, 'create_lista_settimanale', { projectId: p.id, dataInizio: '2026-03-02' }),
      premi: (page) => page.locator('.sett-editor .barra-strumenti button').first().click(),
      mostrato: (page) => page.locator('.sett-tabella tbody tr').filter({ hasNot: page.locator('td.nota') }),
    },
  ]) {
    test(`${caso.cosa} made while its list is on its way is made after it arrives, and stays`, async () => {
      await conProva(browser, { nome: 'sett-presto', viewport: { width: 1500, height: 900 } }, async ({ server, page }) => {
        const p = await ipc(server, 'create_project', { input: { name: 'Presto' } });
        await caso.prima?.(server, p);
        const stato = await trattieniLaLista(page, caso.lista, caso.nuovo);
        await apriProgetto(page, server, 'Presto', 'dl');
        await page.locator('.dl-sotto [data-sotto=settimanali]').click();
        await caso.premi(page);
        await fattoDopoLaLista(stato, caso.mostrato(page), caso.cosa);
      });
    });
  }

  test('the hours of a line and of the week as the list prints them', async () => {
    await conProva(browser, { nome: 'sett-ore', viewport: { width: 1500, height: 900 } }, async ({ server, page, dataDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      const lista = await ipc(server, 'create_lista_settimanale', { projectId: p.id, dataInizio: '2024-12-02' });
      const linee = [
        ['Mario Rossi', [8, 7.25, 0, 0, 0]],
        ['Luca Bianchi', [8, 8, 8, 8, 8.5]],
      ];
      for (const [nominativo, [g1, g2, g3, g4, g5]] of linee) {
        const riga = await ipc(server, 'create_riga_settimanale', { listaId: lista.id, tipo: 'operaio' });
        await ipc(server, 'update_riga_settimanale', {
          id: riga.id,
          input: { tipo: 'operaio', nominativo, qualifica: '', lavorazione: '', um: '', g1, g2, g3, g4, g5, g6: 0, g7: 0 },
        });
      }
      await apriProgetto(page, server, 'Scuola', 'dl');
      await page.locator('.dl-sotto [data-sotto=settimanali]').click();
      const editor = page.locator(`.sett-editor[data-lista="${lista.id}"]`);
      await editor.locator('tbody tr[data-riga]').nth(1).waitFor();
      assert.deepEqual((await editor.locator('tbody tr[data-riga] [data-campo=totale]').allTextContents()).map(spazi), ['15,25', '40,5']);
      assert.equal(spazi(await editor.locator('.sett-ore').textContent()), testo('sett.ore.molti', '55,75'));

      // The print states the same hours.
      const pdf = `${dataDir}-lista.pdf`;
      await ipc(server, 'export_lista_settimanale_pdf', { id: lista.id, outPath: pdf });
      const stampa = spazi(execFileSync('pdftotext', ['-layout', pdf, '-']).toString());
      for (const ore of ['15,25 ore', '40,5 ore']) assert.ok(stampa.includes(ore), `${ore} in ${stampa}`);
    });
  });

  test('the weekly lists card: one line per week, PDF and Word', async () => {
    await conProva(browser, { nome: 'sett2' }, async ({ server, page, documentsDir }) => {
      const p = await ipc(server, 'create_project', { input: { name: 'Scuola' } });
      await apriProgetto(page, server, 'Scuola', 'elaborati');
      await page.locator('.elab-griglia').waitFor();
      assert.equal(await page.locator('[data-carta=settimanali]').count(), 0, 'no list, no card');

      const lista = await ipc(server, 'create_lista_settimanale', { projectId: p.id, dataInizio: '2024-12-02' });
      const riga = await ipc(server, 'create_riga_settimanale', { listaId: lista.id, tipo: 'operaio' });
      await ipc(server, 'update_riga_settimanale', {
        id: riga.id,
        input: { tipo: 'operaio', nominativo: 'Mario Rossi', qualifica: '', lavorazione: '', um: '', g1: 8, g2: 8, g3: 8, g4: 8, g5: 8, g6: 0, g7: 0 },
      });
      const sabbia = await ipc(server, 'create_riga_settimanale', { listaId: lista.id, tipo: 'provvista' });
      await ipc(server, 'update_riga_settimanale', {
        id: sabbia.id,
        input: { tipo: 'provvista', nominativo: 'Sabbia', qualifica: '', lavorazione: '', um: 'm³', g1: 12.5, g2: 0, g3: 0, g4: 0, g5: 0, g6: 0, g7: 0 },
      });
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      await page.locator('.navbar [data-scheda=elaborati]').click();
      const carta = page.locator('[data-carta=settimanali]');
      await carta.getByText(testo('elab.settimanali.tit'), { exact: true }).waitFor();
      assert.equal(await carta.locator('.pill').textContent(), 'All. II.14 art. 12 c.3');
      const data = await page.evaluate(() =>
        new Date('2024-12-02').toLocaleDateString('it-IT', { day: '2-digit', month: 'short', year: 'numeric', timeZone: 'UTC' }),
      );
      assert.deepEqual(await carta.locator('.elab-linea-nome').allTextContents(), [testo('elab.settimana', data)]);

      const nome = testo('elab.file.listaSett', '2024-12-02', 'Scuola');
      const pdf = await salvaDalDialogo(page, documentsDir, carta.getByRole('button', { name: 'PDF' }), `${nome}.pdf`, testo('elab.msg.pdf'));
      const testoPdf = execFileSync('pdftotext', [pdf, '-']).toString();
      assert.match(testoPdf, /40 ore/);
      assert.match(testoPdf, /12,5 m³/);
      const docx = await salvaDalDialogo(page, documentsDir, carta.getByRole('button', { name: 'Word' }), `${nome}.docx`, testo('elab.msg.listaSett'));
      assert.match(execFileSync('unzip', ['-p', docx, 'word/document.xml']).toString(), /LISTA SETTIMANALE DI OPERAI, NOLI E PROVVISTE/);
      assert.deepEqual(await ipc(server, 'list_documenti_emessi', { projectId: p.id }), []);
    });
  });
});
