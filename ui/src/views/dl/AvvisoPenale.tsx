// The notice of the delay penalty under the rate field: the days late, the penalty the rate
// gives or the request for the rate, the cap and the band when they matter, and the reminder
// that the RUP applies the penalty.
import { Avviso } from '../../components/Avviso';
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import type { CalcoloPenale } from '../../lib/tipi';
import { tPlurale } from '../../lib/testi';

export function AvvisoPenale({ penale }: { penale: CalcoloPenale }) {
  const t = useLingua();
  const frasi = [
    penale.aliquota > 0
      ? tPlurale('cert.penale.conto', penale.ritardo, UiFormat.cifra(penale.aliquota, 'aliquota'), UiFormat.eur(penale.importo))
      : tPlurale('cert.penale.senzaAliquota', penale.ritardo),
    penale.alTetto ? t('cert.penale.tetto', UiFormat.eur(penale.tetto)) : null,
    penale.aliquotaFuori ? t('cert.penale.fuori') : null,
    t('cert.penale.regola'),
  ];
  return (
    <Avviso
      grado={penale.alTetto || penale.aliquotaFuori ? 'danger' : 'warn'}
      titolo={t('cert.penale.titolo')}
      testo={frasi.filter((f) => f !== null).join(' ')}
    />
  );
}
