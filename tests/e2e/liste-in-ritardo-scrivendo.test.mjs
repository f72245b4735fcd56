// Typing while a list is on its way, over every editor that lists records: the keys typed all
// land in the field typed in, which keeps the focus (no panel takes it when its answer comes), and
// what was typed is stored whole.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { apriProgetto, attendiChe, avviaProva, caricaPagina, inPaginaNuova, pochiAllaVolta, progettoConComputo, testo, trattieni } from './pagina.mjs';

/**
 * Holds every answer of `comando` until `rilascia()`; `arrivate()` counts those handed to the page.
 */
async function trattieniFinche(page, comando) {
  let rilascia;
  const via = new Promise((r) => (rilascia = r));
  let arrivate = 0;
  await trattieni(page, `**/ipc/${comando}`, async (route) => {
    const risposta = await route.fetch();
    await via;
    await route.fulfill({ response: risposta });
    arrivate++;
  });
  return { rilascia, arrivate: () => arrivate };
}

const attivo = (page) => page.evaluate(() => document.activeElement?.getAttribute('name') ?? document.activeElement?.tagName);

describe('typing while a list is on its way', { timeout: limite(120_000) }, () => {
  let browser;
  let prova;
  before(async () => {
    browser = await launchBrowser();
    prova = await avviaProva(browser, { nome: 'liste-scrivendo' });
  });
  after(async () => {
    await prova?.chiudi();
    await browser?.close();
  });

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
        const { p, computo: c } = await progettoConComputo(prova.server, 'Computo scritto');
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
      // The search is opened from the rail, then the user goes on in the quote.
      apri: async (page, { p }) => {
        await apriProgetto(page, prova.server, p.name, 'preventivo');
        await page.locator(`.ctx-rotaia button[title="${testo('prev.panel.listino')}"]`).click();
        await page.locator('input[name=cercaVoci]').waitFor();
      },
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
      ['rebar', 'ferri', 'list_ferri_voci', 'create_ferri_lista', 'create_ferro_voce', { tipo: 'ferro', descrizione: 'Staffe', numero: 1, diametro: 8, dim1: 1, dim2: 0, dim3: 0 }, 'list_ferri_liste'],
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
    await pochiAllaVolta(scrivendo, async (caso) => {
      const dati = await caso.prepara();
      await inPaginaNuova(browser, caso.nome, async (page) => {
        const lista = await trattieniFinche(page, caso.lista);
        await caso.apri(page, dati);
        const campo = caso.campo(page);
        await campo.click();
        await page.keyboard.press('Control+A');
        await page.keyboard.type(PRIMA, { delay: 20 });
        lista.rilascia();
        await attendiChe(lista.arrivate, (n) => n > 0, `the list never came`);
        await caso.arrivata(page).first().waitFor();
        await page.keyboard.type(DOPO, { delay: 20 });
        assert.equal(await campo.evaluate((e) => e === document.activeElement), true, `the focus left the field, for ${await attivo(page)}`);
        assert.equal(await campo.inputValue(), PRIMA + DOPO, 'the field holds every key');
        await page.keyboard.press('Tab');
        if (dati.letto) await attendiChe(dati.letto, (v) => v === PRIMA + DOPO, `not stored whole`);
      });
    });
  });
});
