// Finds a price-list item as the user types and hands the chosen one to the owner. Searches the
// project's lists in their order (all lists when the project has none), 110 ms after the last
// change; an answer overtaken by a later change is dropped, so the hits always match the text.
import type { ComponentChildren } from 'preact';
import { useComputed, useSignal } from '@preact/signals';
import { useEffect, useRef, useState } from 'preact/hooks';
import { useLatest } from '../../hooks/useLatest';
import { useLingua } from '../../hooks/useLingua';
import { useVivo } from '../../hooks/useVivo';
import { useWindowEvent } from '../../hooks/useWindowEvent';
import { UiApi } from '../../lib/api';
import { fuocoFermo } from '../../lib/fuoco';
import { disponi, terminiEvidenza, type Blocco } from '../../lib/ricercaVoci';
import { linguaAttiva, tPlurale } from '../../lib/testi';
import type { CampoRicerca, ModoRicerca, Prezzario, VocePrezzo } from '../../lib/tipi';
import { UiFormat } from '../../lib/formati';
import { nomeTol } from '../../lib/tolCategorie';
import { Evidenzia } from './Evidenzia';
import './ricerca.css';

export const MIN_CARATTERI = 2;
export const PAUSA_MS = 110;
export const LIMITE_RISULTATI = 80;
const INTRO_LUNGA = 180;
/** The same hit chosen again within this time is the one insertion asked twice (a second Enter, a double click). */
export const RIPETIZIONE_MS = 1000;

interface Props {
  /** The open project, whose lists are searched. */
  projectId: string;
  /** Receives the chosen item, its description as composed for the bill. */
  onInserisci: (voce: VocePrezzo) => void;
}

const MODI: ModoRicerca[] = ['all', 'any', 'phrase'];
const CAMPI: CampoRicerca[] = ['both', 'codice', 'descrizione'];

export function VociSearchPanel({ projectId, onInserisci }: Props) {
  const t = useLingua();
  const vivo = useVivo();
  const elenchi = useSignal<Prezzario[]>([]);
  const delProgetto = useSignal(false);
  const scelto = useSignal('');
  const modo = useSignal<ModoRicerca>('all');
  const campo = useSignal<CampoRicerca>('both');
  const testo = useSignal('');
  const risultati = useSignal<VocePrezzo[]>([]);
  const inCorso = useSignal(false);
  const attiva = useSignal(0);
  const aperti = useSignal<ReadonlySet<number>>(new Set());
  const giro = useRef(0);
  const campoTesto = useRef<HTMLInputElement>(null);
  const lista = useRef<HTMLDivElement>(null);
  const inserisci = useLatest(onInserisci);

  async function caricaElenchi() {
    const progetto = await UiApi.listProjectPrezzari(projectId).catch(() => [] as Prezzario[]);
    if (!vivo.current) return;
    if (Array.isArray(progetto) && progetto.length > 0) {
      elenchi.value = progetto;
      delProgetto.value = true;
      return;
    }
    const tutti = await UiApi.listPrezzari().catch(() => [] as Prezzario[]);
    if (!vivo.current) return;
    elenchi.value = Array.isArray(tutti) ? tutti : [];
    delProgetto.value = false;
  }

  useEffect(() => {
    void caricaElenchi();
  }, [projectId]);
  useWindowEvent('focus', () => void caricaElenchi());

  // Every change starts a new round; only the latest round's answer is applied.
  const chiaveElenchi = elenchi.value.map((p) => p.id).join(',');
  useEffect(() => {
    const mio = ++giro.current;
    const q = testo.value.trim();
    if (q.length < MIN_CARATTERI) {
      risultati.value = [];
      inCorso.value = false;
      attiva.value = 0;
      return;
    }
    inCorso.value = true;
    const timer = setTimeout(() => {
      const ids = !scelto.value && delProgetto.value ? elenchi.value.map((p) => p.id) : null;
      UiApi.searchVoci(q, {
        prezzarioId: scelto.value || null,
        prezzarioIds: ids,
        mode: modo.value,
        field: campo.value,
        limit: LIMITE_RISULTATI,
      }).then(
        (voci) => {
          if (!vivo.current || giro.current !== mio) return;
          risultati.value = Array.isArray(voci) ? voci : [];
          attiva.value = 0;
          aperti.value = new Set();
          inCorso.value = false;
        },
        (messaggio) => {
          if (!vivo.current || giro.current !== mio) return;
          console.error('ricerca prezzario:', messaggio);
          risultati.value = [];
          attiva.value = 0;
          inCorso.value = false;
        },
      );
    }, PAUSA_MS);
    return () => clearTimeout(timer);
  }, [testo.value, scelto.value, delProgetto.value, chiaveElenchi, modo.value, campo.value]);

  const disposte = useComputed(() => disponi(risultati.value));
  const termini = terminiEvidenza(testo.value);
  const { piatte, blocchi } = disposte.value;

  useEffect(() => {
    lista.current?.querySelector(`[data-k="${attiva.value}"]`)?.scrollIntoView({ block: 'nearest' });
  }, [attiva.value]);

  // The hit inserted last and when: a key held or pressed twice while the first insertion is on
  // its way would otherwise put the same item in twice.
  const ultimaScelta = useRef<{ chiave: string; quando: number } | null>(null);
  function scegli(k: number) {
    const e = piatte[k];
    if (!e) return;
    const chiave = `${e.voce.id}\u0000${e.descrizione}`;
    const ora = performance.now();
    const prima = ultimaScelta.current;
    if (prima && prima.chiave === chiave && ora - prima.quando < RIPETIZIONE_MS) return;
    ultimaScelta.current = { chiave, quando: ora };
    inserisci.current({ ...e.voce, descrizione: e.descrizione });
  }

  function tasti(e: KeyboardEvent) {
    if (piatte.length === 0) return;
    if (e.key === 'ArrowDown') {
      e.preventDefault();
      attiva.value = Math.min(attiva.value + 1, piatte.length - 1);
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      attiva.value = Math.max(attiva.value - 1, 0);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      scegli(attiva.value);
    }
  }

  const vuoto = elenchi.value.length === 0;
  const q = testo.value.trim();
  // The field takes the focus as the panel opens; being disabled until the lists arrive, it takes
  // it then, but only if the focus is still where the opening left it: the user may be typing
  // in a row meanwhile, and the rest of the keys must not go into the search.
  const focalizzato = useRef(false);
  const [fermo] = useState(fuocoFermo);
  useEffect(() => {
    if (vuoto || focalizzato.current) return;
    focalizzato.current = true;
    if (fermo()) campoTesto.current?.focus();
  }, [vuoto]);

  function etichetta(v: VocePrezzo, nome: string) {
    return (
      <span class="cerca-tag">
        {nome}
        {v.um ? ` · ${v.um}` : ''}
      </span>
    );
  }

  function tagTol(v: VocePrezzo) {
    if (v.tol === null || v.tol === undefined) return null;
    return (
      <span class="cerca-tag cerca-tol" title={nomeTol(v.tol, linguaAttiva.value)}>
        TOL {v.tol}
      </span>
    );
  }

  function piede(k: number, v: VocePrezzo) {
    return (
      <div class="cerca-piede">
        <span class="cerca-prezzo">{UiFormat.prezzo(v.prezzo)}</span>
        <button
          type="button"
          class="btn btn-primary btn-sm cerca-inserisci"
          onClick={(e) => {
            e.stopPropagation();
            scegli(k);
          }}
        >
          {t('cerca.inserisci')}
        </button>
      </div>
    );
  }

  function riga(k: number, figli: ComponentChildren, classe = '') {
    return (
      <div
        key={k}
        data-k={k}
        class={`cerca-riga ${classe} ${attiva.value === k ? 'attiva' : ''}`}
        onMouseEnter={() => (attiva.value = k)}
        onClick={() => scegli(k)}
      >
        {figli}
      </div>
    );
  }

  function disegna(b: Blocco, i: number) {
    if (b.tipo === 'gruppo') {
      const lunga = b.intro.length > INTRO_LUNGA;
      const aperto = aperti.value.has(i);
      const cambia = () => {
        if (!lunga) return;
        const s = new Set(aperti.value);
        if (s.has(i)) s.delete(i);
        else s.add(i);
        aperti.value = s;
      };
      return (
        <div key={`g${i}`} class="cerca-gruppo" data-articolo={b.articolo}>
          <div class="cerca-gruppo-testa">
            <div>
              <strong>{b.articolo}</strong> <span class="nota">{tPlurale('cerca.varianti', b.voci.length)}</span>
            </div>
            <div class={`cerca-intro ${aperto ? '' : 'chiusa'} ${lunga ? 'lunga' : ''}`} onClick={cambia}>
              <Evidenzia testo={b.intro} termini={termini} />
            </div>
            {lunga && (
              <button type="button" class="btn btn-ghost btn-sm" name="espandi" onClick={cambia}>
                {aperto ? t('cerca.comprimi') : t('cerca.espandi')}
              </button>
            )}
          </div>
          {b.voci.map(({ k, variante }) => {
            const v = piatte[k]!.voce;
            return riga(
              k,
              <>
                <div class="cerca-linea">
                  <strong>
                    <Evidenzia testo={variante} termini={termini} />
                  </strong>{' '}
                  <span class="cerca-tag">
                    <Evidenzia testo={v.codice ?? '—'} termini={termini} />
                    {v.um ? ` · ${v.um}` : ''}
                  </span>
                  {tagTol(v)}
                </div>
                {piede(k, v)}
              </>,
              'cerca-variante',
            );
          })}
        </div>
      );
    }
    const v = piatte[b.k]!.voce;
    return riga(
      b.k,
      <>
        <div class="cerca-linea">
          <span class="cerca-codice">
            <Evidenzia testo={v.codice ?? '—'} termini={termini} />
          </span>{' '}
          {etichetta(v, v.prezzarioNome)}
          {tagTol(v)}
        </div>
        <div class="cerca-descrizione">
          {b.tipo === 'intro' ? (
            <>
              <Evidenzia testo={b.intro} termini={termini} />{' '}
              <strong>
                <Evidenzia testo={b.variante} termini={termini} />
              </strong>
            </>
          ) : (
            <Evidenzia testo={v.descrizione ?? ''} termini={termini} />
          )}
        </div>
        {piede(b.k, v)}
      </>,
    );
  }

  return (
    <div class="cerca-pannello" data-testid="ricerca-voci">
      <div class="cerca-testa">
        <input
          ref={campoTesto}
          type="text"
          name="cercaVoci"
          placeholder={t('cerca.ph')}
          disabled={vuoto}
          value={testo.value}
          onInput={(e) => (testo.value = e.currentTarget.value)}
          onKeyDown={tasti}
        />
        <select name="elencoRicerca" disabled={vuoto} value={scelto.value} onChange={(e) => (scelto.value = e.currentTarget.value)}>
          <option value="">{delProgetto.value ? t('cerca.tuttiProgetto') : t('cerca.tutti')}</option>
          {elenchi.value.map((p) => (
            <option key={p.id} value={p.id}>
              {p.nome}
            </option>
          ))}
        </select>
      </div>
      <div class="cerca-filtri">
        {MODI.map((m) => (
          <button
            type="button"
            key={m}
            data-modo={m}
            class={`btn btn-sm ${modo.value === m ? 'premuto' : ''}`}
            aria-pressed={modo.value === m}
            disabled={vuoto}
            onClick={() => (modo.value = m)}
          >
            {t(`cerca.modo.${m}`)}
          </button>
        ))}
      </div>
      <div class="cerca-filtri">
        {CAMPI.map((c) => (
          <button
            type="button"
            key={c}
            data-campo={c}
            class={`btn btn-sm ${campo.value === c ? 'premuto' : ''}`}
            aria-pressed={campo.value === c}
            disabled={vuoto}
            onClick={() => (campo.value = c)}
          >
            {t(`cerca.campo.${c}`)}
          </button>
        ))}
      </div>
      {vuoto && (
        <p class="nota cerca-vuoto">
          {t('cerca.vuoto.1')}
          <b>{t('nav.prezzari')}</b>
          {t('cerca.vuoto.2')}
          <b>{t('scheda.prezzari')}</b>
          {t('cerca.vuoto.3')}
        </p>
      )}
      {q.length === 1 && <p class="nota">{t('cerca.troppoCorto')}</p>}
      {q.length >= MIN_CARATTERI && (
        <>
          <p class="nota cerca-stato" data-testid="stato-ricerca">
            {inCorso.value ? t('cerca.inCorso') : tPlurale('cerca.risultati', risultati.value.length)}
            {!inCorso.value && risultati.value.length > 0 && t('cerca.aiutoTasti')}
          </p>
          <div class="cerca-risultati" ref={lista}>
            {!inCorso.value && risultati.value.length === 0 ? (
              <p class="nota">{t('cerca.nessuno')}</p>
            ) : (
              blocchi.map(disegna)
            )}
          </div>
        </>
      )}
    </div>
  );
}
