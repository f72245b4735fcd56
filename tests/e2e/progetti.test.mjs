// The project list, the new-project form, the identifying-data tab and the address book, in
// Chromium against the real program with a fresh database for every test.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ipc, launchBrowser, limite } from './harness.mjs';
import { attendiChe, caricaPagina, conProva, scriviData, testo, trattieniIlPrimo, trattieniLaPrimaRisposta, vaiNelDialogo } from './pagina.mjs';

const plurale = (base, n) => testo(`${base}${n === 1 ? '.uno' : '.molti'}`, n);

describe('project views', { timeout: limite(300_000) }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  // A fresh program and page for `corpo`; `prima` runs against the program (and its database
  // file, through `sql`) before the page loads. `instrada` may set up the page (its routes, its
  // clock) before it loads.
  async function conProgramma(corpo, prima = async () => {}, instrada = async () => {}) {
    await conProva(browser, { nome: 'prj' }, async ({ server, page, dataDir }) => {
      const sql = (text) => execFileSync('sqlite3', [join(dataDir, 'tarvomelin.sqlite'), text]);
      await prima(server, sql);
      await instrada(page);
      await caricaPagina(page, server);
      await corpo({ server, page, dataDir });
    });
  }

  const riga = (page, nome) => page.locator('.prj-riga', { has: page.locator('.prj-nome', { hasText: new RegExp(`^${nome.replace(/[()]/g, '\\$&')}$`) }) });
  const nomiInLista = (page) => page.locator('.prj-tabella tbody .prj-nome').allTextContents();
  const schedaAttiva = (page) => page.locator('.navbar [data-scheda][aria-selected=true]').getAttribute('data-scheda');
  const toast = (page, text) => page.locator('.toast', { hasText: text }).first().waitFor();

  async function menu(page, nome, voce) {
    await riga(page, nome).locator('.dropdown > button').click();
    await page.locator('.dropdown-panel .dropdown-item', { hasText: voce }).click();
  }

  async function apriAnagrafica(page, server, campi = { name: 'Scuola Dante' }) {
    const p = await ipc(server, 'create_project', { input: campi });
    await page.reload();
    await page.locator('[data-testid=splash]').waitFor({ state: 'detached' });
    await riga(page, campi.name).locator('.prj-nome').click();
    await page.locator('.navbar [data-scheda=anagrafica]').click();
    await page.locator('.anag input[name=name]').waitFor();
    return p;
  }

  test('a project made in the form opens on its price lists, and later from the list on its bill', async () => {
    await conProgramma(async ({ server, page }) => {
      await page.getByText(testo('home.vuoto')).waitFor();
      assert.equal(await page.locator('button[name=creaEsempio]').count(), 1);

      // Escape discards what was typed.
      await page.locator('button[name=nuovoProgetto]').click();
      const nome = page.locator('.modal input[name=name]');
      await attendiChe(() => nome.evaluate((e) => e === document.activeElement), Boolean, 'the name field is focused');
      await nome.fill('Da scartare');
      await page.keyboard.press('Escape');
      await page.locator('button[name=nuovoProgetto]').click();
      assert.equal(await nome.inputValue(), '');

      const crea = page.locator('button[name=creaProgetto]');
      await nome.fill('   ');
      assert.equal(await crea.isDisabled(), true, 'a blank name cannot be submitted');
      await nome.fill('  Scuola Dante  ');
      await page.locator('.modal input[name=client]').fill('Comune di Pavia ');
      const iva = page.getByLabel(testo('prog.form.iva'));
      await iva.click();
      // The field selects its text just after taking the focus; typing earlier would land beside it.
      const tuttoScelto = (e) => e.value !== '' && e.selectionStart === 0 && e.selectionEnd === e.value.length;
      await attendiChe(() => iva.evaluate(tuttoScelto), Boolean, 'the VAT text is selected');
      await iva.pressSequentially('150');
      await page.locator('button[name=altriDati]').click();
      await page.locator('.modal input[name=cup]').fill('J11B22000');
      await page.locator('.modal input[name=cig]').fill('Z1234');
      await page.locator('.modal select[name=profilo]').selectOption('intl');
      assert.equal(await page.locator('.modal input[name=cup]').count(), 0, 'intl hides CUP at once');

      const richiesta = page.waitForRequest((r) => r.url().includes('/ipc/create_project'));
      await nome.press('Enter');
      const { input } = (await richiesta).postDataJSON();
      assert.deepEqual(
        { ...input },
        {
          name: 'Scuola Dante', client: 'Comune di Pavia', location: null, ivaDefault: 100, status: 'bozza',
          docLang: null, profilo: 'intl', ente: null, oggetto: null, cup: 'J11B22000', cig: 'Z1234', rup: null,
          tecnico: null,
        },
      );
      await toast(page, testo('home.creato'));
      await page.locator('.progetto').waitFor();
      assert.equal(await schedaAttiva(page), 'prezzari');
      assert.equal(await page.locator('.modal').count(), 0);

      await page.locator('.briciola-link').click();
      await riga(page, 'Scuola Dante').locator('.prj-nome').click();
      await page.locator('.progetto').waitFor();
      assert.equal(await schedaAttiva(page), 'computo');

      await page.locator('.briciola-link').click();
      await riga(page, 'Scuola Dante').locator('button[name=apri]').click();
      assert.equal(await schedaAttiva(page), 'computo');

      // The actions cell is not part of the row's click.
      await page.locator('.briciola-link').click();
      await riga(page, 'Scuola Dante').locator('.dropdown > button').click();
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.progetto').count(), 0);
    });
  });

  test('a failed creation keeps the form open with its values', async () => {
    await conProgramma(async ({ page }) => {
      await page.route('**/ipc/create_project', (route) =>
        route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: 'disco pieno' }) }),
      );
      await page.locator('button[name=nuovoProgetto]').click();
      await page.locator('.modal input[name=name]').fill('Palestra');
      await page.locator('button[name=creaProgetto]').click();
      await toast(page, testo('home.err.salvataggio', 'disco pieno'));
      assert.equal(await page.locator('.modal input[name=name]').inputValue(), 'Palestra');
      assert.equal(await page.locator('button[name=creaProgetto]').isEnabled(), true);
    });
  });

  test('filters, search and status bar; archive, restore, duplicate and delete', async () => {
    await conProgramma(
      async ({ server, page }) => {
        const stato = page.locator('[data-testid=barra-stato]');
        await riga(page, 'Alfa').waitFor();
        assert.equal(await stato.locator('[data-conteggio]').textContent(), plurale('home.conteggio', 2));
        assert.equal(await stato.locator('[data-riepilogo]').textContent(), testo('home.riepilogo', 1, 1));

        // Search: blanks pass everything; any case; name, client or location.
        const cerca = page.locator('input[name=cercaProgetti]');
        for (const [ago, attesi] of [['   ', ['Beta', 'Alfa']], ['GIALLI', ['Beta']], ['bresc', ['Beta']], ['alf', ['Alfa']], ['nulla', []]]) {
          await cerca.fill(ago);
          const mostra = (nomi) => JSON.stringify(nomi) === JSON.stringify(attesi);
          await attendiChe(() => nomiInLista(page), mostra, `search ${JSON.stringify(ago)} shows ${attesi}`);
        }
        await cerca.fill('');

        await menu(page, 'Alfa', testo('home.archivia'));
        await toast(page, testo('home.archiviato'));
        const soloBeta = (nomi) => JSON.stringify(nomi) === '["Beta"]';
        await attendiChe(() => nomiInLista(page), soloBeta, 'archived projects leave the active filter');
        assert.equal(await stato.locator('[data-conteggio]').textContent(), plurale('home.conteggio', 2));
        assert.equal(await stato.locator('[data-riepilogo]').textContent(), testo('home.riepilogo', 0, 1));

        await page.locator('[data-filtro=archiviati]').click();
        assert.equal(await page.locator('[data-filtro=archiviati]').getAttribute('aria-pressed'), 'true');
        assert.deepEqual(await nomiInLista(page), ['Alfa']);
        await menu(page, 'Alfa', testo('home.ripristina'));
        await toast(page, testo('home.ripristinato'));
        await page.getByText(testo('home.vuoto.archiviati')).waitFor();
        assert.equal(await page.locator('button[name=creaEsempio]').count(), 0);
        const alfa = (await ipc(server, 'list_projects', { includeArchived: true })).find((p) => p.name === 'Alfa');
        assert.equal(alfa.archived, false);

        await page.locator('[data-filtro=tutti]').click();
        await menu(page, 'Beta', testo('com.duplica'));
        await toast(page, testo('home.duplicato'));
        await riga(page, 'Beta (copia)').waitFor();

        // Only a confirmation deletes.
        await menu(page, 'Beta (copia)', testo('com.elimina'));
        const dialogo = page.locator('.modal[role=dialog]');
        await dialogo.getByText(testo('home.elimina.tit', 'Beta (copia)')).waitFor();
        await dialogo.getByText(testo('home.elimina.testo')).waitFor();
        await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
        assert.equal(await riga(page, 'Beta (copia)').count(), 1);
        await menu(page, 'Beta (copia)', testo('com.elimina'));
        await dialogo.getByRole('button', { name: testo('home.elimina.ok') }).click();
        await toast(page, testo('home.eliminato'));
        await riga(page, 'Beta (copia)').waitFor({ state: 'detached' });
        const nomi = (await ipc(server, 'list_projects', { includeArchived: true })).map((p) => p.name).sort();
        assert.deepEqual(nomi, ['Alfa', 'Beta']);
      },
      async (server) => {
        await ipc(server, 'create_project', { input: { name: 'Alfa', status: 'in_corso' } });
        // A second apart, so that the newest-first order is certain.
        await new Promise((r) => setTimeout(r, 1100));
        await ipc(server, 'create_project', { input: { name: 'Beta', client: 'Impresa Gialli', location: 'Brescia' } });
      },
    );
  });

  test('the deadlines box shows soon and past deadlines and opens their project', async () => {
    // The program's local today, as the page's clock sees it on the same machine.
    const giorno = (delta) => {
      const d = new Date();
      d.setDate(d.getDate() + delta);
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    };
    let progetto;
    await conProgramma(
      async ({ page }) => {
        const box = page.locator('[data-testid=scadenze]');
        await box.waitFor();
        assert.match(await box.locator('.avviso').getAttribute('class'), /avviso-danger/, 'a past deadline makes it danger');
        assert.equal(await box.locator('.avviso-titolo').textContent(), plurale('home.scadenze.tit', 2));
        await box.getByText(testo('home.scadenze.apri')).waitFor();
        await box.getByRole('button', { name: testo('home.scadenze.vedi') }).click();
        const intestazioni = box.locator('thead th');
        assert.deepEqual(
          await intestazioni.evaluateAll((th) => th.map((x) => [x.textContent, x.style.width])),
          [
            [testo('home.scadenze.col.quando'), '88px'],
            [testo('home.scadenze.col.mancano'), '92px'],
            [testo('home.scadenze.col.che'), ''],
            [testo('home.scadenze.col.progetto'), '220px'],
          ],
        );
        const righe = box.locator('tbody tr');
        // The overdue one first; the one due today says so, with no count; the archived
        // project's deadline is not there.
        assert.equal(await righe.count(), 2);
        const prima = righe.nth(0).locator('td');
        assert.equal(await prima.nth(1).textContent(), testo('home.scadenze.da.molti', 400));
        assert.match(await prima.nth(1).getAttribute('class'), /prj-scaduta/);
        assert.equal(
          await prima.nth(2).textContent(),
          `${testo('scad.sinistro')} All. II.14 art. 9 c. 2`,
        );
        assert.equal(await prima.nth(3).textContent(), 'Ponte');
        const quando = new Date(`${giorno(-400)}T00:00:00Z`).toLocaleDateString('it-IT', {
          day: '2-digit',
          month: 'short',
          year: 'numeric',
          timeZone: 'UTC',
        });
        assert.equal(await prima.nth(0).textContent(), quando);
        assert.equal(await righe.nth(1).locator('td').nth(1).textContent(), testo('home.scadenze.oggi'));
        assert.equal(await box.getByText(testo('home.scadenze.apri')).count(), 0);
        // A deadline opens its project from the list, which comes by a command of its own.
        await riga(page, 'Ponte').waitFor();
        await righe.nth(0).click();
        await page.locator(`.progetto[data-progetto="${progetto.id}"]`).waitFor();
        assert.equal(await schedaAttiva(page), 'computo');
      },
      async (server, sql) => {
        progetto = await ipc(server, 'create_project', { input: { name: 'Ponte' } });
        const vecchio = await ipc(server, 'create_project', { input: { name: 'Archiviato' } });
        await ipc(server, 'set_project_archived', { id: vecchio.id, archived: true });
        sql(`INSERT INTO dl_atti (id, project_id, tipo, data) VALUES
               ('a1', '${progetto.id}', 'sinistro', '${giorno(-405)}'),
               ('a2', '${vecchio.id}', 'sinistro', '${giorno(-405)}');
             INSERT INTO certificati (id, project_id, lavorazioni_residue, termine_residue, created_at)
               VALUES ('c1', '${progetto.id}', 'tinteggiature', '${giorno(0)}', 't');`);
      },
    );
  });

  test('the sample project is offered by the empty list and fills it', async () => {
    await conProgramma(async ({ page }) => {
      await page.locator('button[name=creaEsempio]').click();
      await toast(page, testo('home.esempio.creato'));
      await page.locator('.prj-riga').first().waitFor();
    });
  });

  test('backup and import go through the file dialogs; cancelling does nothing', async () => {
    await conProgramma(
      async ({ server, page, dataDir }) => {
        await menu(page, 'Scuola A/B', testo('home.backup'));
        const dialogo = page.locator('.modal.file-browser');
        await dialogo.waitFor();
        // A slash in the name must not make the proposal a path into another folder.
        assert.equal(await dialogo.locator('input[name=nomeFile]').inputValue(), 'Scuola A_B.tmelproj');
        await attendiChe(() => dialogo.locator('.fb-percorso').inputValue(), (v) => v !== '', 'the dialog lists its folder');
        const cartella = await dialogo.locator('.fb-percorso').inputValue();
        await dialogo.locator('.modal-piede .btn-primary').click();
        await toast(page, testo('home.backup.fatto'));
        const file = join(cartella, 'Scuola A_B.tmelproj');
        const backup = JSON.parse(readFileSync(file, 'utf8'));
        assert.equal(backup.project_name, 'Scuola A/B');

        // The program's own folder saves nothing, and says why.
        await menu(page, 'Scuola A/B', testo('home.backup'));
        await vaiNelDialogo(dialogo, dataDir);
        await dialogo.locator('.fb-protetta', { hasText: testo('file.err.cartellaDati', dataDir) }).waitFor();
        assert.ok(await dialogo.locator('.modal-piede .btn-primary').isDisabled());
        await dialogo.locator('input[name=nomeFile]').press('Enter');
        assert.ok(!existsSync(join(dataDir, 'Scuola A_B.tmelproj')));
        await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
        await dialogo.waitFor({ state: 'detached' });

        // Cancelled dialogs are silent.
        await page.locator('button[name=importaBackup]').click();
        await dialogo.waitFor();
        await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
        await dialogo.waitFor({ state: 'detached' });
        await menu(page, 'Scuola A/B', testo('home.backup'));
        await dialogo.getByRole('button', { name: testo('com.annulla') }).click();
        assert.equal(await page.locator('.toast-error').count(), 0);

        await page.locator('button[name=importaBackup]').click();
        await dialogo.locator('.fb-voce', { hasText: 'Scuola A_B.tmelproj' }).click();
        await dialogo.locator('.modal-piede .btn-primary').click();
        await toast(page, testo('home.importato', 'Scuola A/B'));
        await attendiChe(() => riga(page, 'Scuola A/B').count(), (n) => n === 2, 'the imported project joins the list');
        assert.equal((await ipc(server, 'list_projects', { includeArchived: true })).length, 2);

        writeFileSync(join(cartella, 'rotto.tmelproj'), 'non sono un backup');
        await page.locator('button[name=importaBackup]').click();
        await dialogo.locator('.fb-voce', { hasText: 'rotto.tmelproj' }).dblclick();
        await page.locator('.toast-error', { hasText: testo('home.err.import', '').trim() }).waitFor();
        assert.equal((await ipc(server, 'list_projects', { includeArchived: true })).length, 2);
        assert.ok(existsSync(file));
      },
      (server) => ipc(server, 'create_project', { input: { name: 'Scuola A/B' } }),
    );
  });

  // Time in the page runs as usual while the program starts (its splash and loads use timers),
  // and stands still once the identifying data are open, so that only runFor moves it: what the
  // walk checks of the 900 ms timer then holds however slow or busy the machine is. Answers the
  // project and `salvataggi()`, the saves the page has made so far, each with the page's time
  // and the values sent, as the page made them: the record is whole as soon as a step of the
  // clock returns, before the request reaches the network.
  async function anagraficaAFermo(page, server) {
    const progetto = await apriAnagrafica(page, server);
    // Ahead of the page's time however long the call takes to reach it: a minute on, as after a
    // pause of the machine (what falls due meanwhile runs once, as the page would run it then).
    await page.clock.pauseAt(new Date(Date.now() + 60_000));
    await page.evaluate(() => {
      window.__salvataggi = [];
      const invia = window.fetch;
      window.fetch = function (indirizzo, opzioni) {
        if (String(indirizzo).includes('/ipc/update_project')) {
          window.__salvataggi.push({ quando: Date.now(), input: JSON.parse(opzioni.body).input });
        }
        return invia.apply(this, arguments);
      };
    });
    return { progetto, salvataggi: () => page.evaluate(() => window.__salvataggi) };
  }

  const conOrologio = (corpo) => conProgramma(corpo, async () => {}, (page) => page.clock.install());

  test('identifying data save 900 ms after the last change, never without a name, and on leaving', async () => {
    await conOrologio(async ({ server, page }) => {
      const { progetto, salvataggi } = await anagraficaAFermo(page, server);
      const quanti = async () => (await salvataggi()).length;
      const stato = page.locator('[data-testid=stato-salvataggio]');
      assert.equal(await stato.textContent(), testo('anag.auto.nota'));
      await page.clock.runFor(1200);
      assert.equal(await quanti(), 0, 'opening the tab saves nothing');
      assert.equal(await page.locator('[data-testid=regime]').textContent(), testo('anag.rev.ignoto'));

      // Each change restarts the timer: the first change's 900 ms are long past when the only
      // save goes out, 900 ms after the second. When each change reached the page is read in the
      // page, on its clock.
      await page.evaluate(() => {
        window.__input = [];
        document.addEventListener('input', () => window.__input.push(Date.now()), true);
      });
      const cliente = page.locator('.anag input[name=client]');
      await cliente.fill('Comune');
      await page.clock.runFor(300);
      await cliente.fill('Comune di Pavia');
      await page.clock.runFor(899);
      assert.equal(await quanti(), 0, 'no save before 900 ms of quiet');
      await page.clock.runFor(1);
      const [primo] = await attendiChe(salvataggi, (s) => s.length === 1, 'one save after the quiet');
      const tasti = await page.evaluate(() => window.__input);
      const pause = tasti.slice(1).map((t, i) => t - tasti[i]);
      assert.deepEqual(pause, [300], 'the changes came 300 ms apart');
      const ultimo = tasti[tasti.length - 1];
      assert.equal(primo.quando - ultimo, 900, `saved ${primo.quando - ultimo} ms after the last change`);
      assert.equal(primo.input.client, 'Comune di Pavia');
      assert.equal(Object.keys(primo.input).length, 27);
      await stato.getByText(testo('anag.auto.salvato')).waitFor();
      assert.equal((await ipc(server, 'get_project', { id: progetto.id })).client, 'Comune di Pavia');

      // A trailing blank is a change, although the trimmed value sent is the same.
      await cliente.press('End');
      await cliente.pressSequentially(' ');
      await page.clock.runFor(900);
      const dopoSpazio = await attendiChe(salvataggi, (s) => s.length === 2, 'a trailing blank saves');
      assert.equal(dopoSpazio[1].input.client, 'Comune di Pavia');

      // No name: nothing is saved and the button is off, until a name comes back.
      const nome = page.locator('.anag input[name=name]');
      await nome.fill('');
      await page.locator('.anag input[name=location]').fill('Pavia');
      assert.equal(await page.locator('button[name=salvaAnagrafica]').isDisabled(), true);
      await page.clock.runFor(1500);
      assert.equal(await quanti(), 2, 'no save without a name');
      await nome.fill('Scuola Dante Alighieri');
      await page.clock.runFor(900);
      const conNome = await attendiChe(salvataggi, (s) => s.length === 3, 'a name back saves again');
      assert.equal(conNome[2].input.location, 'Pavia');
      const briciola = () => page.locator('.briciola-progetto').textContent();
      await attendiChe(briciola, (s) => s === 'Scuola Dante Alighieri', 'the frame follows the saved name');

      // Leaving within 900 ms, here 1 ms before the timer was due, still saves the change, once.
      await page.locator('.anag input[name=rup]').fill('Ing. Verdi');
      await page.clock.runFor(899);
      assert.equal(await quanti(), 3, 'the timer is not due yet');
      await page.locator('.navbar [data-scheda=computo]').click();
      const salvato = () => ipc(server, 'get_project', { id: progetto.id });
      await attendiChe(salvato, (x) => x.rup === 'Ing. Verdi', 'the change is saved on leaving');
      await page.clock.runFor(1200);
      assert.equal(await quanti(), 4, 'the pending timer was replaced by the save on leaving');

      // The manual save.
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      assert.equal(await page.locator('.anag input[name=rup]').inputValue(), 'Ing. Verdi');
      await page.locator('button[name=salvaAnagrafica]').click();
      await toast(page, testo('anag.salvata'));

      // An automatic save held up on its way, then a manual one with newer values: they reach
      // the program in the order they were made, and the newer values are kept. The clock stands
      // still between the second change and the manual save, so no automatic save of its own
      // comes between them.
      const arrivati = await trattieniIlPrimo(page, 'update_project', 2500);
      const fatti = await quanti();
      await cliente.fill('Comune di Lodi');
      await page.clock.runFor(900);
      await attendiChe(quanti, (n) => n === fatti + 1, 'the automatic save was not sent');
      await cliente.fill('Comune di Como');
      await page.locator('button[name=salvaAnagrafica]').click();
      await attendiChe(() => arrivati.length, (n) => n === 2, 'the two saves did not both reach the program');
      assert.deepEqual(arrivati.map((a) => a.input.client), ['Comune di Lodi', 'Comune di Como']);
      await attendiChe(salvato, (x) => x.client === 'Comune di Como', 'the project kept older values');
    });
  });

  test('the identifying data opened again before the save on leaving has answered show what was left, and keep it', async () => {
    await conOrologio(async ({ server, page }) => {
      const { progetto, salvataggi } = await anagraficaAFermo(page, server);
      // The answer to the save on leaving comes late, as from a busy program. The clock stands
      // still from the change to the leaving, so the save on leaving is the first one.
      const consegnate = await trattieniLaPrimaRisposta(page, 'update_project', 3000);
      await page.locator('.anag input[name=rup]').fill('Ing. Verdi');
      await page.locator('.navbar [data-scheda=computo]').click();
      const salvato = () => ipc(server, 'get_project', { id: progetto.id });
      await attendiChe(salvato, (x) => x.rup === 'Ing. Verdi', 'the change is saved on leaving');
      assert.equal((await salvataggi()).length, 1, 'only the save on leaving went out');
      await page.locator('.navbar [data-scheda=anagrafica]').click();
      assert.equal(await page.locator('.anag input[name=rup]').inputValue(), 'Ing. Verdi');
      // The next change saves the whole record: what was left goes with it.
      await page.locator('.anag input[name=client]').fill('Comune di Pavia');
      await page.clock.runFor(900);
      await attendiChe(salvato, (x) => x.client === 'Comune di Pavia', 'the next change was not saved');
      assert.equal((await salvato()).rup, 'Ing. Verdi');
      await attendiChe(() => consegnate.length, (n) => n >= 2, 'the held answer never reached the page');
    });
  });

  test('the regime line follows the start date as the program reads it', async () => {
    await conProgramma(async ({ server, page }) => {
      await apriAnagrafica(page, server);
      const regime = page.locator('[data-testid=regime]');
      const avvio = page.locator('.anag input[name=avvioProcedura]');
      await scriviData(avvio, '2026-05-01');
      await regime.getByText(testo('anag.rev.tol', '2026-04-27')).waitFor();
      await scriviData(avvio, '2026-04-26');
      await regime.getByText(testo('anag.rev.previgente', '2026-04-27')).waitFor();
    });
  });

  test('the intl profile hides the public-works fields at once and still saves their values', async () => {
    await conProgramma(async ({ server, page }) => {
      const progetto = await apriAnagrafica(page, server, { name: 'Villa', cup: 'J11B', cig: 'Z99' });
      // The regime line follows the start date; an answer it cannot place reads as unknown.
      await page.route('**/ipc/regime_revisione', (route) => {
        const { avvio } = route.request().postDataJSON();
        const ok = avvio === '2025-03-01' ? { regime: 'tol', dal: '2025-01-01' } : { regime: 'altro', dal: '' };
        return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok }) });
      });
      const regime = page.locator('[data-testid=regime]');
      await scriviData(page.locator('.anag input[name=avvioProcedura]'), '2025-03-01');
      await regime.getByText(testo('anag.rev.tol', '2025-01-01')).waitFor();
      await scriviData(page.locator('.anag input[name=avvioProcedura]'), '2024-03-01');
      await regime.getByText(testo('anag.rev.ignoto')).waitFor();
      await page.locator('.anag input[name=esecutore], .anag textarea[name=esecutore]').fill('Edil Rossi S.r.l.');
      const anticipazione = page.getByLabel(testo('anag.anticipazione'));
      await anticipazione.click();
      await anticipazione.pressSequentially('20');
      await page.locator('.anag input[name=splitPayment]').check();
      await page.locator('.anag select[name=profilo]').selectOption('intl');
      for (const sel of ['input[name=cup]', 'input[name=cig]', 'input[name=splitPayment]', '[data-sezione=anticipazione]', '[data-sezione=garanzia]', '[data-sezione=revisione]']) {
        assert.equal(await page.locator(`.anag ${sel}`).count(), 0, `${sel} hidden`);
      }
      await attendiChe(() => ipc(server, 'get_project', { id: progetto.id }), (x) => x.profilo === 'intl', 'the profile is saved');
      const salvato = await ipc(server, 'get_project', { id: progetto.id });
      assert.deepEqual(
        [salvato.cup, salvato.cig, salvato.splitPayment, salvato.anticipazionePct, salvato.esecutore],
        ['J11B', 'Z99', true, 20, 'Edil Rossi S.r.l.'],
      );
      // The frame follows the saved profile: the Italian-only tabs go.
      await page.locator('.navbar [data-scheda=contabilita]').waitFor({ state: 'detached' });
    });
  });

  test('the address book saves the parties, applies an entry and deletes one after confirmation', async () => {
    await conProgramma(
      async ({ server, page }) => {
        const progetto = await apriAnagrafica(page, server);
        await page.locator('.rub-card', { hasText: 'Studio Neri' }).waitFor();
        await page.locator('.anag input[name=client]').fill('Condominio Aurora');
        await page.locator('.anag input[name=ente]').fill('  Comune di Brescia ');
        await page.locator('.anag input[name=rup]').fill('Ing. Rossi');

        await page.locator('button[name=salvaInRubrica]').click();
        const nome = page.locator('.modal input[name=nomeRubrica]');
        assert.equal(await nome.inputValue(), 'Comune di Brescia', 'the body is proposed before the client');
        await nome.fill('   ');
        assert.equal(await page.locator('button[name=salvaRubrica]').isDisabled(), true);
        await nome.fill('Comune di Brescia');
        await nome.press('Enter');
        await toast(page, testo('anag.rub.salvata'));
        const nuova = page.locator('.rub-card', { hasText: 'Comune di Brescia' });
        assert.equal(await nuova.locator('.rub-dettagli').textContent(), 'Comune di Brescia · Ing. Rossi');
        const voce = (await ipc(server, 'list_rubrica')).find((v) => v.label === 'Comune di Brescia');
        assert.deepEqual([voce.client, voce.ente, voce.rup, voce.tecnico], ['Condominio Aurora', 'Comune di Brescia', 'Ing. Rossi', null]);

        // Applying an entry without RUP empties the RUP field, and the change saves itself.
        await page.locator('.rub-card', { hasText: 'Studio Neri' }).click();
        await toast(page, testo('anag.rub.applicata', 'Studio Neri'));
        assert.equal(await page.locator('.anag input[name=rup]').inputValue(), '');
        assert.equal(await page.locator('.anag input[name=ente]').inputValue(), '');
        assert.equal(await page.locator('.anag input[name=tecnico]').inputValue(), 'Arch. Neri');
        await attendiChe(() => ipc(server, 'get_project', { id: progetto.id }), (x) => x.client === 'Neri SpA', 'the applied entry is saved');
        assert.equal((await ipc(server, 'get_project', { id: progetto.id })).rup, null);

        const rimuovi = () => page.locator('.rub-card', { hasText: 'Studio Neri' }).locator('.rub-rimuovi').click();
        const dialogo = page.locator('.modal[role=dialog]');
        await rimuovi();
        await dialogo.getByText(testo('anag.rub.elimina.tit', 'Studio Neri')).waitFor();
        await page.keyboard.press('Escape');
        assert.equal(await page.locator('.rub-card', { hasText: 'Studio Neri' }).count(), 1);
        await rimuovi();
        await dialogo.getByRole('button', { name: testo('anag.rub.elimina.ok') }).click();
        await page.locator('.rub-card', { hasText: 'Studio Neri' }).waitFor({ state: 'detached' });
        assert.deepEqual((await ipc(server, 'list_rubrica')).map((v) => v.label), ['Comune di Brescia']);
        assert.equal((await ipc(server, 'get_project', { id: progetto.id })).client, 'Neri SpA', 'the project keeps its data');
      },
      (server) => ipc(server, 'create_rubrica', { input: { label: 'Studio Neri', client: 'Neri SpA', tecnico: 'Arch. Neri' } }),
    );
  });
});
