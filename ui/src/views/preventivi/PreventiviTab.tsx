// The "Preventivo" tab: the selected quote in the editor, and a side panel with the project's
// quotes, the price-list search that adds items, and the address book that names the client.
// A new quote waits for the list of quotes: a list answered after it would drop it from sight.
import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { CtxPanel } from '../../components/CtxPanel';
import { VociSearchPanel } from '../../components/ricerca/VociSearchPanel';
import type { PropsScheda } from '../../frame/schede';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import type { Preventivo, RubricaAnagrafica, VocePrezzo } from '../../lib/tipi';
import { PreventivoEditor, type AzioniPreventivo } from './PreventivoEditor';
import './preventivi.css';

export function PreventiviTab({ progetto }: PropsScheda) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const preventivi = useSignal<Preventivo[]>([]);
  const scelto = useSignal<string | null>(null);
  const letti = useSignal(false);
  const rubrica = useSignal<RubricaAnagrafica[]>([]);
  const nuovoCliente = useSignal('');
  const editor = useRef<AzioniPreventivo>(null);

  useCaricamento(
    () => UiApi.listPreventivi(progetto.id),
    {
      applica: (l) => {
        preventivi.value = l;
        if (!l.some((x) => x.id === scelto.value)) scelto.value = l[0]?.id ?? null;
      },
      infine: () => (letti.value = true),
    },
    [progetto.id],
  );
  const ricaricaRubrica = useCaricamento(() => UiApi.listRubrica(), { applica: (r) => (rubrica.value = r), errore: false }, []);

  const etichetta = (p: Preventivo) => {
    const base = p.numero ? t('prev.lista.n', p.numero) : t('prev.senzaNumero');
    return p.oggetto ? `${base} — ${p.oggetto}` : base;
  };

  const nuovo = async () => {
    try {
      const p = await UiApi.createPreventivo(progetto.id);
      preventivi.value = [...preventivi.value, p];
      scelto.value = p.id;
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (p: Preventivo) => {
    const si = await conferma({
      titolo: t('prev.elimina.tit'),
      testo: t('prev.elimina.testo'),
      etichettaOk: t('prev.elimina.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deletePreventivo(p.id);
      preventivi.value = preventivi.value.filter((x) => x.id !== p.id);
      if (scelto.value === p.id) scelto.value = preventivi.value[0]?.id ?? null;
    } catch (e) {
      erroreToast(e);
    }
  };

  const cambiato = (p: Preventivo) => {
    preventivi.value = preventivi.value.map((x) => (x.id === p.id ? p : x));
  };

  /** Runs `azione` on the selected quote's editor, or says that none is selected. */
  const conEditor = (azione: (a: AzioniPreventivo) => void) => {
    if (!editor.current) {
      toast(t('prev.err.nessunSel'), 'error');
      return;
    }
    azione(editor.current);
  };

  const aggiungiCliente = async () => {
    const testo = nuovoCliente.value.trim();
    if (!testo) return;
    try {
      await UiApi.createRubrica({ label: testo, client: testo, ente: null, rup: null, tecnico: null });
      nuovoCliente.value = '';
      await ricaricaRubrica();
      toast(t('prev.cli.aggiunto'), 'success');
    } catch (e) {
      erroreToast(e);
    }
  };

  const eliminaCliente = async (r: RubricaAnagrafica) => {
    try {
      await UiApi.deleteRubrica(r.id);
      await ricaricaRubrica();
    } catch (e) {
      erroreToast(e);
    }
  };

  const attivo = preventivi.value.find((x) => x.id === scelto.value) ?? null;
  const lista = (
    <div class="prev-pannello">
      <button
        type="button"
        class="btn btn-sm prev-nuovo"
        name="nuovo-preventivo"
        disabled={!letti.value}
        onClick={() => void nuovo()}
      >
        {t('prev.nuovo')}
      </button>
      {preventivi.value.length === 0 ? (
        <p class="nota">{t('prev.vuoto')}</p>
      ) : (
        <ul class="prev-elenco">
          {preventivi.value.map((p) => (
            <li key={p.id} class={p.id === scelto.value ? 'attiva' : undefined} data-preventivo={p.id}>
              <button type="button" class="prev-nome" onClick={() => (scelto.value = p.id)}>
                {etichetta(p)}
              </button>
              <button type="button" class="btn-icona" title={t('com.elimina')} onClick={() => void elimina(p)}>
                ✕
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
  const listino = (
    <div class="prev-pannello">
      <p class="nota">{t('prev.listino.desc')}</p>
      <VociSearchPanel
        projectId={progetto.id}
        onInserisci={(v: VocePrezzo) => conEditor((a) => void a.aggiungiDaPrezzario(v))}
      />
    </div>
  );
  const clienti = (
    <div class="prev-pannello">
      <p class="nota">{t('prev.clienti.desc')}</p>
      <div class="prev-nuovo-cliente">
        <input
          type="text"
          name="nuovo-cliente"
          placeholder={t('prev.cli.ph')}
          value={nuovoCliente.value}
          onInput={(e) => (nuovoCliente.value = e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') void aggiungiCliente();
          }}
        />
        <button type="button" class="btn btn-sm" name="aggiungi-cliente" onClick={() => void aggiungiCliente()}>
          ＋
        </button>
      </div>
      {rubrica.value.length === 0 ? (
        <p class="nota">{t('prev.clienti.vuota')}</p>
      ) : (
        <ul class="prev-elenco">
          {rubrica.value.map((r) => {
            const nome = r.client || r.label;
            return (
              <li key={r.id} data-rubrica={r.id}>
                <button type="button" class="prev-nome" onClick={() => conEditor((a) => a.impostaCliente(nome))}>
                  {nome}
                </button>
                <button type="button" class="btn-icona" title={t('com.elimina')} onClick={() => void eliminaCliente(r)}>
                  ✕
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );

  return (
    <div class="preventivi">
      <section class="card prev-principale">
        {attivo ? (
          <PreventivoEditor key={attivo.id} preventivo={attivo} onCambiato={cambiato} azioni={editor} />
        ) : (
          <p class="vuoto-centrato">{t('prev.editor.vuoto')}</p>
        )}
      </section>
      <CtxPanel
        nome="preventivi"
        sezioni={[
          { id: 'lista', icona: '€', titolo: t('prev.panel.lista'), contenuto: lista },
          { id: 'listino', icona: '⌕', titolo: t('prev.panel.listino'), contenuto: listino },
          { id: 'clienti', icona: '☺', titolo: t('prev.panel.clienti'), contenuto: clienti },
        ]}
      />
    </div>
  );
}
