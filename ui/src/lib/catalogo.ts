// How many price lists have an edition to download: the lists whose newest edition in the
// catalogue is not installed. Editions compare with numeric collation, so "10" is newer than "9".
import type { AggiornamentoCatalogo } from './tipi';

const collazione = new Intl.Collator(undefined, { numeric: true });

export function contaAggiornamenti(aggiornamenti: readonly AggiornamentoCatalogo[] | null | undefined): number {
  if (!Array.isArray(aggiornamenti)) return 0;
  const piuRecente = new Map<string, AggiornamentoCatalogo>();
  for (const voce of aggiornamenti) {
    const prima = piuRecente.get(voce.listinoId);
    if (!prima || collazione.compare(String(voce.edizione), String(prima.edizione)) > 0) {
      piuRecente.set(voce.listinoId, voce);
    }
  }
  let conta = 0;
  for (const voce of piuRecente.values()) if (voce.stato !== 'installato') conta++;
  return conta;
}
