// The library of price analyses: the user's own and those that came with price lists, searched
// by scope and text, with new, rename, copy, delete and the Word export, and the editor of the
// analysis chosen. The state lives only while the view is shown.
// (1) Only the latest search's answer lands: a newer change discards an older answer.
// (2) A price list's analysis is never changed here: it opens read-only and can be copied.
// (3) A new analysis waits for the list: answered after it, the list would drop it from sight.
import { useSignal } from '@preact/signals';
import { useEffect, useRef } from 'preact/hooks';
import { Avviso } from '../../components/Avviso';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { useTestoInviato } from '../../hooks/useTestoInviato';
import { useToast } from '../../hooks/useToast';
import { useVivo } from '../../hooks/useVivo';
import { UiApi } from '../../lib/api';
import { cita, focusUnaVolta, fuocoFermo, mostraNuovo } from '../../lib/fuoco';
import { salvaFile } from '../../lib/dialoghiFile';
import { UiFormat } from '../../lib/formati';
import { nomeFileSicuro } from '../../lib/nomiFile';
import type { Analisi, ElencoAnalisi, ModoRicerca } from '../../lib/tipi';
import { AnalisiEditor } from './AnalisiEditor';
import './analisi.css';
import { testoRifiuto } from '../../lib/errori';
import { tPluraleScritto } from '../../lib/testi';

/** The own analyses, all of them, or those of one price list (its id). */
type Ambito = { tipo: 'mie' } | { tipo: 'tutte' } | { tipo: 'listino'; id: string };

const MODI: ModoRicerca[] = ['all', 'any', 'phrase'];
const MIN_CARATTERI = 2;
const LIMITE = 200;
const PAUSA_MS = 110;
const MIE: Ambito = { tipo: 'mie' };

const valoreAmbito = (a: Ambito) => (a.tipo === 'listino' ? `l:${a.id}` : a.tipo);
const ambitoDa = (v: string): Ambito =>
  v === 'tutte' ? { tipo: 'tutte' } : v.startsWith('l:') ? { tipo: 'listino', id: v.slice(2) } : MIE;

function argomentiRicerca(a: Ambito): ['mie' | 'tutte' | 'listini', string | null] {
  if (a.tipo === 'listino') return ['listini', a.id];
  return [a.tipo, null];
}

/** How many analyses the scope holds, by the groups of `elenchi_analisi`. */
function totaleAmbito(a: Ambito, gruppi: readonly ElencoAnalisi[]): number {
  if (a.tipo === 'tutte') return gruppi.reduce((s, g) => s + g.analisi, 0);
  const id = a.tipo === 'listino' ? a.id : null;
  return gruppi.find((g) => g.prezzarioId === id)?.analisi ?? 0;
}

/** A text of one character (not UTF-16 unit) is too short to search; an empty one lists all. */
const troppoCortoPerCercare = (s: string) => {
  const n = Array.from(s).length;
  return n > 0 && n < MIN_CARATTERI;
};

export function AnalisiView() {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const vivo = useVivo();

  const risultati = useSignal<Analisi[]>([]);
  const gruppi = useSignal<ElencoAnalisi[]>([]);
  const ambito = useSignal<Ambito>(MIE);
  const testo = useSignal('');
  const modo = useSignal<ModoRicerca>('all');
  const cercando = useSignal(false);
  const letta = useSignal(false);
  const scelta = useSignal<Analisi | null>(null);
  const rinomina = useSignal<{ id: string; testo: string } | null>(null);
  // Whole-record saves, from the list's rename as from the editor, go out in order: an older
  // copy must never land after a newer one.
  const inSequenza = useInSequenza();
  const salvaTesto = useTestoInviato(inSequenza);
  const giro = useRef(0);
  const aperta = useRef(false);

  async function aggiornaGruppi() {
    try {
      const elenco = await UiApi.elenchiAnalisi();
      if (vivo.current) gruppi.value = Array.isArray(elenco) ? elenco : [];
    } catch {
      // The groups only decide what is offered; the list works without them.
    }
  }

  const q = testo.value.trim();
  const chiaveAmbito = valoreAmbito(ambito.value);
  useEffect(() => {
    const mio = ++giro.current;
    if (troppoCortoPerCercare(q)) {
      cercando.value = false;
      return;
    }
    const apertura = !aperta.current;
    aperta.current = true;
    cercando.value = true;
    const cerca = () => {
      const [arg, id] = argomentiRicerca(ambito.peek());
      UiApi.searchAnalisi(q, modo.peek(), LIMITE, arg, id).then(
        (elenco) => {
          if (!vivo.current || giro.current !== mio) return;
          risultati.value = Array.isArray(elenco) ? elenco : [];
          cercando.value = false;
          letta.value = true;
          if (apertura) {
            if (!scelta.peek()) scelta.value = risultati.value[0] ?? null;
            void aggiornaGruppi();
          }
        },
        (messaggio) => {
          if (!vivo.current || giro.current !== mio) return;
          cercando.value = false;
          letta.value = true;
          if (apertura) {
            erroreToast(messaggio);
            return;
          }
          console.error('ricerca analisi:', messaggio);
          risultati.value = [];
        },
      );
    };
    if (apertura) {
      cerca();
      return;
    }
    const timer = setTimeout(cerca, PAUSA_MS);
    return () => clearTimeout(timer);
  }, [q, modo.value, chiaveAmbito]);

  function cambiaAmbito(nuovo: Ambito) {
    ambito.value = nuovo;
    scelta.value = null;
    testo.value = '';
    rinomina.value = null;
  }

  const aggiornaVoce = (a: Analisi) => {
    risultati.value = risultati.value.map((x) => (x.id === a.id ? a : x));
    if (scelta.value?.id === a.id) scelta.value = a;
  };

  // A new analysis opens with its name ready to type.
  async function nuova() {
    const fermo = fuocoFermo();
    try {
      const creata = await UiApi.createAnalisi({ nome: t('ana.nuova.nome'), speseGeneraliPct: 15, utilePct: 10 });
      risultati.value = [creata, ...risultati.value];
      scelta.value = creata;
      mostraNuovo(() => document.querySelector<HTMLElement>(`.ana-editor[data-analisi="${cita(creata.id)}"]`), fermo);
      void aggiornaGruppi();
    } catch (e) {
      erroreToast(e);
    }
  }

  async function salvaNome(a: Analisi, nome: string) {
    const nuovo = nome.trim();
    if (!nuovo) return;
    const salvato = risultati.peek().find((r) => r.id === a.id)?.nome ?? a.nome;
    // The new name is shown at once, in the list and in the editor, so that a save of the head
    // made in the editor after it carries it and does not put the old name back. A refused one
    // gives the stored name back, unless another was typed meanwhile.
    const mostra = (x: string) => aggiornaVoce({ ...(risultati.peek().find((r) => r.id === a.id) ?? a), nome: x });
    if (nuovo !== salvato) mostra(nuovo);
    try {
      // The rest of the head is read when the save goes out, so that it carries what the saves
      // before it stored.
      const esito = await salvaTesto(a.id, nuovo, salvato, (x) => {
        const r = risultati.peek().find((v) => v.id === a.id) ?? a;
        return UiApi.updateAnalisi(a.id, {
          nome: x,
          um: r.um,
          note: r.note,
          speseGeneraliPct: r.speseGeneraliPct,
          utilePct: r.utilePct,
        });
      });
      if (esito.tipo === 'salvato') aggiornaVoce(esito.risposta);
    } catch (e) {
      if (risultati.peek().find((r) => r.id === a.id)?.nome === nuovo) mostra(salvato);
      erroreToast(e);
    }
  }

  async function elimina(a: Analisi) {
    const si = await conferma({
      titolo: t('ana.elimina.tit', a.nome),
      testo: t('ana.elimina.testo'),
      etichettaOk: t('ana.elimina.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deleteAnalisi(a.id);
      risultati.value = risultati.value.filter((x) => x.id !== a.id);
      if (scelta.value?.id === a.id) scelta.value = risultati.value[0] ?? null;
      void aggiornaGruppi();
    } catch (e) {
      erroreToast(e);
    }
  }

  async function copia(a: Analisi) {
    try {
      const copiata = await UiApi.copiaAnalisi(a.id);
      toast(t('ana.copiata'), 'success');
      cambiaAmbito(MIE);
      // The search of the own scope that the change starts would give the same list: this one
      // is the answer that counts.
      const mio = ++giro.current;
      const elenco = await UiApi.searchAnalisi('', 'all', LIMITE, 'mie', null);
      if (!vivo.current) return;
      if (giro.current === mio) {
        risultati.value = Array.isArray(elenco) ? elenco : [];
        cercando.value = false;
      }
      scelta.value = risultati.value.find((x) => x.id === copiata.id) ?? copiata;
      void aggiornaGruppi();
    } catch (e) {
      erroreToast(e);
    }
  }

  async function esporta(a: Analisi) {
    const percorso = await salvaFile({
      defaultPath: `${nomeFileSicuro(t('ana.file', a.nome), 'analisi')}.docx`,
      filters: [{ name: 'Word', extensions: ['docx'] }],
    });
    if (!percorso) return;
    try {
      await UiApi.exportAnalisiDocx(a.id, percorso);
      toast(t('ana.esportata'), 'success');
    } catch (e) {
      toast(t('ana.err.export', testoRifiuto(e)), 'error');
    }
  }

  const elenchi = gruppi.value;
  const totale = totaleAmbito(ambito.value, elenchi);
  const daListini = elenchi.reduce((s, g) => s + (g.prezzarioId ? g.analisi : 0), 0);
  const troppoCorto = troppoCortoPerCercare(q);
  const mostraRicerca = totale > 8 || daListini > 0;
  const a = scelta.value;

  let stato: string;
  if (troppoCorto) stato = t('cerca.troppoCorto');
  else if (q) stato = tPluraleScritto('ana.cerca.esito', totale, UiFormat.num(totale, 0), UiFormat.num(risultati.value.length, 0));
  else stato = tPluraleScritto('ana.cerca.tutte', totale, UiFormat.num(totale, 0));

  return (
    <div class="ana-vista" data-testid="analisi">
      <div class="vista-testa">
        <div>
          <h1 class="vista-titolo">{t('ana.titolo')}</h1>
          <p class="vista-sottotitolo">{t('ana.sottotitolo')}</p>
        </div>
        {a && (
          <button type="button" class="btn" name="esporta-analisi" onClick={() => void esporta(a)}>
            {t('ana.esporta')}
          </button>
        )}
      </div>
      <div class="ana-corpo">
        <aside class="card ana-lato">
          {ambito.value.tipo === 'mie' && (
            <button
              type="button"
              class="btn btn-primary"
              name="nuova-analisi"
              disabled={!letta.value}
              onClick={() => void nuova()}
            >
              {t('ana.nuova')}
            </button>
          )}
          {daListini > 0 && (
            <select
              class="ana-ambito"
              name="ambito"
              aria-label={t('ana.fonte')}
              value={chiaveAmbito}
              onChange={(e) => cambiaAmbito(ambitoDa(e.currentTarget.value))}
            >
              {elenchi.map((g) => (
                <option key={g.prezzarioId ?? ''} value={g.prezzarioId ? `l:${g.prezzarioId}` : 'mie'}>
                  {`${g.prezzarioId ? g.nome : t('ana.ambito.mie')} · ${UiFormat.num(g.analisi, 0)}`}
                </option>
              ))}
              <option value="tutte">{t('ana.ambito.tutte')}</option>
            </select>
          )}
          {mostraRicerca && (
            <div class="ana-ricerca">
              <input
                name="cerca-analisi"
                value={testo.value}
                placeholder={t('ana.cerca.ph')}
                aria-label={t('ana.cerca.ph')}
                onInput={(e) => (testo.value = e.currentTarget.value)}
              />
              <div class="ana-modi" role="group">
                {MODI.map((m) => (
                  <button
                    key={m}
                    type="button"
                    data-modo={m}
                    class={`btn btn-sm ${modo.value === m ? 'premuto' : ''}`}
                    aria-pressed={modo.value === m}
                    onClick={() => (modo.value = m)}
                  >
                    {t(`cerca.modo.${m}`)}
                  </button>
                ))}
              </div>
              <p class="nota ana-stato" data-testid="stato-ricerca">
                {stato}
              </p>
            </div>
          )}
          <ul class="ana-elenco" role="listbox" aria-label={t('ana.titolo')}>
            {risultati.value.map((x) => {
              const r = rinomina.value;
              return (
                <li
                  key={x.id}
                  role="option"
                  aria-selected={a?.id === x.id}
                  data-analisi={x.id}
                  class={`ana-voce ${a?.id === x.id ? 'scelta' : ''}`}
                  title={x.note ? `${x.nome}\n${x.note}` : x.nome}
                  onClick={() => (scelta.value = x)}
                >
                  {r?.id === x.id ? (
                    <input
                      class="ana-rinomina"
                      name="rinomina"
                      value={r.testo}
                      ref={focusUnaVolta}
                      onClick={(e) => e.stopPropagation()}
                      onInput={(e) => (rinomina.value = { id: x.id, testo: e.currentTarget.value })}
                      onKeyDown={(e) => {
                        if (e.key === 'Enter') e.currentTarget.blur();
                        else if (e.key === 'Escape') {
                          e.preventDefault();
                          e.stopPropagation();
                          rinomina.value = null;
                        }
                      }}
                      onBlur={(e) => {
                        if (rinomina.peek()?.id !== x.id) return;
                        rinomina.value = null;
                        void salvaNome(x, e.currentTarget.value);
                      }}
                    />
                  ) : (
                    <span
                      class="ana-voce-nome"
                      onDblClick={() => (rinomina.value = { id: x.id, testo: x.nome })}
                    >
                      {x.nome}
                    </span>
                  )}
                  {!x.prezzarioId && (
                    <button
                      type="button"
                      class="btn btn-ghost btn-sm ana-elimina"
                      name="elimina-analisi"
                      aria-label={t('ana.elimina.ok')}
                      onClick={(e) => {
                        e.stopPropagation();
                        void elimina(x);
                      }}
                    >
                      ✕
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
          {totale === 0 ? (
            <p class="nota ana-nota">{t('ana.vuoto')}</p>
          ) : (
            risultati.value.length === 0 &&
            !cercando.value &&
            !troppoCorto && <p class="nota ana-nota">{t('ana.cerca.niente')}</p>
          )}
          {risultati.value.length >= LIMITE && <p class="nota ana-nota">{t('ana.cerca.troppe', LIMITE)}</p>}
        </aside>
        <div class="ana-principale">
          {!a ? (
            <section class="card vuoto-centrato">
              <p>{t('ana.editor.vuoto')}</p>
            </section>
          ) : (
            <>
              {a.prezzarioId && (
                <Avviso
                  grado="info"
                  titolo={t('ana.diListino', a.note ?? '')}
                  azione={
                    <button type="button" class="btn btn-sm" name="copia-analisi" onClick={() => void copia(a)}>
                      {t('ana.copia')}
                    </button>
                  }
                />
              )}
              <AnalisiEditor
                key={a.id}
                analisi={a}
                solaLettura={!!a.prezzarioId}
                onIntestazione={aggiornaVoce}
                inSequenza={inSequenza}
              />
            </>
          )}
        </div>
      </div>
    </div>
  );
}
