// One analysis: its name, unit, the two percentages and the components, with the price previewed
// on every change. Editable for the user's own analyses; a price list's analysis is shown
// read-only and nothing of it is saved.
// (1) A field shows what the user typed even when its save fails: the error toast tells.
// (2) The head is saved whole (name, unit, both percentages, the note unchanged) on every leave.
// (3) A new component waits for the components' reading: answered after it, the reading would
//     drop it from sight.
import { useSignal } from '@preact/signals';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { NumberInput } from '../../components/NumberInput';
import { useElencoModificabile } from '../../hooks/useElencoModificabile';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { UiFormat } from '../../lib/formati';
import type { Analisi, AnalisiComponente } from '../../lib/tipi';
import { importoComponente, prezzoAnalisi, TIPI_COMPONENTE } from './calcolo';

interface Props {
  analisi: Analisi;
  solaLettura: boolean;
  /** The head as saved: the view copies it into its list and its selection. */
  onIntestazione: (analisi: Analisi) => void;
  /** The view's save queue, which the renames made in its list go through too. */
  inSequenza: <T>(compito: () => Promise<T>) => Promise<T>;
}

const testoONull = (s: string | null) => {
  const x = (s ?? '').trim();
  return x === '' ? null : x;
};

export function AnalisiEditor({ analisi, solaLettura, onIntestazione, inSequenza }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const nome = useSignal(analisi.nome);
  const um = useSignal(analisi.um ?? '');
  const spese = useSignal(analisi.speseGeneraliPct);
  const utile = useSignal(analisi.utilePct);
  // A component is made once the components have come (its button is off until then).
  const {
    voci: componenti,
    letti: componentiLetti,
    aggiungi: aggiungiComponente,
  } = useElencoModificabile(() => UiApi.listComponenti(analisi.id), [analisi.id], 'data-componente');
  // The name this editor last saved: a different name arriving from the view is a rename made
  // in the list, which the field takes over so that the next save does not undo it. It is taken
  // over as soon as it is drawn, before the user can leave another field of the head.
  const nomeSalvato = useRef(analisi.nome);
  useLayoutEffect(() => {
    if (analisi.nome !== nomeSalvato.current) {
      nomeSalvato.current = analisi.nome;
      nome.value = analisi.nome;
    }
  }, [analisi.nome]);


  async function salvaTesta() {
    if (solaLettura) return;
    const scritto = nome.value;
    try {
      const input = {
        nome: scritto.trim() || t('ana.senzaNome'),
        um: testoONull(um.value),
        note: analisi.note,
        speseGeneraliPct: spese.value,
        utilePct: utile.value,
      };
      const salvata = await inSequenza(() => UiApi.updateAnalisi(analisi.id, input));
      // The field shows the name saved ("no name" for an emptied one) unless typing went on.
      if (nome.value === scritto) nome.value = salvata.nome;
      nomeSalvato.current = salvata.nome;
      onIntestazione(salvata);
    } catch (e) {
      erroreToast(e);
    }
  }

  const cambia = (id: string, campi: Partial<AnalisiComponente>) => {
    componenti.value = componenti.value.map((c) => (c.id === id ? { ...c, ...campi } : c));
  };

  async function salvaComponente(id: string) {
    const c = componenti.value.find((x) => x.id === id);
    if (!c || solaLettura) return;
    try {
      const input = {
        tipo: c.tipo,
        descrizione: c.descrizione,
        um: testoONull(c.um),
        quantita: c.quantita,
        prezzoUnitario: c.prezzoUnitario,
      };
      await inSequenza(() => UiApi.updateComponente(id, input));
    } catch (e) {
      erroreToast(e);
    }
  }

  async function aggiungi() {
    await aggiungiComponente(() => UiApi.createComponente(analisi.id, { tipo: 'materiale', descrizione: '' }));
  }

  async function elimina(id: string) {
    try {
      await UiApi.deleteComponente(id);
      componenti.value = componenti.value.filter((c) => c.id !== id);
    } catch (e) {
      erroreToast(e);
    }
  }

  const p = prezzoAnalisi(componenti.value, spese.value, utile.value);

  return (
    <section class="card ana-editor" data-analisi={analisi.id}>
      <div class="ana-testa">
        <input
          class="ana-nome"
          name="nome-analisi"
          value={nome.value}
          placeholder={t('ana.nome.ph')}
          aria-label={t('ana.nome.ph')}
          title={solaLettura ? analisi.nome : t('ana.nome.tit')}
          readOnly={solaLettura}
          onInput={(e) => (nome.value = e.currentTarget.value)}
          onBlur={() => void salvaTesta()}
          onKeyDown={(e) => {
            if (e.key === 'Enter') e.currentTarget.blur();
          }}
        />
        {!solaLettura && (
          <button
            type="button"
            class="btn"
            name="nuovo-componente"
            disabled={!componentiLetti.value}
            onClick={() => void aggiungi()}
          >
            {t('ana.componente.nuovo')}
          </button>
        )}
      </div>
      <div class="ana-campi">
        <label class="campo">
          <span>{t('ana.um')}</span>
          <input
            name="um-analisi"
            value={um.value}
            readOnly={solaLettura}
            onInput={(e) => (um.value = e.currentTarget.value)}
            onBlur={() => void salvaTesta()}
          />
        </label>
        <label class="campo">
          <span>{t('ana.sg')}</span>
          <NumberInput
            name="spese-analisi"
            value={spese.value}
            readOnly={solaLettura}
            onChange={(v) => (spese.value = v ?? 0)}
            onCommit={(v) => {
              spese.value = v ?? 0;
              void salvaTesta();
            }}
          />
        </label>
        <label class="campo">
          <span>{t('ana.utile')}</span>
          <NumberInput
            name="utile-analisi"
            value={utile.value}
            readOnly={solaLettura}
            onChange={(v) => (utile.value = v ?? 0)}
            onCommit={(v) => {
              utile.value = v ?? 0;
              void salvaTesta();
            }}
          />
        </label>
      </div>
      <table class="tabella ana-componenti">
        <thead>
          <tr>
            <th style={{ width: '150px' }}>{t('ana.col.tipo')}</th>
            <th>{t('ana.col.descrizione')}</th>
            <th style={{ width: '64px' }}>{t('ana.col.um')}</th>
            <th class="destra" style={{ width: '90px' }}>{t('ana.col.quantita')}</th>
            <th class="destra" style={{ width: '104px' }}>{t('ana.col.prezzo')}</th>
            <th class="destra" style={{ width: '116px' }}>{t('ana.col.importo')}</th>
            <th style={{ width: '40px' }} />
          </tr>
        </thead>
        <tbody>
          {componenti.value.length === 0 ? (
            <tr>
              <td colSpan={7} class="nota ana-comp-vuoto">
                {t('ana.comp.vuoto')}
              </td>
            </tr>
          ) : (
            componenti.value.map((c) => (
              <tr key={c.id} data-componente={c.id}>
                <td>
                  <select
                    name="tipo"
                    value={c.tipo}
                    disabled={solaLettura}
                    onChange={(e) => {
                      cambia(c.id, { tipo: e.currentTarget.value });
                      void salvaComponente(c.id);
                    }}
                  >
                    {/* A type outside the five (from an older file) stays shown as it is stored. */}
                    {!(TIPI_COMPONENTE as readonly string[]).includes(c.tipo) && <option value={c.tipo}>{c.tipo}</option>}
                    {TIPI_COMPONENTE.map((tipo) => (
                      <option key={tipo} value={tipo}>
                        {t(`ana.tipo.${tipo}`)}
                      </option>
                    ))}
                  </select>
                </td>
                <td>
                  <input
                    name="descrizione"
                    value={c.descrizione}
                    placeholder={solaLettura ? undefined : t('ana.comp.desc.ph')}
                    readOnly={solaLettura}
                    onInput={(e) => cambia(c.id, { descrizione: e.currentTarget.value })}
                    onBlur={() => void salvaComponente(c.id)}
                  />
                </td>
                <td>
                  <input
                    name="um"
                    value={c.um ?? ''}
                    readOnly={solaLettura}
                    onInput={(e) => cambia(c.id, { um: e.currentTarget.value })}
                    onBlur={() => void salvaComponente(c.id)}
                  />
                </td>
                <td>
                  <NumberInput
                    name="quantita"
                    value={c.quantita}
                    decimali={3}
                    readOnly={solaLettura}
                    onChange={(v) => cambia(c.id, { quantita: v ?? 0 })}
                    onCommit={(v) => {
                      cambia(c.id, { quantita: v ?? 0 });
                      void salvaComponente(c.id);
                    }}
                  />
                </td>
                <td>
                  <NumberInput
                    name="prezzo"
                    value={c.prezzoUnitario}
                    readOnly={solaLettura}
                    onChange={(v) => cambia(c.id, { prezzoUnitario: v ?? 0 })}
                    onCommit={(v) => {
                      cambia(c.id, { prezzoUnitario: v ?? 0 });
                      void salvaComponente(c.id);
                    }}
                  />
                </td>
                <td class="destra numero" data-col="importo">
                  {UiFormat.eur(importoComponente(c))}
                </td>
                <td>
                  {!solaLettura && (
                    <button
                      type="button"
                      class="btn btn-ghost btn-sm"
                      name="elimina-componente"
                      aria-label={t('com.elimina')}
                      onClick={() => void elimina(c.id)}
                    >
                      ✕
                    </button>
                  )}
                </td>
              </tr>
            ))
          )}
        </tbody>
      </table>
      <dl class="ana-totali">
        <div data-tot="diretto">
          <dt>{t('ana.tot.diretto')}</dt>
          <dd class="numero">{UiFormat.eur(p.diretto)}</dd>
        </div>
        <div data-tot="sg">
          <dt>{t('ana.tot.sg', UiFormat.cifra(spese.value, 'aliquota'))}</dt>
          <dd class="numero">{UiFormat.eur(p.speseGenerali)}</dd>
        </div>
        <div data-tot="utile">
          <dt>{t('ana.tot.utile', UiFormat.cifra(utile.value, 'aliquota'))}</dt>
          <dd class="numero">{UiFormat.eur(p.utile)}</dd>
        </div>
        <div data-tot="prezzo" class="ana-tot-prezzo">
          <dt>{t('ana.tot.prezzo')}</dt>
          <dd class="numero">{UiFormat.eur(p.prezzo)}</dd>
        </div>
        <div data-tot="mdo" class="ana-tot-mdo">
          <dt>{t('ana.tot.mdo')}</dt>
          <dd class="numero">{UiFormat.cifra(p.incidenzaMdo, 'percentuale')}%</dd>
        </div>
      </dl>
    </section>
  );
}
