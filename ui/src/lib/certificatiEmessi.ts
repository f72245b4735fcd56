// The kinds under which the register of issued documents records payment certificates, as the
// program writes them, and the certificates told once each.
import { UiFormat } from './formati';
import { tPlurale } from './testi';
import type { DocumentoEmesso } from './tipi';

export const TIPI_CERTIFICATO = ['Stato di avanzamento', 'Stato di avanzamento (lavori privati)'];

export function eCertificato(d: DocumentoEmesso): boolean {
  return TIPI_CERTIFICATO.includes(d.tipo);
}

/** An issued payment certificate, named by its first registration, and its later ones. */
export interface CertificatoUnaVolta {
  documento: DocumentoEmesso;
  ristampe: number;
}

/**
 * The payment certificates among `documenti`, once each, oldest first: each by its first
 * registration, with the count of those registered after it for the same certificate (printed
 * again, or in another format). A registration that says no certificate stands alone.
 */
export function certificatiUnaVolta(documenti: DocumentoEmesso[]): CertificatoUnaVolta[] {
  const ordinati = documenti.filter(eCertificato).sort((a, b) => a.createdAt.localeCompare(b.createdAt));
  const per = new Map<string, CertificatoUnaVolta>();
  const out: CertificatoUnaVolta[] = [];
  for (const d of ordinati) {
    const chiave = d.certificato ?? d.id;
    const gia = per.get(chiave);
    if (gia) {
      gia.ristampe += 1;
      continue;
    }
    const nuovo = { documento: d, ristampe: 0 };
    per.set(chiave, nuovo);
    out.push(nuovo);
  }
  return out;
}

/** "«file» (date)", with ", N ristampe" when it was printed again: one certificate of a list. */
export function testoCertificato(nomeFile: string, emessoIl: string, ristampe: number): string {
  const altre = ristampe > 0 ? `, ${tPlurale('emessi.ristampe', ristampe)}` : '';
  return `«${nomeFile}» (${UiFormat.date(emessoIl.slice(0, 10))}${altre})`;
}
