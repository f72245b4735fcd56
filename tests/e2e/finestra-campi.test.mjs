// Fields that keep what they held, in the desktop window (WebKitGTK under Xvfb, 1200 × 800), in
// English, German and Italian: the price list's year, the project's month of award and the bill's
// numbers, typed on the real keyboard into the real views, and read back from what the program
// stored.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { hasXvfb, startXvfb } from './desktop-harness.mjs';
import { erroreVisto, inOgniLingua } from './finestra.mjs';
import { attendiChe, testoIn } from './pagina.mjs';

const LINGUE = ['en', 'de', 'it'];

describe('fields that keep what they held, in the window', { skip: hasXvfb ? false : 'Xvfb or xdotool is not installed', timeout: 600_000 }, () => {
  let x;
  before(async () => {
    x = await startXvfb();
  });
  after(() => x?.stop());

  test('a price list’s year: only whole years 1900–2100 or none, a refused one kept and nothing said saved', async () => {
    await inOgniLingua(x.display, LINGUE, async (f, lingua) => {
      const p = await f.ipc('create_libreria', { nome: `Listino ${lingua}` });
      await f.ipc('update_prezzario_meta', { id: p.id, meta: { nome: p.nome, fonte: null, anno: 2026, regione: null } });
      const anno = async () => (await f.ipc('list_prezzari')).find((l) => l.id === p.id).anno;
      const salva = testoIn(lingua, 'com.salva');
      await f.vista('prezzari');
      await f.clic(`tr[data-prezzario="${p.id}"] button[name=modifica]`);
      const mezzo = lingua === 'en' ? '2026.5' : '2026,5';
      for (const [scritto, rifiuto] of [
        ['abc', testoIn(lingua, 'com.numeroNonValido', 'abc')],
        [mezzo, testoIn(lingua, 'com.numeroIntero', mezzo)],
        ['-5', testoIn(lingua, 'com.numeroFuoriIntervallo', '-5', '1900–2100')],
        ['24', testoIn(lingua, 'com.numeroFuoriIntervallo', '24', '1900–2100')],
        ['99999', testoIn(lingua, 'com.numeroFuoriIntervallo', '99999', '1900–2100')],
      ]) {
        // Typed, and saved with a click before leaving the field.
        await f.scrivi('.modal input[name=anno]', scritto, null);
        await f.clic('.modal button', salva);
        await erroreVisto(f, rifiuto);
        await f.attendi(`${lingua} "${scritto}": the year kept shown`, () => document.querySelector('.modal input[name=anno]')?.value === '2026');
        assert.equal(await anno(), 2026, `${lingua} "${scritto}"`);
      }
      // A year it takes is saved, and said so.
      await f.scrivi('.modal input[name=anno]', '2027', null);
      await f.clic('.modal button', salva);
      await f.attendi('the saved message', (t) => [...document.querySelectorAll('.toast.toast-success')].some((e) => e.textContent.includes(t)), testoIn(lingua, 'prz.meta.salvato'));
      assert.equal(await anno(), 2027, lingua);
    });
  });
  test('the month of award typed as the language writes it is stored year first; a wrong month is refused and the kept one stays', async () => {
    const mostrato = { en: '06/2024', de: '06.2024', it: '06/2024' };
    await inOgniLingua(x.display, LINGUE, async (f, lingua) => {
      const p = await f.ipc('create_project', { input: { name: `Aggiudicazione ${lingua}` } });
      const kept = async () => (await f.ipc('list_projects', { includeArchived: true })).find((x) => x.id === p.id).meseAggiudicazione;
      const campo = () => document.querySelector('input[name=meseAggiudicazione]')?.value;
      // A month kept before in a form the field does not read: shown as kept, and marked.
      execFileSync('sqlite3', [join(f.w.dataDir, 'tarvomelin.sqlite'), `UPDATE projects SET mese_aggiudicazione='giugno 2024' WHERE id='${p.id}'`]);
      await f.scheda(p.name, 'anagrafica');
      const segnato = await f.attendi(`${lingua}: the kept text shown`, () => {
        const c = document.querySelector('input[name=meseAggiudicazione]');
        return c?.value === 'giugno 2024' && [c.getAttribute('aria-invalid'), c.title];
      });
      assert.deepEqual(segnato, ['true', testoIn(lingua, 'comp.mese.daRiscrivere', 'giugno 2024')]);
      await f.scrivi('input[name=meseAggiudicazione]', mostrato[lingua]);
      await attendiChe(kept, (m) => m === '2024-06', `${lingua}: "${mostrato[lingua]}" not stored as 2024-06`, 15_000);
      assert.equal(await f.valuta(campo), mostrato[lingua]);

      await f.scrivi('input[name=meseAggiudicazione]', '13/2024');
      await erroreVisto(f, testoIn(lingua, 'comp.mese.nonValido', '13/2024'));
      await f.attendi(`${lingua}: the kept month shown again`, (m) => document.querySelector('input[name=meseAggiudicazione]')?.value === m, mostrato[lingua]);
      assert.equal(await kept(), '2024-06');
    });
  });
  test('bill numbers: the other language’s marks refused, every decimal kept shown, a whole share refusing decimals', async () => {
    // language: [price typed with the other marks, as the language writes it], [quantity likewise],
    // a quantity with five decimals, a quantity in the language's own marks, what it is and shows.
    const casi = {
      en: { altro: ['1.234,56', '1,234.56'], quantitaAltra: ['1.234,5', '1,234.5'], decimali: '1.235', proprio: ['1,234.5', 1234.5, '1,234.50'], terzo: '33.333' },
      de: { altro: ['1,234.56', '1.234,56'], quantitaAltra: ['1,234.5', '1.234,5'], decimali: '1,235', proprio: ['1.234,5', 1234.5, '1.234,50'], terzo: '33,333' },
      it: { altro: ['1,234.56', '1.234,56'], quantitaAltra: ['1,234.5', '1.234,5'], decimali: '1,235', proprio: ['1.234,5', 1234.5, '1.234,50'], terzo: '33,333' },
    };
    await inOgniLingua(x.display, LINGUE, async (f, lingua) => {
      const c = casi[lingua];
      const p = await f.ipc('create_project', { input: { name: `Computo ${lingua}` } });
      const computo = await f.ipc('create_computo', { projectId: p.id, input: { titolo: 'Opere edili' } });
      const r = await f.ipc('create_riga', { computoId: computo.id, input: { descrizione: 'Massetto', qty: 2, prezzoUnitario: 10 } });
      const riga = async () => (await f.ipc('list_righe', { computoId: computo.id })).find((x) => x.id === r.id);
      const campo = (nome) => `tr[data-riga="${r.id}"] input[name=${nome}]`;
      const valore = (sel) => document.querySelector(sel)?.value;
      await f.scheda(p.name, 'computo');
      await f.attendi(`${lingua}: the row shown`, (sel) => !!document.querySelector(sel), campo('prezzo'));

      for (const [nome, [scritto, giusto]] of [
        ['prezzo', c.altro],
        ['qty', c.quantitaAltra],
      ]) {
        const prima = await f.valuta(valore, campo(nome));
        await f.scrivi(campo(nome), scritto);
        await erroreVisto(f, testoIn(lingua, 'com.numeroAltriSegni', scritto, giusto));
        await f.attendi(`${lingua} "${scritto}": the field shows what it held`, ([sel, v]) => document.querySelector(sel)?.value === v, [campo(nome), prima]);
      }
      const { qty, prezzoUnitario } = await riga();
      assert.deepEqual([qty, prezzoUnitario], [2, 10], `${lingua}: nothing stored`);

      await f.scrivi(campo('qty'), c.decimali);
      await attendiChe(async () => (await riga()).qty, (q) => q === 1.235, `${lingua}: the quantity typed was not stored`);
      await f.attendi(`${lingua}: every decimal kept shown`, ([sel, v]) => document.querySelector(sel)?.value === v, [campo('qty'), c.decimali]);

      await f.scrivi(campo('qty'), c.proprio[0]);
      await attendiChe(async () => (await riga()).qty, (q) => q === c.proprio[1], `${lingua}: the quantity in the language's marks`);
      await f.attendi(`${lingua}: shown back`, ([sel, v]) => document.querySelector(sel)?.value.replace(/[\u00a0\u202f]/g, ' ') === v, [campo('qty'), c.proprio[2]]);

      // A subcontract's share of the row is a whole percentage.
      const s = await f.ipc('create_subappalto', { projectId: p.id });
      const quote = () => f.ipc('voci_di_subappalto', { subappaltoId: s.id });
      await f.clic('.navbar [data-scheda=subappalti]');
      await f.attendi(`${lingua}: the share field`, () => [...document.querySelectorAll('.contenuto tr')].some((t) => t.textContent.includes('Massetto') && t.querySelector('input')));
      await f.valuta(() => {
        const t = [...document.querySelectorAll('.contenuto tr')].find((x) => x.textContent.includes('Massetto'));
        t.querySelector('input').dataset.provaQuota = '1';
      });
      await f.scrivi('input[data-prova-quota]', c.terzo);
      await erroreVisto(f, testoIn(lingua, 'com.numeroIntero', c.terzo));
      assert.deepEqual(await quote(), [], `${lingua}: no share stored`);
      await f.scrivi('input[data-prova-quota]', '33');
      await attendiChe(quote, (v) => v.length === 1 && v[0][1] === 33, `${lingua}: the whole share was not stored`);
    });
  });
});
