// Late lists, over every editor that lists records: the keys typed while a list is on its way all
// land in the field typed in (no panel takes the focus when its answer comes), and a record made
// while its list is on its way stays, shown and with the focus in its first field, so that the
// next keys go into it and not into the record below.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser } from './harness.mjs';
import { apriProgetto, attendiChe, avviaProva, caricaPagina, fattoDopoLaLista, inVista, nuovaPagina, trattieniLaLista } from './pagina.mjs';

/**
 * Holds every answer of `comando` until `rilascia()`; `arrivate()` counts those handed to the page.
 */
async function trattieniFinche(page, comando) {
  let rilascia;
  const via = new Promise((r) => (rilascia = r));
  let arrivate = 0;
  await page.route(`**/ipc/${comando}`, async (route) => {
    const risposta = await route.fetch();
    await via;
    await route.fulfill({ response: risposta });
    arrivate++;
  });
  return { rilascia, arrivate: () => arrivate };
}

const attivo = (page) => page.evaluate(() => document.activeElement?.getAttribute('name') ?? document.activeElement?.tagName);

describe('late lists keep the keys where they were typed', { timeout: 240_000 }, () => {
  let browser;
  let prova;
  before(async () => {
    browser = await launchBrowser();
    prova = await avviaProva(browser, { nome: 'liste-ritardo' });
  });
  after(async () => {
    await prova?.chiudi();
    await browser?.close();
  });

  /** Runs `corpo(page)` in a fresh page, which must throw nothing. */
  async function inPagina(corpo) {
    const problems = [];
    const { context, page } = await nuovaPagina(browser, { viewport: { width: 1400, height: 900 }, problems });
    try {
      await corpo(page);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  }

  const progetto = (nome) => ipc(prova.server, 'create_project', { input: { name: nome } });
  const listino = async (p) => {
    const lib = await ipc(prova.server, 'create_libreria', { nome: `Listino ${p.name}` });
    await ipc(prova.server, 'create_voce', { prezzarioId: lib.id, input: { codice: 'A.01', descrizione: 'Chiusura di vano porta', prezzo: 10 } });
    await ipc(prova.server, 'set_project_prezzari', { projectId: p.id, prezzarioIds: [lib.id] });
    return lib;
  };

  // Each editor: what it needs, how it is opened, the list held, the field typed in while the
  // list is on its way, what shows once the list has come, and what the program stored.
  const scrivendo = [
    {
      nome: 'the bill, while the item search reads its price lists',
      prepara: async () => {
        const p = await progetto('Computo scritto');
        const [c] = await ipc(prova.server, 'list_computi', { projectId: p.id });
        await ipc(prova.server, 'create_riga', { computoId: c.id, input: { descrizione: 'Testo vecchio', qty: 1, prezzoUnitario: 1 } });
        await listino(p);
        return { p, letto: async () => (await ipc(prova.server, 'list_righe', { computoId: c.id }))[0].descrizione };
      },
      apri: (page, { p }) => apriProgetto(page, prova.server, p.name, 'computo'),
      lista: 'list_project_prezzari',
      campo: (page) => page.locator('tr.riga [name=descrizione]'),
      arrivata: (page) => page.locator('input[name=cercaVoci]:not([disabled])'),
    },
    {
      nome: 'the quote, while the item search reads its price lists',
      prepara: async () => {
        const p = await progetto('Preventivo scritto');
        const prev = await ipc(prova.server, 'create_preventivo', { projectId: p.id });
        await ipc(prova.server, 'create_preventivo_voce', {
          preventivoId: prev.id,
          input: { codice: 'P.1', descrizione: 'Testo vecchio', um: 'm²', qty: 1, prezzo: 1 },
        });
        await listino(p);
        return { p, letto: async () => (await ipc(prova.server, 'list_preventivo_voci', { preventivoId: prev.id }))[0].descrizione };
      },
      apri: (page, { p }) => apriProgetto(page, prova.server, p.name, 'preventivo'),
      lista: 'list_project_prezzari',
      campo: (page) => page.locator('tr[data-voce] [name=descrizione]'),
      arrivata: (page) => page.locator('input[name=cercaVoci]:not([disabled])'),
    },
    {
      nome: 'a personal price list, while its items are read',
      prepara: async () => {
        const lib = await ipc(prova.server, 'create_libreria', { nome: 'Libreria scritta' });
        await ipc(prova.server, 'create_voce', { prezzarioId: lib.id, input: { codice: 'L.1', descrizione: 'Chiusura con tavolato', prezzo: 3 } });
        return { lib, letto: null };
      },
      apri: async (page, { lib }) => {
        await caricaPagina(page, prova.server);
        await page.locator('.navbar [data-vista=prezzari]').click();
        await page.locator(`tr[data-prezzario="${lib.id}"] button[name=sfoglia]`).click();
      },
      lista: 'list_voci',
      campo: (page) => page.locator('input[name=filtroVoci]'),
      arrivata: (page) => page.locator('[data-testid=libreria-editor] tr[data-voce]'),
    },
    {
      nome: 'an analysis, while its components are read',
      prepara: async () => {
        const a = await ipc(prova.server, 'create_analisi', { input: { nome: 'Testo vecchio', speseGeneraliPct: 15, utilePct: 10 } });
        await ipc(prova.server, 'create_componente', { analisiId: a.id, input: { tipo: 'materiale', descrizione: 'Cemento' } });
        return { letto: async () => (await ipc(prova.server, 'list_analisi')).find((x) => x.id === a.id).nome };
      },
      apri: async (page) => {
        await caricaPagina(page, prova.server);
        await page.locator('.navbar [data-vista=analisi]').click();
      },
      lista: 'list_componenti',
      campo: (page) => page.locator('input[name=nome-analisi]'),
      arrivata: (page) => page.locator('tr[data-componente]'),
    },
    {
      nome: 'a weekly list, while its lines are read',
      prepara: async () => {
        const p = await progetto('Settimana scritta');
        const l = await ipc(prova.server, 'create_lista_settimanale', { projectId: p.id, dataInizio: '2026-03-02' });
        await ipc(prova.server, 'create_riga_settimanale', { listaId: l.id, tipo: 'operaio' });
        return { p, letto: async () => (await ipc(prova.server, 'list_liste_settimanali', { projectId: p.id }))[0].note };
      },
      apri: async (page, { p }) => {
        await apriProgetto(page, prova.server, p.name, 'dl');
        await page.locator('.dl-sotto [data-sotto=settimanali]').click();
      },
      lista: 'list_righe_settimanali',
      campo: (page) => page.locator('.sett-editor [name=note]'),
      arrivata: (page) => page.locator('.sett-editor tr[data-riga]'),
    },
    ...[
      ['rebar', 'ferri', 'list_ferri_voci', 'create_ferri_lista', 'create_ferro_voce', { tipo: 'ferro', descrizione: 'Staffe', n: 1, diametro: 8, dim1: 1, dim2: 0, dim3: 0 }, 'list_ferri_liste'],
      ['day-work', 'economia', 'list_voci_economia', 'create_lista_economia', 'create_voce_economia', { tipo: 'materiale', descrizione: 'Sabbia', um: 'm³', qty: 1, prezzo: 5 }, 'list_liste_economia'],
    ].map(([nome, scheda, lista, creaLista, creaVoce, voce, elenco]) => ({
      nome: `a ${nome} list, while its rows are read`,
      prepara: async () => {
        const p = await progetto(`Lista ${nome}`);
        const l = await ipc(prova.server, creaLista, { projectId: p.id, titolo: 'Testo vecchio' });
        await ipc(prova.server, creaVoce, { listaId: l.id, input: voce });
        return { p, letto: async () => (await ipc(prova.server, elenco, { projectId: p.id }))[0].titolo };
      },
      apri: (page, { p }) => apriProgetto(page, prova.server, p.name, scheda),
      lista,
      campo: (page) => page.locator('input[name=titolo-lista]'),
      arrivata: (page) => page.locator('tr[data-voce]'),
    })),
  ];

  test('typing while a list is on its way: every key lands in the field, which keeps the focus, and is stored', async () => {
    const PRIMA = 'Chiusura ';
    const DOPO = 'del vano scala';
    for (const caso of scrivendo) {
      const dati = await caso.prepara();
      await inPagina(async (page) => {
        const lista = await trattieniFinche(page, caso.lista);
        await caso.apri(page, dati);
        const campo = caso.campo(page);
        await campo.click();
        await page.keyboard.press('Control+A');
        await page.keyboard.type(PRIMA, { delay: 20 });
        lista.rilascia();
        await attendiChe(lista.arrivate, (n) => n > 0, `${caso.nome}: the list never came`);
        await caso.arrivata(page).first().waitFor();
        await page.keyboard.type(DOPO, { delay: 20 });
        assert.equal(await campo.evaluate((e) => e === document.activeElement), true, `${caso.nome}: the focus left the field, for ${await attivo(page)}`);
        assert.equal(await campo.inputValue(), PRIMA + DOPO, caso.nome);
        await page.keyboard.press('Tab');
        if (dati.letto) await attendiChe(dati.letto, (v) => v === PRIMA + DOPO, `${caso.nome}: not stored whole`);
      });
    }
  });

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
      ['acts', 'dl', 'dl', 'list_dl_atti', 'create_dl_atto', (page) => page.locator('.dl-atti[data-lato=dl] .ctx .btn-primary'), (page) => page.locator('.dl-atto-editor'), 'tipo'],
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
    for (const caso of creando) {
      const dati = await caso.prepara();
      await inPagina(async (page) => {
        const stato = await trattieniLaLista(page, caso.lista, caso.nuovo);
        await caso.apri(page, dati);
        await caso.bottone(page).click();
        const record = caso.record(page);
        await fattoDopoLaLista(stato, record, `${caso.nome}: the new record`);
        const campo = record.locator(`[name=${caso.primo}]`).first();
        await attendiChe(
          () => campo.evaluate((e) => e === document.activeElement),
          Boolean,
          `${caso.nome}: the new record's first field has no focus (${await attivo(page)})`,
        );
        assert.ok(await inVista(record), `${caso.nome}: the new record is out of view`);
        if (dati.scritto) {
          await page.keyboard.type('N.01');
          await page.keyboard.press('Tab');
          await attendiChe(dati.scritto, (v) => v === 'N.01', `${caso.nome}: the code typed was not stored in the new record`);
        }
        if (dati.intatta) assert.deepEqual(await dati.intatta(), dati.prima, `${caso.nome}: the record below changed`);
      });
    }
  });
});
