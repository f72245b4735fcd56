// Texts in the user's language and in the project's, and renames that keep the last name typed,
// in the desktop window (WebKitGTK under Xvfb, 1200 × 800), in English, German and Italian: an
// analysis renamed and renamed back while the first save is held; the breadcrumb's label, the
// schedule's months, the visto's date and the price-revision dialog's choice of SAL, warning and
// obstacle; the first bill's title, the quadro economico's sums and a document's proposed file
// name in the project's documents language.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { hasXvfb, startXvfb, waitFor, xdotool } from './desktop-harness.mjs';
import { inOgniLingua } from './finestra.mjs';
import { attendiChe, progettoRevisione, testoIn } from './pagina.mjs';

const LINGUE = ['en', 'de', 'it'];
// 5 March 2025 and January 2026 as each language writes them.
const GIORNO = { en: '05/03/2025', de: '05.03.2025', it: '05/03/2025' };
const MESE = { en: '01/2026', de: '01.2026', it: '01/2026' };
const SAL1 = { en: '31/01/2026', de: '31.01.2026', it: '31/01/2026' };

describe('texts and names in the window', { skip: hasXvfb ? false : 'Xvfb or xdotool is not installed', timeout: 600_000 }, () => {
  let x;
  before(async () => {
    x = await startXvfb();
  });
  after(() => x?.stop());

  test('an analysis renamed and renamed back while the first save is held keeps the name typed last', async () => {
    await inOgniLingua(x.display, LINGUE, async (f, lingua) => {
      const nome = `Estrich ${lingua}`;
      const a = await f.ipc('create_analisi', { input: { nome, speseGeneraliPct: 15, utilePct: 10 } });
      await f.inLingua(lingua);
      await f.vista('analisi');
      const voce = `[data-analisi="${a.id}"] .ana-voce-nome`;
      const partiti = await f.trattieniIlPrimo('update_analisi');
      // Chosen first, its editor open beside the list, then named again with a double click.
      await f.clic(voce);
      await f.attendi(`${lingua}: the analysis chosen`, (id) => !!document.querySelector(`li[data-analisi="${id}"][aria-selected=true]`), a.id);
      for (const nuovo of [`${nome} alt`, nome]) {
        await f.clic(voce, null, 2);
        await f.scrivi('input[name=rinomina]', nuovo, 'Return');
        await f.attendi('the rename field closed', () => !document.querySelector('input[name=rinomina]'));
      }
      const inviati = await attendiChe(partiti, (l) => l.length === 2, `${lingua}: the rename back did not reach the program`, 15_000);
      assert.deepEqual(inviati.map((x) => x.input.nome), [`${nome} alt`, nome]);
      const salvata = async () => (await f.ipc('list_analisi')).find((x) => x.id === a.id).nome;
      await attendiChe(salvata, (n) => n === nome, `${lingua}: the analysis kept the first rename`, 15_000);
      await f.attendi(`${lingua}: the name shown`, ([s, n]) => document.querySelector(s)?.textContent === n, [voce, nome]);
    });
  });

  test('the breadcrumb, the schedule’s months, the visto’s date and the revision dialog speak the interface’s language', async () => {
    await inOgniLingua(x.display, LINGUE, async (f, lingua) => {
      const nome = `Scuola Revisione ${lingua}`;
      const { computo } = await progettoRevisione(f.ipc, nome);
      const [riga] = await f.ipc('list_righe', { computoId: computo.id });
      await f.ipc('crono_testata', { computoId: computo.id, consegna: '2025-01-06', tempoUtileGg: 100, scala: 'mesi' });
      await f.ipc('crono_riga', {
        computoId: computo.id, rigaId: riga.id, durataGg: 40, inizioTipo: 'consegna', inizioData: null, verso: null, genere: null, scartoGg: 0,
      });
      const forniture = await f.ipc('create_project', { input: { name: `Forniture ${lingua}` } });
      const altro = await f.ipc('create_computo', { projectId: forniture.id, input: { titolo: 'Forniture' } });
      await f.ipc('set_computo_semplificata', { id: altro.id, semplificata: true });
      const fattura = await f.ipc('create_fattura', { computoId: altro.id });
      await f.ipc('update_fattura', {
        id: fattura.id,
        input: { numero: '1', data: null, emittente: 'Edil Srl', descrizione: '', imponibile: 500, iva: 22, visto: true, dataVisto: '2025-03-05', note: '' },
      });

      await f.scheda(nome, 'crono');
      const [etichetta, mesi] = await f.attendi(`${lingua}: the schedule's months`, () => {
        const m = [...(document.querySelector('table.crono-tabella .crono-periodi')?.querySelectorAll('.crono-periodo > div:not(.crono-anno)') ?? [])];
        return m.length >= 4 && [document.querySelector('nav.briciole').getAttribute('aria-label'), m.slice(0, 4).map((d) => d.textContent)];
      });
      assert.equal(etichetta, testoIn(lingua, 'nav.briciole'));
      assert.deepEqual(mesi, [1, 2, 3, 4].map((m) => testoIn(lingua, `crono.mese.${m}`)));

      await f.clic('.navbar [data-scheda=computo]');
      await f.clic('.contenuto button', testoIn(lingua, 'computo.tb.revisione'));
      const [voce, sal1] = await f.attendi(`${lingua}: the SAL to choose`, () => {
        const o = document.querySelector('select[name=rev-sal]')?.options[1];
        return o && [o.textContent, o.value];
      });
      assert.ok(voce.includes(SAL1[lingua]) && !voce.includes('2026-01-31'), `${lingua}: ${voce}`);
      await f.scegli('select[name=rev-sal]', sal1);
      await f.attendi(`${lingua}: the first SAL's warning`, (t) => [...document.querySelectorAll('.rev-avviso')].some((e) => e.textContent === t), testoIn(lingua, 'rev.avv.primoSal'));
      await f.attendi(`${lingua}: the month proposed`, (m) => document.querySelector('input[name=rev-mesi]')?.value === m, MESE[lingua]);
      await f.clic('.contenuto button', testoIn(lingua, 'rev.sal.calcola'));
      await f.attendi(`${lingua}: why nothing is computed`, (t) => document.querySelector('.rev-ostacolo')?.textContent === t, testoIn(lingua, 'rev.ost.meseAssente', MESE[lingua]));

      await f.scheda(`Forniture ${lingua}`, 'contabilita');
      await f.attendi(`${lingua}: the visto's date ${GIORNO[lingua]}`, (d) =>
        [...document.querySelectorAll('[data-fatture] tbody tr .fatture-visto input[name=dataVisto]')].some((e) => e.value === d), GIORNO[lingua]);
    });
  });

  test('the texts the program writes into a project are in its documents language, whatever the interface’s', async () => {
    // interface language → the project's documents language
    const documenti = { en: 'it', de: 'en', it: 'de' };
    await inOgniLingua(x.display, LINGUE, async (f, lingua) => {
      const d = documenti[lingua];
      const nome = `Lingua ${lingua}`;
      const p = await f.ipc('create_project', { input: { name: nome } });
      await f.ipc('update_project', { id: p.id, input: { name: nome, docLang: d } });

      // The first bill, made when the project opens.
      await f.scheda(nome, 'computo');
      const [c] = await attendiChe(() => f.ipc('list_computi', { projectId: p.id }), (l) => l.length === 1, `${lingua}: the first bill`, 15_000);
      assert.equal(c.titolo, testoIn(d, 'prog.computo.titoloNuovo'));
      await f.ipc('create_riga', { computoId: c.id, input: { descrizione: 'Scavo', qty: 1, prezzoUnitario: 1000, iva: 10 } });

      // A new sum and the VAT sum of the works.
      await f.clic('.navbar [data-scheda=qe]');
      const somme = async () => (await f.ipc('quadro_economico', { projectId: p.id })).somme.map((s) => s.descrizione);
      await f.clic('.contenuto button', testoIn(lingua, 'qe.btn.somma'));
      await attendiChe(somme, (s) => s.length === 1, `${lingua}: the new sum`, 15_000);
      await f.clic('.contenuto button', testoIn(lingua, 'qe.btn.iva'));
      const scritte = await attendiChe(somme, (s) => s.length === 2, `${lingua}: the VAT sum`, 15_000);
      assert.deepEqual(scritte, [testoIn(d, 'qe.somma.nuova'), testoIn(d, 'qe.riga.ivaLavori', 10)]);

      // The name the window's own save dialog proposes for the bill's PDF.
      await f.clic('.navbar [data-scheda=elaborati]');
      await f.clic('button[name=computo-pdf]');
      const dialogo = await waitFor(`${lingua}: the save dialog`, async () =>
        (await f.w.send('dialogs')).dialogs.find((x) => x.kind === 'file' && x.action === 'save'));
      assert.equal(dialogo.name, `${testoIn(d, 'elab.computo.tit')} - ${nome}.pdf`);
      xdotool(x.display, 'windowfocus', String(dialogo.xid));
      xdotool(x.display, 'key', 'Escape');
      await waitFor(`${lingua}: the dialog closed`, async () => !(await f.w.send('dialogs')).dialogs.some((x) => x.kind === 'file'));
    });
  });
});
