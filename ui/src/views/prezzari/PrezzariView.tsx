// The price-list view: the catalogue box, then the installed lists with their type, year, items,
// analyses and validity, and what can be done with each. A personal library's item editor takes
// the place of the whole view while it is open, and so does the import page.
import { useSignal } from '@preact/signals';
import { ErrorBoundary } from '../../components/ErrorBoundary';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import { tPlurale, tPluraleScritto } from '../../lib/testi';
import type { ElencoAnalisi, Prezzario } from '../../lib/tipi';
import { ImportaXpwePrezzario } from '../xpwe/ImportaXpwePrezzario';
import { CatalogoPanel } from './CatalogoPanel';
import { ImportWizard } from './ImportWizard';
import { LibreriaEditor } from './LibreriaEditor';
import { NewLibreriaDialog } from './NewLibreriaDialog';
import { PrezzarioAnalisiImport } from './PrezzarioAnalisiImport';
import { PrezzarioMetaDialog } from './PrezzarioMetaDialog';
import { PrezzarioProrogaDialog } from './PrezzarioProrogaDialog';
import { secondaRiga, TipoPill } from './righePrezzario';
import './prezzari.css';

type Dialogo = { tipo: 'libreria' } | { tipo: 'meta' | 'proroga'; prezzario: Prezzario } | null;

export function PrezzariView() {
  const t = useLingua();
  const toast = useToast();
  const conferma = useConferma();
  const erroreToast = useErroreToast();
  const prezzari = useSignal<Prezzario[]>([]);
  const analisi = useSignal<Map<string, ElencoAnalisi>>(new Map());
  const caricamento = useSignal(true);
  const dialogo = useSignal<Dialogo>(null);
  const aperta = useSignal<Prezzario | null>(null);
  const importa = useSignal(false);

  // The lists first, then their analyses: a program without the analyses still shows the lists.
  const ricarica = useCaricamento(
    async () => {
      caricamento.value = true;
      const elenco = await UiApi.listPrezzari();
      prezzari.value = Array.isArray(elenco) ? elenco : [];
      caricamento.value = false;
      return UiApi.elenchiAnalisi();
    },
    {
      applica: (elenchi) => {
        const mappa = new Map<string, ElencoAnalisi>();
        for (const e of Array.isArray(elenchi) ? elenchi : []) if (e.prezzarioId) mappa.set(e.prezzarioId, e);
        analisi.value = mappa;
      },
      infine: () => (caricamento.value = false),
    },
  );

  async function elimina(p: Prezzario) {
    const ok = await conferma({
      titolo: t('prz.elimina.tit', p.nome),
      testo: tPluraleScritto('prz.elimina.testo', p.vociCount, UiFormat.num(p.vociCount, 0)),
      etichettaOk: t('prz.elimina.ok'),
    });
    if (!ok) return;
    try {
      await UiApi.deletePrezzario(p.id);
      toast(t('prz.eliminato'), 'success');
      await ricarica();
    } catch (messaggio) {
      erroreToast(messaggio);
    }
  }

  if (importa.value) {
    return (
      <ImportWizard
        onDone={() => {
          importa.value = false;
          void ricarica();
        }}
        onCancel={() => (importa.value = false)}
      />
    );
  }

  if (aperta.value) {
    return (
      <LibreriaEditor
        prezzario={aperta.value}
        onChiudi={() => {
          aperta.value = null;
          void ricarica();
        }}
      />
    );
  }

  const elenco = prezzari.value;
  const vociTot = elenco.reduce((s, p) => s + (p.vociCount ?? 0), 0);
  const d = dialogo.value;

  return (
    <div class="prz-vista" data-testid="prezzari">
      <ErrorBoundary>
        <CatalogoPanel onInstallato={() => void ricarica()} />
      </ErrorBoundary>
      <section class="card prz-lista">
        <div class="prz-barra">
          <button type="button" class="btn btn-primary" name="importaPrezzario" onClick={() => (importa.value = true)}>
            {t('prz.importa')}
          </button>
          <button type="button" class="btn" name="nuovaLibreria" onClick={() => (dialogo.value = { tipo: 'libreria' })}>
            {t('prz.nuovoCustom')}
          </button>
          <ImportaXpwePrezzario onImported={() => void ricarica()} />
          <span class="spazio" />
        </div>
        {caricamento.value && elenco.length === 0 ? (
          <p class="prz-vuoto">{t('prz.caricamento')}</p>
        ) : elenco.length === 0 ? (
          <p class="prz-vuoto">
            {t('prz.vuoto')}
            <br />
            {t('prz.vuoto.hint')}
          </p>
        ) : (
          <table class="tabella prz-tabella">
            <thead>
              <tr>
                <th>{t('prog.prz.col.listino')}</th>
                <th style={{ width: '96px' }}>{t('prog.prz.col.tipo')}</th>
                <th style={{ width: '64px' }}>{t('prog.prz.col.anno')}</th>
                <th class="destra" style={{ width: '84px' }}>{t('prog.prz.col.voci')}</th>
                <th class="destra" style={{ width: '82px' }}>{t('prz.col.analisi')}</th>
                <th style={{ width: '104px' }}>{t('prz.col.agg')}</th>
                <th style={{ width: '232px' }} />
              </tr>
            </thead>
            <tbody>
              {elenco.map((p) => {
                const fino = p.validoFino ? t('prezzari.proroga.fino', UiFormat.date(p.validoFino)) : null;
                const elencoAnalisi = analisi.value.get(p.id);
                return (
                  <tr
                    key={p.id}
                    data-prezzario={p.id}
                    class={p.editable ? 'prz-cliccabile' : undefined}
                    onClick={() => {
                      if (p.editable) aperta.value = p;
                    }}
                  >
                    <td>
                      <span class="prz-nome">{p.nome}</span>
                      {fino && (
                        <span class="pill pill-warn prz-validita" title={p.prorogaAtto ? `${fino} · ${p.prorogaAtto}` : fino}>
                          {fino}
                        </span>
                      )}
                      <div class="nota prz-fonte">{secondaRiga(p)}</div>
                    </td>
                    <td>
                      <TipoPill p={p} />
                    </td>
                    <td>{p.anno ?? '—'}</td>
                    <td class="destra">{p.vociCount}</td>
                    <td class="destra" data-col="analisi">{elencoAnalisi ? elencoAnalisi.analisi : '—'}</td>
                    <td>{UiFormat.date(p.createdAt)}</td>
                    <td onClick={(e) => e.stopPropagation()}>
                      <div class="prz-azioni">
                      {p.editable && (
                        <button type="button" class="btn btn-sm" name="sfoglia" onClick={() => (aperta.value = p)}>
                          {t('prz.sfoglia')}
                        </button>
                      )}
                      <button
                        type="button"
                        class="btn btn-sm"
                        name="modifica"
                        onClick={() => (dialogo.value = { tipo: 'meta', prezzario: p })}
                      >
                        {t('prz.modifica')}
                      </button>
                      {p.anno !== null && p.anno !== undefined && (
                        <button
                          type="button"
                          class="btn btn-sm"
                          name="proroga"
                          title={t('prezzari.proroga.aiuto')}
                          onClick={() => (dialogo.value = { tipo: 'proroga', prezzario: p })}
                        >
                          {t('prezzari.proroga.btn')}
                        </button>
                      )}
                      <PrezzarioAnalisiImport prezzario={p} elenco={elencoAnalisi} onCambiato={() => void ricarica()} />
                      <button type="button" class="btn btn-sm btn-danger" name="elimina" onClick={() => void elimina(p)}>
                        {t('com.elimina')}
                      </button>
                      </div>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
        <p class="nota prz-piede" data-testid="stato-prezzari">
          {tPlurale('prz.stato.installati', elenco.length)} · {vociTot} {t('prz.stato.vociTot')}
          <br />
          {t('prz.stato.readonly')}
        </p>
      </section>
      {d?.tipo === 'libreria' && (
        <NewLibreriaDialog
          onClose={() => (dialogo.value = null)}
          onCreata={async (p) => {
            await ricarica();
            aperta.value = p;
          }}
        />
      )}
      {d?.tipo === 'meta' && (
        <PrezzarioMetaDialog prezzario={d.prezzario} onClose={() => (dialogo.value = null)} onSalvato={() => void ricarica()} />
      )}
      {d?.tipo === 'proroga' && (
        <PrezzarioProrogaDialog prezzario={d.prezzario} onClose={() => (dialogo.value = null)} onSalvato={() => void ricarica()} />
      )}
    </div>
  );
}
