// The frame of a tab that keeps named lists of a project: the lists in the side panel with a
// "new" button and a delete button each, the chosen one in the editor. The tab gives the
// commands, the texts and its editor; the frame keeps the selection (the first list when the
// chosen one goes) and says every failure through "com.errore".
import type { ComponentChildren } from 'preact';
import { useSignal } from '@preact/signals';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { useCaricamento } from '../hooks/useCaricamento';
import { useConferma } from '../hooks/useConferma';
import { useErroreToast } from '../hooks/useErroreToast';
import { useInSequenza } from '../hooks/useInSequenza';
import { useLingua } from '../hooks/useLingua';
import { useTestoInviato } from '../hooks/useTestoInviato';
import { CtxPanel } from './CtxPanel';
import './schedaListe.css';
import { fuocoFermo, mostraRiga } from '../lib/fuoco';

interface ListaNominata {
  id: string;
  titolo: string;
}

interface Props<L extends ListaNominata> {
  /** The tab's own class, also the prefix of its parts' classes. */
  prefisso: string;
  projectId: string;
  carica: (projectId: string) => Promise<L[]>;
  crea: (projectId: string) => Promise<L>;
  elimina: (id: string) => Promise<unknown>;
  /** The confirmation asked before a list is deleted. */
  conferma: (lista: L) => { titolo: string; testo: string; etichettaOk: string };
  pannello: { nome: string; titolo: string };
  bottoneNuova: { name: string; testo: string };
  /** Shown in the editor's place when no list is chosen, and in the panel when there is none. */
  vuoto: { editor: string; elenco: string };
  /** The editor of the chosen list; `rinominata` updates the panel's entry. */
  editor: (lista: L, rinominata: (lista: L) => void) => ComponentChildren;
}

export function SchedaListe<L extends ListaNominata>(p: Props<L>) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const conferma = useConferma();
  const liste = useSignal<L[]>([]);
  const scelta = useSignal<string | null>(null);
  // A list made while the lists are on their way waits for them: their answer, read before the
  // new list existed, would otherwise replace the panel that shows it.
  const inOrdine = useInSequenza();

  useCaricamento(
    () => inOrdine(() => p.carica(p.projectId)),
    {
      applica: (l) => {
        liste.value = l;
        if (!l.some((x) => x.id === scelta.value)) scelta.value = l[0]?.id ?? null;
      },
    },
    [p.projectId],
  );

  const nuova = async () => {
    const fermo = fuocoFermo();
    try {
      const lista = await inOrdine(() => p.crea(p.projectId));
      liste.value = [...liste.value, lista];
      scelta.value = lista.id;
      mostraRiga('data-lista-editor', lista.id, fermo);
    } catch (e) {
      erroreToast(e);
    }
  };

  const elimina = async (lista: L) => {
    if (!(await conferma(p.conferma(lista)))) return;
    try {
      await p.elimina(lista.id);
      liste.value = liste.value.filter((x) => x.id !== lista.id);
      if (scelta.value === lista.id) scelta.value = liste.value[0]?.id ?? null;
    } catch (e) {
      erroreToast(e);
    }
  };

  const rinominata = (lista: L) => {
    liste.value = liste.value.map((x) => (x.id === lista.id ? lista : x));
  };

  const attiva = liste.value.find((x) => x.id === scelta.value) ?? null;
  const c = p.prefisso;
  return (
    <div class={`scheda-liste ${c}`}>
      <section class={`card scheda-liste-editor ${c}-editor`} data-lista-editor={attiva?.id}>
        {attiva ? p.editor(attiva, rinominata) : <p class="vuoto-centrato">{p.vuoto.editor}</p>}
      </section>
      <CtxPanel nome={p.pannello.nome} titolo={p.pannello.titolo} icona="▤" apertoPredef>
        <button type="button" class="btn btn-sm" name={p.bottoneNuova.name} onClick={() => void nuova()}>
          {p.bottoneNuova.testo}
        </button>
        {liste.value.length === 0 ? (
          <p class="nota">{p.vuoto.elenco}</p>
        ) : (
          <ul class={`scheda-liste-elenco ${c}-liste`}>
            {liste.value.map((l) => (
              <li key={l.id} class={l.id === scelta.value ? 'attiva' : undefined} data-lista={l.id}>
                <button
                  type="button"
                  class={`scheda-liste-nome ${c}-lista-nome`}
                  onClick={() => (scelta.value = l.id)}
                >
                  {l.titolo}
                </button>
                <button type="button" class="btn-icona" title={t('com.elimina')} onClick={() => void elimina(l)}>
                  ✕
                </button>
              </li>
            ))}
          </ul>
        )}
      </CtxPanel>
    </div>
  );
}

interface PropsTitolo<L extends ListaNominata> {
  lista: L;
  placeholder: string;
  /** What a title left blank becomes; the field shows it too. */
  predefinito: string;
  /** Updates the panel's entry. */
  onRinominata: (lista: L) => void;
  /** Stores the new title; a failure is said through "com.errore" and the new title stays. */
  salva: (titolo: string) => Promise<unknown>;
}

/**
 * The chosen list's title at the top of its editor: trimmed and saved on leaving the field
 * (Enter leaves it), unless it is unchanged; quick renames reach the program in the order typed.
 */
export function TitoloLista<L extends ListaNominata>(p: PropsTitolo<L>) {
  const { lista, predefinito } = p;
  const erroreToast = useErroreToast();
  const salvaTesto = useTestoInviato(useInSequenza());
  // The field holds what is typed: a render while the user types (the list's rows arriving, a
  // save answered) must not put the stored title back over it. The stored title is shown when
  // it changes and the field is not being typed in.
  // Set as the field is drawn, before anything can give it the focus (a new list's title is
  // focused as the list comes).
  const campoTitolo = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => {
    const campo = campoTitolo.current;
    if (campo && document.activeElement !== campo) campo.value = lista.titolo;
  }, [lista.titolo]);
  const esci = (campo: HTMLInputElement) => {
    const titolo = campo.value.trim() || predefinito;
    campo.value = titolo;
    if (titolo === lista.titolo) return;
    p.onRinominata({ ...lista, titolo });
    // The entry shows the new title at once; the saves go out one after the other.
    salvaTesto(lista.id, titolo, lista.titolo, p.salva).catch(erroreToast);
  };
  return (
    <input
      type="text"
      ref={campoTitolo}
      name="titolo-lista"
      class="scheda-liste-titolo"
      placeholder={p.placeholder}
      onBlur={(e) => esci(e.currentTarget)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') e.currentTarget.blur();
      }}
    />
  );
}
