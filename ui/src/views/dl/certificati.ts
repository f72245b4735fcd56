// What the certificates panel knows of a certificate's kind: its group of fields, its title and
// the tenth due on a withdrawal.
import { round2 } from '../../lib/numeri';

/** U: completion; R: regular execution (and any other kind); C: the statements of consistency. */
export type GruppoCertificato = 'U' | 'R' | 'C';

export function gruppoCertificato(tipo: string): GruppoCertificato {
  if (tipo === 'ultimazione') return 'U';
  if (tipo.startsWith('consistenza_')) return 'C';
  return 'R';
}

/** The five kinds in the order of their create buttons, with their title and button keys. */
export const TIPI_CERTIFICATO = [
  { tipo: 'ultimazione', titolo: 'elab.cert.ultimazione', nuovo: 'cert.nuovo.ultimazione' },
  { tipo: 'regolare_esecuzione', titolo: 'elab.cert.regolare', nuovo: 'cert.nuovo.regolare' },
  { tipo: 'consistenza_risoluzione', titolo: 'elab.cons.risoluzione', nuovo: 'cert.nuovo.consRisoluzione' },
  { tipo: 'consistenza_recesso', titolo: 'elab.cons.recesso', nuovo: 'cert.nuovo.consRecesso' },
  { tipo: 'consistenza_consegna', titolo: 'elab.cons.consegna', nuovo: 'cert.nuovo.consConsegna' },
] as const;

/** The title key of a kind; a kind outside the five is titled as a completion certificate. */
export function titoloCertificato(tipo: string): string {
  return (TIPI_CERTIFICATO.find((k) => k.tipo === tipo) ?? TIPI_CERTIFICATO[0]).titolo;
}

/**
 * The tenth due to the contractor on a withdrawal, as the certificate prints it: one tenth of
 * what four fifths of the contract amount exceed the works done, never negative, in cents.
 */
export function decimoRecesso(importoContratto: number, importoLavori: number): number {
  return round2(Math.max(0, 0.8 * importoContratto - importoLavori) * 0.1);
}
