// The kinds under which the register of issued documents records payment certificates, as the
// program writes them.
import type { DocumentoEmesso } from './tipi';

export const TIPI_CERTIFICATO = ['Stato di avanzamento', 'Stato di avanzamento (lavori privati)'];

export function eCertificato(d: DocumentoEmesso): boolean {
  return TIPI_CERTIFICATO.includes(d.tipo);
}
