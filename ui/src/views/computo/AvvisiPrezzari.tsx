// The warnings about the project's price lists that are past their validity.
import { Avviso } from '../../components/Avviso';
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';

export interface PrezzarioNonValido {
  nome: string;
  anno: number | null;
  stato: string;
  ultimaEdizione: boolean;
  fineValidita: string;
  ultimoUso: string;
}

export function AvvisiPrezzari({ avvisi }: { avvisi: PrezzarioNonValido[] }) {
  const t = useLingua();
  return (
    <>
      {avvisi.map((a) => {
        const nome = a.anno !== null && !a.nome.includes(String(a.anno)) ? `${a.nome} ${a.anno}` : a.nome;
        const fine = UiFormat.dataLunga(a.fineValidita);
        const uso = UiFormat.dataLunga(a.ultimoUso);
        const [grado, titolo, regola] = a.ultimaEdizione
          ? ['warn', 'computo.prezzario.ultima', 'computo.prezzario.regola.ultima']
          : [a.stato === 'scaduto' ? 'danger' : 'warn', `computo.prezzario.${a.stato}`, 'computo.prezzario.regola'];
        return (
          <Avviso
            grado={grado}
            titolo={t(titolo, nome)}
            testo={`${t(regola, fine, uso)} ${t('computo.prezzario.proroga.dove')}`}
          />
        );
      })}
    </>
  );
}
