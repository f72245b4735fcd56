// The warnings about the project's price lists that are past their validity.
import { Avviso } from '../../components/Avviso';
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import type { PrezzarioNonValido } from '../../lib/tipi';

/** One warning per list, in the order the program gives them; the year joins a name lacking it. */
export function AvvisiPrezzari({ avvisi }: { avvisi: readonly PrezzarioNonValido[] }) {
  const t = useLingua();
  return (
    <>
      {avvisi.map((a, i) => {
        const nome = a.nome.includes(String(a.anno)) ? a.nome : `${a.nome} ${a.anno}`;
        const fine = UiFormat.date(a.fineValidita);
        const uso = UiFormat.date(a.ultimoUso);
        const [grado, titolo, regola] = a.ultimaEdizione
          ? ['warn', 'computo.prezzario.ultima', 'computo.prezzario.regola.ultima']
          : [a.stato === 'scaduto' ? 'danger' : 'warn', `computo.prezzario.${a.stato}`, 'computo.prezzario.regola'];
        return (
          <Avviso
            key={i}
            grado={grado}
            titolo={t(titolo, nome)}
            testo={`${t(regola, fine, uso)} ${t('computo.prezzario.proroga.dove')}`}
          />
        );
      })}
    </>
  );
}
