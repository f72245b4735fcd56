// Making a record while its list is on its way, over every editor that lists records: the record
// stays, shown, with the focus in its first field, so that the next keys go into it and not into
// the record below.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, avviaProva, caricaPagina, fattoDopoLaLista, inPaginaNuova, inVista, pochiAllaVolta, trattieniLaLista } from './pagina.mjs';

const attivo = (page) => page.evaluate(() => document.activeElement?.getAttribute('name') ?? document.activeElement?.tagName);

describe('making a record while its list is on its way', { timeout: limite(120_000) }, () => {
  let browser;
  let prova;
  before(async () => {
    browser = await launchBrowser();
    prova = await avviaProva(browser, { nome: 'liste-creando' });
  });
  after(async () => {
    await prova?.chiudi();
    await browser?.close();
  });

  const progetto = (nome) => ipc(prova.server, 'create_project', { input: { name: nome } });
  // Each editor: what it needs, how it is opened, the list held and the command that makes a
  // record, the button pressed, the new record on screen and the field that must have the focus,
  // and, where that field takes text, what the program stored in it.
  const creando = [
    {
      nome: 'a personal price list',
      prepara: async () => {
        const lib = await ipc(prova.server, 'create_libreria', { nome: 'Libreria nuova' });
        const vecchia = await ipc(prova.server, 'create_voce', { prezzarioId: lib.id, input: { codice: 'V.1', descrizione: 'Voce di libreria', um: 'm²', prezzo: 142.3 } });
        const voci = () => ipc(prova.server, 'list_voci', { prezzarioId: lib.id, limit: null });
        return {
          lib,
          scritto: async () => (await voci()).find((v) => v.id !== vecchia.id)?.codice,
          // The item below keeps what it held.
          intatta: async () => {
            const v = (await voci()).find((x) => x.id === vecchia.id);
            return [v.codice, v.descrizione, v.um, v.prezzo];
          },
          prima: ['V.1', 'Voce di libreria', 'm²', 142.3],
        };
      },
      apri: async (page, { lib }) => {
        await caricaPagina(page, prova.server);
        await page.locator('.navbar [data-vista=prezzari]').click();
        await page.locator(`tr[data-prezzario="${lib.id}"] button[name=sfoglia]`).click();
      },
      lista: 'list_voci',
      nuovo: 'create_voce',
      bottone: (page) => page.locator('button[name=nuovaVoce]'),
      record: (page) => page.locator('[data-testid=libreria-editor] tr[data-voce]').first(),
      primo: 'codice',
    },
    {
      nome: 'an analysis',
      prepara: async () => {
        const a = await ipc(prova.server, 'create_analisi', { input: { nome: 'Analisi nuova', speseGeneraliPct: 15, utilePct: 10 } });
        return { a };
      },
      apri: async (page) => {
        await caricaPagina(page, prova.server);
        await page.locator('.navbar [data-vista=analisi]').click();
        await page.locator('.ana-voce', { hasText: 'Analisi nuova' }).click();
      },
      lista: 'list_componenti',
      nuovo: 'create_componente',
      bottone: (page) => page.locator('button[name=nuovo-componente]'),
      record: (page) => page.locator('tr[data-componente]').last(),
      primo: 'tipo',
    },
    {
      nome: 'a quote',
      prepara: async () => {
        const p = await progetto('Preventivo nuovo');
        const prev = await ipc(prova.server, 'create_preventivo', { projectId: p.id });
        return { p, scritto: async () => (await ipc(prova.server, 'list_preventivo_voci', { preventivoId: prev.id }))[0]?.codice };
      },
      apri: (page, { p }) => apriProgetto(page, prova.server, p.name, 'preventivo'),
      lista: 'list_preventivo_voci',
      nuovo: 'create_preventivo_voce',
      bottone: (page) => page.locator('button[name=aggiungi-voce]'),
      record: (page) => page.locator('.prev-tabella tr[data-voce]').last(),
      primo: 'codice',
    },
    {
      nome: 'a weekly list',
      prepara: async () => {
        const p = await progetto('Settimana nuova');
        await ipc(prova.server, 'create_lista_settimanale', { projectId: p.id, dataInizio: '2026-03-02' });
        return { p };
      },
      apri: async (page, { p }) => {
        await apriProgetto(page, prova.server, p.name, 'dl');
        await page.locator('.dl-sotto [data-sotto=settimanali]').click();
      },
      lista: 'list_righe_settimanali',
      nuovo: 'create_riga_settimanale',
      bottone: (page) => page.locator('.sett-editor button[data-tipo=operaio]'),
      record: (page) => page.locator('.sett-editor tr[data-riga]').last(),
      primo: 'tipo',
    },
    ...[
      ['acts', 'dl', null, 'list_dl_atti', 'create_dl_atto', (page) => page.locator('.dl-atti[data-lato=dl] .ctx .btn-primary'), (page) => page.locator('.dl-atto-editor'), 'tipo'],
      ['the diary', 'dl', 'giornale', 'list_giornale', 'create_giornale_giorno', (page) => page.locator('button[name=gio-nuovo]'), (page) => page.locator('section[data-giorno]'), 'data'],
      ['rebar', 'ferri', null, 'list_ferri_voci', 'create_ferro_voce', (page) => page.locator('button[name=aggiungi-ferro]'), (page) => page.locator('tr[data-voce]').last(), 'tipo'],
      ['day-work', 'economia', null, 'list_voci_economia', 'create_voce_economia', (page) => page.locator('button[name=aggiungi-materiale]'), (page) => page.locator('tr[data-voce]').last(), 'tipo'],
    ].map(([nome, scheda, sotto, lista, nuovo, bottone, record, primo]) => ({
      nome,
      prepara: async () => {
        const p = await progetto(`Nuovo ${nome}`);
        if (scheda === 'ferri') await ipc(prova.server, 'create_ferri_lista', { projectId: p.id, titolo: 'Ferri' });
        if (scheda === 'economia') await ipc(prova.server, 'create_lista_economia', { projectId: p.id, titolo: 'Economie' });
        return { p };
      },
      apri: async (page, { p }) => {
        await apriProgetto(page, prova.server, p.name, scheda);
        if (sotto) await page.locator(`.dl-sotto [data-sotto=${sotto}]`).click();
      },
      lista,
      nuovo,
      bottone,
      record,
      primo,
    })),
  ];

  test('making a record while its list is on its way: it stays, shown, its first field focused, and takes what is typed', async () => {
    await pochiAllaVolta(creando, async (caso) => {
      const dati = await caso.prepara();
      await inPaginaNuova(browser, caso.nome, async (page) => {
        const stato = await trattieniLaLista(page, caso.lista, caso.nuovo);
        await caso.apri(page, dati);
        await caso.bottone(page).click();
        const record = caso.record(page);
        await fattoDopoLaLista(stato, record, `the new record`);
        const campo = record.locator(`[name=${caso.primo}]`).first();
        await attendiChe(
          () => campo.evaluate((e) => e === document.activeElement),
          Boolean,
          `the new record's first field has no focus (${await attivo(page)})`,
        );
        assert.ok(await inVista(record), `the new record is out of view`);
        if (dati.scritto) {
          await page.keyboard.type('N.01');
          await page.keyboard.press('Tab');
          await attendiChe(dati.scritto, (v) => v === 'N.01', `the code typed was not stored in the new record`);
        }
        if (dati.intatta) assert.deepEqual(await dati.intatta(), dati.prima, `the record below changed`);
      });
    });
  });
});
