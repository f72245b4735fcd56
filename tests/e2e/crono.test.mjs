// The schedule tab in Chromium against the real program, one walk per group of behaviours, each
// on a program started with its own data: the bills, the toolbar with the first-time card, the
// durations, the assignment dialog, the suspension notice with the foot, the safety block.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { attendiChe, conSchedaProgetto, euro, scriviData, scriviNumero, testo, trattieniIlPrimo } from './pagina.mjs';

const opzioni = (nome) => ({
  nome: `crono-${nome}`,
  viewport: { width: 1400, height: 900 },
  scheda: 'crono',
  pronta: (page) => page.locator('.crono, .crono-vuoto').first(),
});

/** A project with one bill: chapter "Scavi" with two rows, then a safety row without chapter. */
async function progetto(server, nome = 'Scuola') {
  const p = await ipc(server, 'create_project', { input: { name: nome } });
  const c = await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Lavori' } });
  const righe = [];
  for (const [descrizione, prezzo, capitolo, sicurezza] of [
    ['Scavo', 1000, 'Scavi', false],
    ['Rinterro', 3000, 'Scavi', false],
    ['Recinzione', 500, null, true],
  ])
    righe.push(
      await ipc(server, 'create_riga', {
        computoId: c.id,
        input: { descrizione, qty: 1, prezzoUnitario: prezzo, capitolo, sicurezza, incidenzaMdo: 50 },
      }),
    );
  return { p, c, righe };
}

const leggi = (server, c) => ipc(server, 'crono_leggi', { computoId: c.id });

/** The line of the schedule table holding `descrizione`. */
const riga = (page, descrizione) => page.locator('table.crono-tabella tbody tr', { hasText: descrizione });

/** Reloads the page on the project list and opens the schedule tab of `nome`. */
async function riapri(page, nome) {
  await page.reload();
  await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
  await page.locator('.prj-nome', { hasText: nome }).click();
  await page.locator('.navbar [data-scheda=crono]').click();
  await page.locator('.crono, .crono-vuoto').first().waitFor();
}

async function toast(page, messaggio) {
  await page.locator('.toast', { hasText: messaggio }).first().waitFor();
}

describe('schedule tab', { timeout: limite(300_000) }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('bills: none left, one without selector, two with a selector', () =>
    conSchedaProgetto(browser, opzioni('computi'), async ({ server, page, apri }) => {
      const { p } = await progetto(server);
      await apri('Scuola');
      await riga(page, 'Scavo').waitFor();
      assert.equal(await page.locator('select', { has: page.locator('option', { hasText: 'Lavori' }) }).count(), 0);

      await ipc(server, 'create_computo', { projectId: p.id, input: { titolo: 'Variante' } });
      await riapri(page, 'Scuola');
      const scelta = page.locator('select', { has: page.locator('option', { hasText: 'Variante' }) });
      assert.deepEqual(await scelta.locator('option').allTextContents(), ['Lavori', 'Variante']);
      // While the other bill's schedule is read, the first one's stays in sight, and its header
      // fields wait: a scale chosen then would go with the first bill's delivery date.
      // Held long enough for the walk to see the fields wait, on a busy machine too.
      const letture = await trattieniIlPrimo(page, 'crono_leggi', 5000);
      await scelta.selectOption({ label: 'Variante' });
      await page.locator('select[name=scala]:disabled').waitFor();
      await attendiChe(() => letture.length, (n) => n === 1, 'the second bill read');
      await page.locator('select[name=scala]:enabled').waitFor();
      await riga(page, 'Scavo').waitFor({ state: 'detached' });
      await page.getByText(testo('crono.stato.capitoli.molti', 0)).waitFor();

      // A project whose last bill is deleted in the bill tab.
      await ipc(server, 'create_project', { input: { name: 'Vuoto' } });
      await riapri(page, 'Vuoto');
      await page.locator('.navbar [data-scheda=computo]').click();
      await page.getByRole('button', { name: testo('computo.rail.computi'), exact: true }).click();
      await page.locator('.computo-voce.scelto').getByRole('button', { name: '✕' }).click();
      await page.getByRole('dialog').getByRole('button', { name: testo('prog.computo.elimina.ok') }).click();
      await page.getByText(testo('prog.computi.vuoto')).waitFor();
      await page.locator('.navbar [data-scheda=crono]').click();
      await page.getByText(testo('crono.nessunComputo'), { exact: true }).waitFor();
      assert.equal(await page.locator('table').count(), 0);
    }));

  test('toolbar and first-time card', () =>
    conSchedaProgetto(browser, opzioni('barra'), async ({ server, page, apri }) => {
      const { c } = await progetto(server);
      await apri('Scuola');
      const card = page.locator('.crono-prima');
      await card.getByText(testo('crono.primaVolta.tit')).waitFor();
      await card.getByText(testo('crono.primaVolta.serveTempo')).waitFor();
      assert.ok(await card.getByRole('button', { name: testo('crono.proponi') }).isDisabled());
      await page.getByText(testo('crono.stampaAltrove')).waitFor();
      const barra = page.locator('.crono-barra');
      assert.ok(await barra.getByRole('button', { name: testo('crono.ripartisci') }).isDisabled());
      const scala = page.getByLabel(testo('crono.scala'));
      assert.deepEqual(await scala.locator('option').allTextContents(), ['Adatta', 'Settimane', 'Mesi', 'Trimestri']);

      // The toolbar's button stays enabled and shows the program's refusal.
      await barra.getByRole('button', { name: testo('crono.proponi') }).click();
      await toast(page, 'errore: prima di proporre le durate serve il tempo utile in giorni');

      await scriviData(page.getByLabel(testo('crono.consegna')), '2025-03-03');
      await attendiChe(() => leggi(server, c), (d) => d.consegna === '2025-03-03', 'delivery date stored');

      // The contract time is a whole number of days: a word or a negative number is refused
      // in the field and leaves the stored value as it was.
      const tempo = page.getByLabel(testo('crono.tempoUtile'));
      await tempo.fill('90');
      await tempo.blur();
      await attendiChe(() => leggi(server, c), (d) => d.tempoUtileGg === 90, 'contract time stored');
      // A refused text puts back the time of the schedule on screen, which is read again after
      // the save: the reading must have arrived first.
      await attendiChe(() => tempo.inputValue(), (v) => v === '90', 'contract time shown');
      for (const [scritto, rifiuto] of [
        ['abc', testo('com.numeroNonValido', 'abc')],
        ['-5', testo('com.numeroFuoriIntervallo', '-5', '≥ 0')],
      ]) {
        await tempo.fill(scritto);
        await tempo.blur();
        await toast(page, rifiuto);
        assert.equal(await tempo.inputValue(), '90', scritto);
        assert.equal((await leggi(server, c)).tempoUtileGg, 90, scritto);
      }
      await tempo.fill('100');
      await tempo.blur();
      await card.getByText(testo('crono.primaVolta.serveTempo')).waitFor({ state: 'detached' });
      const letto = await attendiChe(() => leggi(server, c), (d) => d.tempoUtileGg === 100, 'contract time stored');
      // The field shows the schedule as read again after the save.
      await attendiChe(() => tempo.inputValue(), (v) => v === '100', 'contract time shown');
      // The stored "auto" became the scale in effect when the header was saved; the page shows
      // it once the save has answered.
      await attendiChe(() => scala.inputValue(), (v) => v === letto.scala, 'scale shown as stored');

      await card.getByRole('button', { name: testo('crono.proponi') }).click();
      await toast(page, testo('crono.msg.proposta'));
      await card.waitFor({ state: 'detached' });
      assert.ok((await leggi(server, c)).righe.filter((r) => !r.capitolo).every((r) => r.durataGg > 0));

      await scala.selectOption('trimestri');
      await attendiChe(() => leggi(server, c), (d) => d.scala === 'trimestri', 'scale stored');

      // A proposal asked for as the contract time is left waits for it: the durations are
      // proposed inside the time typed last, not the one stored before.
      await trattieniIlPrimo(page, 'crono_testata', 1500);
      await tempo.fill('30');
      await barra.getByRole('button', { name: testo('crono.proponi') }).click();
      await attendiChe(
        () => leggi(server, c),
        (d) => d.tempoUtileGg === 30 && d.oltreTermine === 0 && d.righe.filter((r) => !r.capitolo).every((r) => r.durataGg > 0 && r.durataGg <= 30),
        'the durations were proposed inside the contract time stored before',
      );
    }));

  test('durations typed row by row, Enter moving on', () =>
    conSchedaProgetto(browser, opzioni('durate'), async ({ server, page, apri }) => {
      const { c, righe } = await progetto(server);
      await ipc(server, 'crono_testata', { computoId: c.id, consegna: '2025-03-03', tempoUtileGg: 10, scala: 'settimane' });
      await apri('Scuola');
      const capitolo = riga(page, 'Scavi').first();
      await capitolo.waitFor();
      assert.equal(await capitolo.locator('input').count(), 0);
      assert.equal(await riga(page, 'Recinzione').getByText(testo('crono.sicurezza'), { exact: true }).count(), 1);

      const durata = (d) => riga(page, d).locator('input[type=text]');
      await durata('Scavo').fill('5');
      await durata('Scavo').press('Enter');
      await page.waitForFunction(() => document.activeElement?.closest('tr')?.textContent.includes('Rinterro'));
      await page.waitForFunction(() =>
        [...document.querySelectorAll('.crono-tabella tbody tr')].some((tr) => tr.textContent.includes('Scavo') && tr.querySelector('.crono-bar')),
      );
      const letto = await leggi(server, c);
      assert.equal(letto.righe.find((r) => r.id === righe[0].id).durataGg, 5);

      // Beyond the contract end: the line and its end date in the danger colour.
      await durata('Rinterro').fill('20');
      await durata('Rinterro').press('Enter');
      await riga(page, 'Rinterro').and(page.locator('.crono-oltre')).waitFor();
      await page.getByText(testo('crono.oltreTermine.uno', 1)).waitFor();

      // The same value again sends nothing; 0 or a negative number clear the duration, and a
      // word is refused in the field, keeping the duration and the row's start.
      let invii = 0;
      page.on('request', (r) => {
        if (r.url().includes('/ipc/crono_riga')) invii++;
      });
      await durata('Scavo').fill('5');
      await durata('Scavo').blur();
      await page.waitForTimeout(300);
      assert.equal(invii, 0);
      const scavo = async () => (await leggi(server, c)).righe.find((r) => r.id === righe[0].id);
      // Types `testoDurata` and leaves the field, then waits for the schedule read again after the
      // save, so that the next edit lands on the field rebuilt from the new reading.
      const scrivi = async (testoDurata) => {
        const riletto = page.waitForResponse((r) => r.url().includes('/ipc/crono_leggi'));
        await durata('Scavo').fill(testoDurata);
        await durata('Scavo').blur();
        await riletto;
        await page.waitForTimeout(100);
      };
      for (const testoDurata of ['0', '-3']) {
        await scrivi(testoDurata);
        const r = await scavo();
        assert.equal(r.durataGg, null, testoDurata);
        assert.equal(r.inizio, null, testoDurata);
        await scrivi('5');
        assert.equal((await scavo()).durataGg, 5);
      }
      assert.equal(invii, 4);
      await durata('Scavo').fill('molti');
      await durata('Scavo').blur();
      await toast(page, testo('com.numeroNonValido', 'molti'));
      assert.equal(await durata('Scavo').inputValue(), '5');
      const tenuta = await scavo();
      assert.deepEqual([tenuta.durataGg, tenuta.inizioTipo, tenuta.inizio], [5, 'consegna', '2025-03-03']);
      assert.equal(invii, 4);
      await scrivi('');
      await page.getByText(testo('crono.senzaDurata.molti', 2)).waitFor();
    }));

  test('assignment dialog', () =>
    conSchedaProgetto(browser, opzioni('dialogo'), async ({ server, page, apri }) => {
      const { c, righe } = await progetto(server);
      await ipc(server, 'crono_testata', { computoId: c.id, consegna: '2025-03-03', tempoUtileGg: 60, scala: 'settimane' });
      await apri('Scuola');
      const ripartisci = page.getByRole('button', { name: testo('crono.ripartisci') });
      await riga(page, 'Scavo').waitFor();
      assert.ok(await ripartisci.isDisabled());
      await riga(page, 'Scavo').getByRole('checkbox').check();
      await riga(page, 'Rinterro').getByRole('checkbox').check();
      await ripartisci.click();
      const dialogo = page.getByRole('dialog', { name: testo('crono.rip.titolo') });
      await dialogo.getByText(testo('crono.rip.agisce.molti', 2)).waitFor();
      await dialogo.getByText(testo('crono.rip.sequenza.desc')).waitFor();
      await dialogo.getByLabel(testo('crono.rip.giorni')).fill('20');
      await dialogo.getByLabel(testo('crono.rip.criterio')).selectOption('produzione');
      await dialogo.getByText(testo('crono.rip.produzione.desc')).waitFor();
      await dialogo.getByLabel(testo('crono.rip.euroGiorno')).fill('200');
      await dialogo.getByRole('button', { name: testo('crono.rip.applica.molti', 2) }).click();
      await dialogo.waitFor({ state: 'detached' });
      const letto = await leggi(server, c);
      const durate = righe.map((r) => letto.righe.find((x) => x.id === r.id).durataGg);
      assert.ok(durate[0] > 0 && durate[1] > 0, String(durate));
      assert.equal(durate[2], null);
      // The selection survives the reload.
      assert.ok(await riga(page, 'Scavo').getByRole('checkbox').isChecked());
      await ripartisci.click();
      await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
      await dialogo.waitFor({ state: 'detached' });

      // A word for the days is refused in the dialog: the rows share the 30 days shown.
      await ripartisci.click();
      const giorni = dialogo.getByLabel(testo('crono.rip.giorni'));
      assert.equal(await giorni.inputValue(), '30');
      await giorni.fill('trenta');
      await giorni.blur();
      await toast(page, testo('com.numeroNonValido', 'trenta'));
      assert.equal(await giorni.inputValue(), '30');
      await dialogo.getByRole('button', { name: testo('crono.rip.applica.molti', 2) }).click();
      await dialogo.waitFor({ state: 'detached' });
      const riletto = await attendiChe(
        () => leggi(server, c),
        (d) => d.righe.find((x) => x.id === righe[1].id).verso === righe[0].id,
        'rows chained',
      );
      const sequenza = righe.slice(0, 2).map((r) => riletto.righe.find((x) => x.id === r.id).durataGg);
      assert.deepEqual(sequenza, [8, 22]);
    }));

  test('suspension notice, foot and status line', () =>
    conSchedaProgetto(browser, opzioni('sosp'), async ({ server, page, apri, dataDir }) => {
      const { p, c, righe } = await progetto(server);
      await ipc(server, 'crono_testata', { computoId: c.id, consegna: '2025-01-06', tempoUtileGg: 100, scala: 'mesi' });
      for (const [r, durataGg] of [[righe[0], 20], [righe[1], 40]])
        await ipc(server, 'crono_riga', {
          computoId: c.id, rigaId: r.id, durataGg, inizioTipo: 'consegna', inizioData: null, verso: null, genere: null, scartoGg: 0,
        });
      execFileSync('sqlite3', [
        join(dataDir, 'tarvomelin.sqlite'),
        `INSERT INTO dl_atti (id, project_id, tipo, data, posizione) VALUES
           ('s1','${p.id}','sospensione','2025-01-10',1), ('s2','${p.id}','ripresa','2025-02-15',2);`,
      ]);
      const letto = await leggi(server, c);
      assert.equal(letto.sospSoglia, 'unQuarto');
      await apri('Scuola');
      const avviso = page.locator('.avviso-danger');
      await avviso.getByText(testo(`crono.sosp.unQuarto.${letto.sospGiorni === 1 ? 'uno' : 'molti'}`, letto.sospGiorni)).waitFor();
      await avviso.getByText(testo('crono.sosp.regola'), { exact: false }).waitFor();
      if (letto.sospDanno > 0) await avviso.getByText(euro(letto.sospDanno), { exact: false }).waitFor();
      await page.locator('.crono-sosp').first().waitFor();
      await page.locator('.crono-termine').first().waitFor();

      const piede = page.locator('table.crono-tabella tfoot tr');
      const valori = async (i) => (await piede.nth(i).locator('.crono-periodo').allTextContents()).filter(Boolean);
      assert.deepEqual(await valori(0), letto.perPeriodo.filter((x) => x !== 0).map((x) => euro(x / 100)));
      assert.deepEqual(await valori(1), letto.progressivi.filter((x) => x !== 0).map((x) => euro(x / 100)));
      const ultimo = (await valori(2)).at(-1);
      assert.equal(ultimo, '100%');
      await page.getByText(`${testo('crono.stato.capitoli.uno', 1)} · ${testo('crono.stato.lavorazioni.molti', 3)}`).waitFor();
      await page.locator('.crono-stato .testo-warn', { hasText: testo('crono.senzaDurata.uno', 1) }).waitFor();
      await page.locator('.crono-stato strong', { hasText: euro(letto.totaleLavori) }).waitFor();
    }));

  test('safety-plan block', () =>
    conSchedaProgetto(browser, opzioni('psc'), async ({ server, page, apri }) => {
      const { p, c, righe } = await progetto(server);
      await ipc(server, 'crono_testata', { computoId: c.id, consegna: '2025-03-03', tempoUtileGg: 60, scala: 'settimane' });
      for (const r of righe.slice(0, 2))
        await ipc(server, 'crono_riga', {
          computoId: c.id, rigaId: r.id, durataGg: 5, inizioTipo: 'consegna', inizioData: null, verso: null, genere: null, scartoGg: 0,
        });
      await apri('Scuola');
      const apri_ = page.getByRole('button', { name: `▸ ${testo('psc.tit')} · 1` });
      await apri_.waitFor();
      assert.equal(await page.getByText(testo('psc.desc')).count(), 0);
      await apri_.click();
      await page.getByRole('button', { name: `▾ ${testo('psc.tit')} · 1` }).waitFor();
      await page.getByText(testo('psc.limite')).waitFor();

      // Labour: 50 % of 4,000 € (the safety row adds none).
      await page.locator('[data-psc=manodopera]', { hasText: euro(2000) }).waitFor();
      await page.locator('[data-psc=uominiGiorno]', { hasText: '—' }).waitFor();
      await page.locator('.avviso-sage', { hasText: testo('psc.notifica.no') }).waitFor();

      const costo = page.getByLabel(testo('psc.costoOrario'));
      await costo.fill('25');
      await costo.blur();
      await page.locator('[data-psc=uominiGiorno]', { hasText: '10,0' }).waitFor();
      const ore = page.getByLabel(testo('psc.oreGiorno'));
      // Emptied as a user does: select all, delete, leave the field.
      await ore.click();
      await ore.press('Control+a');
      await ore.press('Delete');
      await ore.press('Tab');
      await attendiChe(() => ipc(server, 'dati_psc', { projectId: p.id }), (d) => d.oreGiorno === 0, 'hours per day stored');
      await page.locator('[data-psc=uominiGiorno]', { hasText: '—' }).waitFor();
      assert.equal((await ipc(server, 'dati_psc', { projectId: p.id })).oreGiorno, 0);

      await page.getByLabel(testo('psc.piuImprese')).check();
      await page.locator('.avviso-warn', { hasText: testo('psc.notifica.a') }).getByText('art. 99 c. 1', { exact: true }).waitFor();
      assert.deepEqual(await ipc(server, 'dati_psc', { projectId: p.id }), {
        piuImprese: true, costoOrario: 25, oreGiorno: 0, note: '',
      });

      await page.getByText(`${testo('psc.affollato')}:`).waitFor();
      const coppie = page.locator('table.psc-coppie tbody tr');
      assert.equal(await coppie.count(), 1);
      assert.deepEqual((await coppie.first().locator('td').allTextContents()).slice(0, 2), ['1.1 Scavo', '1.2 Rinterro']);
      assert.equal((await coppie.first().locator('td').allTextContents())[4], '5');

      // The schedule read again while a cost's save is on its way leaves the cost as typed, and
      // the next change sends it so.
      await trattieniIlPrimo(page, 'set_dati_psc', 1500);
      await costo.fill('30');
      const scala = page.locator('.crono-barra select[name=scala]');
      const riletto = page.waitForResponse((r) => r.url().endsWith('/ipc/quadro_psc'));
      // The user's click on the chooser leaves the cost's field, whose save goes out.
      await scala.focus();
      await scala.selectOption('mesi');
      await riletto;
      await scriviNumero(ore, '8');
      await attendiChe(
        () => ipc(server, 'dati_psc', { projectId: p.id }),
        (d) => d.costoOrario === 30 && d.oreGiorno === 8,
        'the cost typed was lost',
      );
      await attendiChe(() => leggi(server, c), (d) => d.scala === 'mesi', 'the scale chosen meanwhile was not stored');
    }));
});
