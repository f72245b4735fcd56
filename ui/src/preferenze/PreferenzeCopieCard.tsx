// The safety copies of the whole archive: where they are, a copy now or into another folder, the
// list, and the restore of a listed copy or of an archive chosen anywhere. One busy flag keeps
// the user from starting two of them at once.
import { useSignal } from '@preact/signals';
import { useConferma } from '../hooks/useConferma';
import { useCaricamento } from '../hooks/useCaricamento';
import { useErroreToast } from '../hooks/useErroreToast';
import { useLingua } from '../hooks/useLingua';
import { useToast } from '../hooks/useToast';
import { UiApi } from '../lib/api';
import { testoCertificato } from '../lib/certificatiEmessi';
import { apriFile } from '../lib/dialoghiFile';
import { tPlurale } from '../lib/testi';
import type { FileNonPreso, RiepilogoCopia, SchedaCopia } from '../lib/tipi';
import { erroreCopiaAutomatica } from '../stores/copiaAutomatica';
import { Card } from './Card';
import { testoCopiaFallita, testoMotivo, testoPeso, testoQuando } from './copie';

function unPercorso(scelta: string | string[] | null): string | null {
  return typeof scelta === 'string' ? scelta : null;
}

export function PreferenzeCopieCard() {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const copie = useSignal<SchedaCopia[]>([]);
  const cartella = useSignal('');
  const occupato = useSignal(false);
  // The files the last restore did not take, with their reasons, and how many more.
  const nonPresi = useSignal<{ elenco: FileNonPreso[]; altri: number } | null>(null);

  const ricaricaElenco = useCaricamento(() => UiApi.elencoCopieSicurezza(), {
    applica: (c) => (copie.value = c),
    errore: () => (copie.value = []),
  });
  const ricaricaCartella = useCaricamento(() => UiApi.cartellaCopieSicurezza(), {
    applica: (c) => (cartella.value = c),
    errore: () => (cartella.value = ''),
  });
  const ricarica = () => Promise.all([ricaricaElenco(), ricaricaCartella()]);

  async function copiaOra() {
    occupato.value = true;
    try {
      const r = await UiApi.copiaSicurezzaOra();
      erroreCopiaAutomatica.value = null;
      toast(tPlurale('pref.copie.fatta', r.progetti, testoPeso(r.byte)), 'success');
      await ricarica();
    } catch (e) {
      erroreToast(e);
    } finally {
      occupato.value = false;
    }
  }

  async function copiaAltrove() {
    try {
      const dove = unPercorso(await apriFile({ directory: true, title: t('pref.copie.scegliDove') }));
      if (!dove) return;
      occupato.value = true;
      const r = await UiApi.copiaSicurezzaIn(dove);
      toast(tPlurale('pref.copie.salvata', r.progetti, testoPeso(r.byte)), 'success');
    } catch (e) {
      erroreToast(e);
    } finally {
      occupato.value = false;
    }
  }

  async function ripristina(percorso: string, quando: string, letta?: SchedaCopia) {
    const listini = await UiApi.listiniDaRiscaricare().catch(() => [] as string[]);
    const nota = listini.length > 0 ? tPlurale('pref.ripr.listini', listini.length) : t('pref.ripr.listiniNo');
    // The issued certificates the copy does not hold are named before anything is replaced.
    // A copy that cannot be read is refused by the restore itself, with its reason.
    const scheda = letta ?? (await UiApi.schedaCopiaSicurezza(percorso).catch(() => null));
    const emessi = scheda?.emessiMancanti ?? [];
    const elenco = emessi
      .map((e) => {
        const sal = e.salNumero !== null ? `${t('elab.sal.n', e.salNumero)}, ` : '';
        return `${e.progetto}: ${sal}${testoCertificato(e.nomeFile, e.emessoIl, e.ristampe ?? 0)}`;
      })
      .join('; ');
    const avvisoEmessi = emessi.length > 0 ? `\n\n${t('copie.ripristino.emessi', elenco)}` : '';
    const titolo = t('pref.ripr.tit', quando);
    const si = await conferma({
      titolo,
      testo: `${titolo}\n\n${t('pref.ripr.corpo1')}\n${t('pref.ripr.corpo2')}${avvisoEmessi}\n\n${nota}`,
      etichettaOk: t('pref.ripr.ok'),
    });
    if (!si) return;
    occupato.value = true;
    try {
      const r = await UiApi.ripristinaCopiaSicurezza(percorso);
      esitoRipristino(r);
      await ricarica();
    } catch (e) {
      erroreToast(e);
    } finally {
      occupato.value = false;
    }
  }

  // "Not in the copy" is said only of the files the copy lacks; the others not taken are named
  // with their reasons.
  function esitoRipristino(r: RiepilogoCopia) {
    const assenti = r.assenti ?? r.mancanti;
    const rifiutati = r.mancanti - assenti;
    const elenco = r.nonPresi ?? [];
    nonPresi.value = elenco.length > 0 ? { elenco, altri: r.nonPresiAltri ?? 0 } : null;
    const ripristinati = tPlurale('pref.ripr.progetti', r.progetti);
    if (rifiutati > 0) toast(ripristinati + tPlurale('pref.ripr.nonPresi', r.mancanti), 'error');
    else if (assenti > 0) toast(ripristinati + tPlurale('pref.ripr.mancanti', assenti), 'error');
    else toast(tPlurale('pref.ripr.fatto', r.progetti), 'success');
    const avvisi = r.avvisi ?? [];
    if (avvisi.length > 0)
      toast(t('pref.ripr.avvisi', String(avvisi.length), avvisi.slice(0, 3).join('; ')));
  }

  async function ripristinaDaFile() {
    try {
      const file = unPercorso(
        await apriFile({
          title: t('pref.copie.scegliFile'),
          filters: [{ name: t('pref.copie.nomefile'), extensions: ['tmelarchivio'] }],
        }),
      );
      if (!file) return;
      const scheda = await UiApi.schedaCopiaSicurezza(file);
      await ripristina(file, testoQuando(scheda.creatoIl), scheda);
    } catch (e) {
      erroreToast(e);
    }
  }

  const fermo = occupato.value;
  return (
    <Card id="copie" titolo={t('pref.copie.titolo')}>
      <p class="nota">{t('pref.copie.desc')}</p>
      <p class="nota pref-copie-dentro">
        <b>{t('pref.copie.dentro.eti')}</b> {t('pref.copie.dentro')} <b>{t('pref.copie.fuori.eti')}</b>{' '}
        {t('pref.copie.fuori')}
      </p>
      {cartella.value !== '' && (
        <p class="nota pref-copie-cartella">
          {t('pref.copie.cartella')} <code>{cartella.value}</code>{' '}
          <button type="button" class="btn btn-sm" onClick={() => void UiApi.apriCartellaCopie().catch(() => undefined)}>
            {t('pref.copie.apri')}
          </button>
        </p>
      )}
      {erroreCopiaAutomatica.value !== null && (
        <p class="nota pref-copie-fallita" role="alert">
          {testoCopiaFallita(erroreCopiaAutomatica.value)}
        </p>
      )}
      <div class="pref-copie-azioni">
        <button type="button" class="btn btn-primary" disabled={fermo} onClick={() => void copiaOra()}>
          {fermo ? t('pref.copie.lavoro') : t('pref.copie.ora')}
        </button>
        <button type="button" class="btn" disabled={fermo} onClick={() => void copiaAltrove()}>
          {t('pref.copie.altrove')}
        </button>
        <button type="button" class="btn" disabled={fermo} onClick={() => void ripristinaDaFile()}>
          {t('pref.copie.daFile')}
        </button>
      </div>
      {nonPresi.value && (
        <div class="pref-copie-non-presi">
          <p class="nota">{t('pref.ripr.nonPresi.tit')}</p>
          <ul>
            {nonPresi.value.elenco.map((f) => (
              <li key={f.nome}>
                <code>{f.nome}</code>: {testoMotivo(f)}
              </li>
            ))}
          </ul>
          {nonPresi.value.altri > 0 && <p class="nota">{tPlurale('pref.ripr.nonPresi.altri', nonPresi.value.altri)}</p>}
        </div>
      )}
      {copie.value.length === 0 ? (
        <p class="nota">{t('pref.copie.vuoto')}</p>
      ) : (
        <table class="tabella-righe pref-copie-elenco">
          <thead>
            <tr>
              <th>{t('pref.copie.col.quando')}</th>
              <th class="numero" style={{ width: '90px' }}>
                {t('pref.copie.col.progetti')}
              </th>
              <th class="numero" style={{ width: '90px' }}>
                {t('pref.copie.col.peso')}
              </th>
              <th style={{ width: '80px' }}>{t('pref.copie.col.versione')}</th>
              <th style={{ width: '110px' }} />
            </tr>
          </thead>
          <tbody>
            {copie.value.map((c) => {
              const quando = testoQuando(c.creatoIl);
              return (
                <tr key={c.file}>
                  <td>{quando}</td>
                  <td class="numero mono">{c.progetti}</td>
                  <td class="numero mono">{testoPeso(c.byte)}</td>
                  <td class="mono pref-copie-versione">{c.appVersion}</td>
                  <td class="numero">
                    <button type="button" class="btn btn-sm" disabled={fermo} onClick={() => void ripristina(c.file, quando)}>
                      {t('pref.copie.ripristina')}
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </Card>
  );
}
