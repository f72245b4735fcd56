// The files kept with the project: attach several at once, list them with type, size and the
// final-account entry, describe the selected one, open or save a copy, remove one. A name, note
// or category is saved when its field is left; an entry as soon as it is chosen.
import { useSignal } from '@preact/signals';
import type { PropsScheda } from '../../frame/schede';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { tPlurale } from '../../lib/testi';
import { apriFile, salvaFile } from '../../lib/dialoghiFile';
import { nomeFile, nomeFileSicuro } from '../../lib/nomiFile';
import type { Allegato } from '../../lib/tipi';
import { CATEGORIE_ALLEGATO, VOCI_CONTO_FINALE, dimensioneAllegato, giornoAllegato, tipoAllegato } from './formatiAllegati';
import './allegati.css';
import { testoRifiuto } from '../../lib/errori';

export function AllegatiTab({ progetto }: PropsScheda) {
  const t = useLingua();
  const toast = useToast();
  const errore = useErroreToast();
  // Whole-record saves go out in order: an older copy must never land after a newer one. The
  // list is read through the same queue, and a file attached while it is on its way waits for
  // it: its answer, read before the file was attached, would otherwise replace the list.
  const inSequenza = useInSequenza();
  const conferma = useConferma();
  const allegati = useSignal<Allegato[]>([]);
  const scelto = useSignal<string | null>(null);
  const occupato = useSignal(false);

  useCaricamento(() => inSequenza(() => UiApi.listAllegati(progetto.id)), {
    applica: (elenco) => {
      allegati.value = elenco;
      scelto.value = null;
    },
  }, [progetto.id]);

  const cambia = (id: string, modifica: Partial<Allegato>) => {
    allegati.value = allegati.value.map((a) => (a.id === id ? { ...a, ...modifica } : a));
  };

  const salva = async (id: string) => {
    const a = allegati.value.find((x) => x.id === id);
    if (!a) return;
    const nome = a.nome.trim() || t('alleg.senzaNome');
    if (nome !== a.nome) cambia(id, { nome });
    try {
      await inSequenza(() => UiApi.updateAllegato(id, nome, a.categoria, a.note, a.voce));
    } catch (e) {
      errore(e);
    }
  };

  const allega = async () => {
    const scelta = await apriFile({ title: t('alleg.scegli'), multiple: true });
    const percorsi = Array.isArray(scelta) ? scelta : scelta ? [scelta] : [];
    if (percorsi.length === 0) return;
    occupato.value = true;
    const nuovi: Allegato[] = [];
    try {
      for (const percorso of percorsi) {
        try {
          nuovi.push(await inSequenza(() => UiApi.addAllegato(progetto.id, percorso, null)));
        } catch (e) {
          toast(t('alleg.err.nonAllegato', nomeFile(percorso), testoRifiuto(e)), 'error');
        }
      }
      if (nuovi.length > 0) {
        allegati.value = [...allegati.value, ...nuovi];
        scelto.value = nuovi[nuovi.length - 1]!.id;
        toast(tPlurale('alleg.aggiunti', nuovi.length), 'success');
      }
    } finally {
      occupato.value = false;
    }
  };

  const apri = (a: Allegato) => UiApi.openAllegato(a.id).catch(errore);

  const salvaCopia = async (a: Allegato) => {
    try {
      const percorso = await salvaFile({ defaultPath: nomeFileSicuro(a.nome, t('alleg.senzaNome')) });
      if (!percorso) return;
      await UiApi.exportAllegato(a.id, percorso);
      toast(t('alleg.copiaSalvata'), 'success');
    } catch (e) {
      errore(e);
    }
  };

  const togli = async (a: Allegato) => {
    const si = await conferma({
      titolo: t('alleg.togli.tit', a.nome),
      testo: t('alleg.togli.testo'),
      etichettaOk: t('alleg.togli.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deleteAllegato(a.id);
      allegati.value = allegati.value.filter((x) => x.id !== a.id);
      if (scelto.value === a.id) scelto.value = null;
    } catch (e) {
      errore(e);
    }
  };

  const elenco = allegati.value;
  const corrente = elenco.find((a) => a.id === scelto.value) ?? null;
  const totale = elenco.reduce((somma, a) => somma + a.dimensione, 0);

  return (
    <div class="allegati">
      <div class="allegati-barra">
        <button type="button" class="btn btn-primary" name="allega" disabled={occupato.value} onClick={allega}>
          {occupato.value ? t('alleg.copio') : t('alleg.aggiungi')}
        </button>
        <span class="nota" title={t('alleg.nota.tit')}>
          {t('alleg.nota')}
        </span>
      </div>

      {elenco.length === 0 ? (
        <p class="nota allegati-vuoto">{t('alleg.vuoto')}</p>
      ) : (
        <table class="allegati-tabella">
          <thead>
            <tr>
              <th>{t('alleg.col.tipo')}</th>
              <th>{t('alleg.col.documento')}</th>
              <th>{t('alleg.col.categoria')}</th>
              <th>{t('alleg.col.contofinale')}</th>
              <th class="numero">{t('alleg.col.dimensione')}</th>
              <th>{t('alleg.col.aggiunto')}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {elenco.map((a) => (
              <tr key={a.id} data-id={a.id} class={a.id === scelto.value ? 'scelto' : ''}
                onClick={() => (scelto.value = a.id)}
              >
                <td>
                  <span class="allegati-tipo">{tipoAllegato(a.nome)}</span>
                </td>
                <td>
                  <div class="allegati-nome">{a.nome}</div>
                  <div class="allegati-nota">{a.note || '—'}</div>
                </td>
                <td>{a.categoria || '—'}</td>
                <td class="allegati-voce">{a.voce ? `lett. ${a.voce})` : '—'}</td>
                <td class="numero allegati-dimensione">{dimensioneAllegato(a.dimensione)}</td>
                <td>{giornoAllegato(a.createdAt)}</td>
                <td class="allegati-azioni" onClick={(e) => e.stopPropagation()}>
                  <button type="button" class="btn btn-sm" name="apri" title={t('alleg.apri.tit')} onClick={() => apri(a)}>
                    {t('alleg.apri')}
                  </button>
                  <button type="button" class="btn btn-sm" name="salvaCopia" title={t('alleg.copia.tit')}
                    onClick={() => salvaCopia(a)}
                  >
                    {t('alleg.copia')}
                  </button>
                  <button type="button" class="btn btn-sm" name="togli" title={t('alleg.rimuovi.tit')}
                    aria-label={t('alleg.rimuovi.tit')} onClick={() => togli(a)}
                  >
                    ✕
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}

      {corrente && (
        <div class="allegati-dettaglio" key={corrente.id}>
          <label>
            {t('alleg.nome')}
            <input name="nome" value={corrente.nome}
              onInput={(e) => cambia(corrente.id, { nome: e.currentTarget.value })}
              onBlur={() => salva(corrente.id)}
            />
          </label>
          <label>
            {t('alleg.note')}
            <input name="note" value={corrente.note} placeholder={t('alleg.note.ph')}
              onInput={(e) => cambia(corrente.id, { note: e.currentTarget.value })}
              onBlur={() => salva(corrente.id)}
            />
          </label>
          <label>
            {t('alleg.categoria')}
            <input name="categoria" list="allegati-categorie" value={corrente.categoria}
              onInput={(e) => cambia(corrente.id, { categoria: e.currentTarget.value })}
              onBlur={() => salva(corrente.id)}
            />
            <datalist id="allegati-categorie">
              {CATEGORIE_ALLEGATO.map((c) => (
                <option key={c} value={t(`alleg.cat.${c}`)} />
              ))}
            </datalist>
          </label>
          <label title={t('alleg.voce.tit')}>
            {t('alleg.voce')}
            <select name="voce" value={corrente.voce}
              onChange={(e) => {
                cambia(corrente.id, { voce: e.currentTarget.value });
                void salva(corrente.id);
              }}
            >
              <option value="">{t('alleg.voce.nessuna')}</option>
              {VOCI_CONTO_FINALE.map(([valore, etichetta]) => (
                <option key={valore} value={valore}>
                  {etichetta}
                </option>
              ))}
            </select>
          </label>
        </div>
      )}

      <div class="allegati-piede">
        <div>
          {t('alleg.tot')} <strong class="allegati-conteggio">{elenco.length}</strong> · {t('alleg.spazio')}{' '}
          <strong class="allegati-spazio">{dimensioneAllegato(totale)}</strong>
        </div>
        <div class="nota">{t('alleg.piede.backup')}</div>
        <div class="nota">{t('alleg.piede.fascicolo')}</div>
      </div>
    </div>
  );
}
