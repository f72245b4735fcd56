// The items of one personal library, edited in place: every field saves itself when left (the
// price when committed), and the screen keeps what was typed even when a save fails.
import { useSignal } from '@preact/signals';
import { useRef } from 'preact/hooks';
import { AutoTextarea } from '../../components/AutoTextarea';
import { NumberInput } from '../../components/NumberInput';
import { useElencoModificabile } from '../../hooks/useElencoModificabile';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { tPlurale } from '../../lib/testi';
import type { Prezzario, VocePrezzo } from '../../lib/tipi';

/** The editor asks for at most this many items: enough for a library, bounded for the page. */
export const LIMITE_VOCI = 2000;

interface Props {
  prezzario: Prezzario;
  onChiudi: () => void;
}

/** The items whose code or description holds the filter, case ignored; all for an empty one. */
export function filtraVoci(voci: readonly VocePrezzo[], filtro: string): VocePrezzo[] {
  const f = filtro.trim().toLowerCase();
  if (!f) return [...voci];
  return voci.filter((v) => (v.codice ?? '').toLowerCase().includes(f) || (v.descrizione ?? '').toLowerCase().includes(f));
}

/** What an item's save sends: the labour share too, since the program writes every field and bill rows copy it. */
function inputVoce(v: VocePrezzo) {
  return {
    codice: v.codice,
    descrizione: v.descrizione,
    um: v.um,
    prezzo: v.prezzo,
    capitolo: v.capitolo,
    incidenzaMdo: v.incidenzaMdo,
  };
}

export function LibreriaEditor({ prezzario, onChiudi }: Props) {
  const t = useLingua();
  const conferma = useConferma();
  const erroreToast = useErroreToast();
  // Whole-record saves go out in order: an older copy must never land after a newer one. A new
  // item waits for the items (its button is off until they have come): their answer, read
  // before the item existed, would replace the list without it, and the next keys would land in
  // the item below.
  const { voci, letti, inSequenza, aggiungi } = useElencoModificabile(
    () => UiApi.listVoci(prezzario.id, LIMITE_VOCI),
    [prezzario.id],
    'data-voce',
  );
  const filtro = useSignal('');

  // What each item held before its first change on screen, then what its last save sent: a
  // field left unchanged sends nothing, so that a field merely passed through (the new item's
  // code, focused as it comes) never writes back an older copy over a change made elsewhere.
  const inviate = useRef(new Map<string, string>());

  function cambia(id: string, campi: Partial<VocePrezzo>) {
    voci.value = voci.value.map((v) => {
      if (v.id !== id) return v;
      if (!inviate.current.has(id)) inviate.current.set(id, JSON.stringify(inputVoce(v)));
      return { ...v, ...campi };
    });
  }

  async function salva(id: string) {
    const v = voci.value.find((x) => x.id === id);
    if (!v) return;
    const input = inputVoce(v);
    const testo = JSON.stringify(input);
    const prima = inviate.current.get(id) ?? testo;
    if (prima === testo) return;
    inviate.current.set(id, testo);
    try {
      await inSequenza(() => UiApi.updateVoce(id, input));
    } catch (messaggio) {
      // Not stored: leaving the field again tries once more.
      if (inviate.current.get(id) === testo) inviate.current.set(id, prima);
      erroreToast(messaggio);
    }
  }

  async function nuova() {
    // A filter would hide the new item, blank as it is: it is emptied so that the item shows.
    filtro.value = '';
    await aggiungi(() => UiApi.createVoce(prezzario.id, { descrizione: '', prezzo: 0 }), 'inizio');
  }

  async function elimina(v: VocePrezzo) {
    const ok = await conferma({
      titolo: t('voci.elimina.tit', v.codice || v.descrizione || t('voci.senzaNome')),
      testo: t('voci.elimina.testo'),
      etichettaOk: t('voci.elimina.ok'),
    });
    if (!ok) return;
    try {
      await UiApi.deleteVoce(v.id);
      voci.value = voci.value.filter((x) => x.id !== v.id);
    } catch (messaggio) {
      erroreToast(messaggio);
    }
  }

  const mostrate = filtraVoci(voci.value, filtro.value);

  return (
    <div class="prz-vista" data-testid="libreria-editor">
      <div class="barra-strumenti">
        <button type="button" class="btn btn-ghost btn-sm" name="indietro" onClick={onChiudi}>
          {t('voci.indietro')}
        </button>
      </div>
      <section class="card prz-lista">
        <div class="prz-barra">
          <div>
            <h2 class="vista-titolo">{prezzario.nome}</h2>
            <p class="vista-sottotitolo" data-testid="conteggio-voci">
              {tPlurale('voci.sub', voci.value.length)}
            </p>
          </div>
          <span class="spazio" />
          <input
            type="text"
            class="prz-filtro"
            name="filtroVoci"
            placeholder={t('voci.filtra')}
            value={filtro.value}
            onInput={(e) => (filtro.value = e.currentTarget.value)}
          />
          <button type="button" class="btn btn-primary" name="nuovaVoce" disabled={!letti.value} onClick={() => void nuova()}>
            {t('voci.nuova')}
          </button>
        </div>
        <table class="tabella prz-voci">
          <thead>
            <tr>
              <th style={{ width: '130px' }}>{t('doc.col.codice')}</th>
              <th>{t('doc.col.descrizione')}</th>
              <th style={{ width: '70px' }}>{t('doc.col.um')}</th>
              <th class="destra" style={{ width: '120px' }}>{t('doc.col.prezzo')}</th>
              <th style={{ width: '36px' }} />
            </tr>
          </thead>
          <tbody>
            {mostrate.length === 0 && (
              <tr>
                <td colSpan={5} class="prz-vuoto">
                  {voci.value.length === 0 ? t('voci.vuoto') : t('voci.vuoto.filtro')}
                </td>
              </tr>
            )}
            {mostrate.map((v) => (
              <tr key={v.id} data-voce={v.id}>
                <td>
                  <input
                    type="text"
                    class="prz-codice"
                    name="codice"
                    value={v.codice ?? ''}
                    onInput={(e) => cambia(v.id, { codice: e.currentTarget.value || null })}
                    onBlur={() => void salva(v.id)}
                  />
                </td>
                <td>
                  <AutoTextarea
                    name="descrizione"
                    placeholder={t('computo.riga.descrizione.ph')}
                    value={v.descrizione}
                    onInput={(e) => cambia(v.id, { descrizione: e.currentTarget.value })}
                    onBlur={() => void salva(v.id)}
                  />
                </td>
                <td>
                  <input
                    type="text"
                    name="um"
                    value={v.um ?? ''}
                    onInput={(e) => cambia(v.id, { um: e.currentTarget.value || null })}
                    onBlur={() => void salva(v.id)}
                  />
                </td>
                <td>
                  <NumberInput
                    name="prezzo"
                    value={v.prezzo}
                    onChange={(n) => cambia(v.id, { prezzo: n ?? 0 })}
                    onCommit={(n) => {
                      cambia(v.id, { prezzo: n ?? 0 });
                      void salva(v.id);
                    }}
                  />
                </td>
                <td>
                  <button type="button" class="icona-chiudi" name="eliminaVoce" title={t('com.elimina')} onClick={() => void elimina(v)}>
                    ✕
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        <p class="nota prz-piede">{t('voci.autosave')}</p>
      </section>
    </div>
  );
}
