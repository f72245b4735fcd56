// Only for the browser tests: one number field mounted over the page with the options given,
// holding what it commits, and every value it handed over, in order.
import { signal } from '@preact/signals';
import { NumberInput } from '../components/NumberInput';

export interface OpzioniNumeroProva {
  value: number | null;
  decimali?: number;
  consentiVuoto?: boolean;
  raggruppa?: boolean;
  minimo?: number;
  minimoEscluso?: boolean;
  massimo?: number;
  centesimi?: boolean;
  /** Counts the mountings: each one is a new field. */
  montato?: number;
}

export const numeroProva = signal<OpzioniNumeroProva | null>(null);
export const esitiNumeroProva: [string, number | null][] = [];

export function NumeroProva({ opzioni }: { opzioni: OpzioniNumeroProva }) {
  return (
    <div style={{ position: 'fixed', top: '60px', right: '20px', zIndex: 50, padding: '12px', background: 'var(--carta)' }}>
      <NumberInput
        value={opzioni.value}
        decimali={opzioni.decimali}
        consentiVuoto={opzioni.consentiVuoto}
        raggruppa={opzioni.raggruppa}
        minimo={opzioni.minimo}
        minimoEscluso={opzioni.minimoEscluso}
        massimo={opzioni.massimo}
        centesimi={opzioni.centesimi}
        name="numeroProva"
        onChange={(v) => esitiNumeroProva.push(['change', v])}
        onCommit={(v) => {
          esitiNumeroProva.push(['commit', v]);
          numeroProva.value = { ...opzioni, value: v };
        }}
      />
    </div>
  );
}
