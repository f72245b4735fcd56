// The notice of offers counted as works: when more than one of the bills compared as offers is in
// the quadro economico, their amounts add up there, in the tax deduction and in the project bill
// as if every offer were work to be done. One click keeps only the chosen offer in it.
import { useSignal } from '@preact/signals';
import { Avviso } from '../../components/Avviso';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useLingua } from '../../hooks/useLingua';
import { useToast } from '../../hooks/useToast';
import { UiApi } from '../../lib/api';
import { tPlurale } from '../../lib/testi';
import type { Computo } from '../../lib/tipi';

interface Props {
  /** The bills compared, in the order of the comparison. */
  offerte: Computo[];
  /** Called with the bills whose flag changed, as they now stand. */
  onCambiati: (cambiati: Computo[]) => void;
}

export function OfferteNelQe({ offerte, onCambiati }: Props) {
  const t = useLingua();
  const toast = useToast();
  const erroreToast = useErroreToast();
  const occupato = useSignal(false);
  const nelQe = offerte.filter((c) => c.nelQe !== false);
  if (nelQe.length < 2) return null;

  const tieni = async (scelta: Computo) => {
    occupato.value = true;
    const cambiati: Computo[] = [];
    try {
      for (const c of offerte) {
        const vuole = c.id === scelta.id;
        if ((c.nelQe !== false) === vuole) continue;
        await UiApi.setComputoNelQe(c.id, vuole);
        cambiati.push({ ...c, nelQe: vuole });
      }
      toast(t('conf.qe.fatto', scelta.titolo), 'success');
    } catch (e) {
      erroreToast(e);
    } finally {
      // What was saved is shown even when a later save failed.
      onCambiati(cambiati);
      occupato.value = false;
    }
  };

  return (
    <div class="confronto-qe" data-offerte-nel-qe>
      <Avviso
        grado="warn"
        titolo={tPlurale('conf.qe.tit', nelQe.length)}
        testo={t('conf.qe.testo', nelQe.map((c) => t('com.citazione', c.titolo)).join(', '))}
        azione={
          <div class="riga-bottoni">
            {offerte.map((c) => (
              <button
                key={c.id}
                type="button"
                class="btn btn-sm"
                name="tieniNelQe"
                data-computo={c.id}
                disabled={occupato.value}
                onClick={() => void tieni(c)}
              >
                {t('conf.qe.tieni', c.titolo)}
              </button>
            ))}
          </div>
        }
      />
    </div>
  );
}
