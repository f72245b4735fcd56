// The address book beside the identifying data: save the current parties under a name, apply
// an entry with one click, remove one. Applying copies values; nothing keeps a link to the entry.
import { useSignal } from '@preact/signals';
import { CtxPanel } from '../../components/CtxPanel';
import { useConferma } from '../../hooks/useConferma';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import type { RubricaAnagrafica } from '../../lib/tipi';
import { RubricaCard } from './RubricaCard';
import { RubricaDialog } from './RubricaDialog';
import { useRubrica } from './useRubrica';
import type { CambiaValori, ValoriAnagrafica } from './valori';

interface Props {
  valori: ValoriAnagrafica;
  cambia: CambiaValori;
}

const testoONull = (s: string) => s.trim() || null;

export function RubricaPanel({ valori, cambia }: Props) {
  const t = useLingua();
  const toast = useToast();
  const errore = useErroreToast();
  const conferma = useConferma();
  const { voci, ricarica } = useRubrica();
  const dialogo = useSignal(false);
  const nomeProposto = valori.ente.trim() || valori.client.trim() || t('anag.rub.predef');

  async function salva(label: string): Promise<boolean> {
    try {
      await UiApi.createRubrica({
        label,
        client: testoONull(valori.client),
        ente: testoONull(valori.ente),
        rup: testoONull(valori.rup),
        tecnico: testoONull(valori.tecnico),
      });
    } catch (messaggio) {
      errore(messaggio);
      return false;
    }
    await ricarica();
    toast(t('anag.rub.salvata'), 'success');
    return true;
  }

  function applica(v: RubricaAnagrafica) {
    cambia({ client: v.client ?? '', ente: v.ente ?? '', rup: v.rup ?? '', tecnico: v.tecnico ?? '' });
    toast(t('anag.rub.applicata', v.label), 'success');
  }

  async function rimuovi(v: RubricaAnagrafica) {
    const si = await conferma({
      titolo: t('anag.rub.elimina.tit', v.label),
      testo: t('anag.rub.elimina.testo'),
      etichettaOk: t('anag.rub.elimina.ok'),
    });
    if (!si) return;
    try {
      await UiApi.deleteRubrica(v.id);
    } catch (messaggio) {
      errore(messaggio);
      return;
    }
    await ricarica();
  }

  return (
    <CtxPanel nome="anagrafica" titolo={t('anag.rubrica')} icona="▤" apertoPredef>
      <button type="button" class="btn btn-sm rub-salva" name="salvaInRubrica" onClick={() => (dialogo.value = true)}>
        {t('anag.rub.salva')}
      </button>
      {voci.value.length === 0 ? (
        <p class="nota rub-vuota">{t('anag.rub.vuota')}</p>
      ) : (
        <div class="rub-elenco">
          {voci.value.map((v) => (
            <RubricaCard key={v.id} voce={v} onApplica={() => applica(v)} onRimuovi={() => void rimuovi(v)} />
          ))}
        </div>
      )}
      {dialogo.value && (
        <RubricaDialog nomeProposto={nomeProposto} onSalva={salva} onClose={() => (dialogo.value = false)} />
      )}
    </CtxPanel>
  );
}
