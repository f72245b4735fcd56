// The texts the interface writes into a project (the titles of new bills, reports and lists, the
// quadro economico's sums, the proposed names of document files) are in the project's documents
// language, as its printed documents are, whatever the interface's language.
import type { Lingua } from '../i18n';
import { eLingua } from './lingue';
import { caricaDizionario, linguaAttiva, tIn } from './testi';

export type TestoDocumento = (chiave: string, ...argomenti: unknown[]) => string;

/**
 * The documents language of a project whose setting is `docLang`, chosen as the program chooses
 * it for the documents: the setting when it is not blank (a two-letter code in any case, Italian
 * when it names none of the five), else the interface's language.
 */
export function linguaDocumenti(docLang: string | null | undefined): Lingua {
  const propria = (docLang ?? '').trim().toLowerCase();
  if (propria === '') return linguaAttiva.value;
  return eLingua(propria) ? propria : 'it';
}

/** `t` in the documents language of `docLang` (Italian until its dictionary has arrived). */
export function testiDocumento(docLang: string | null | undefined): TestoDocumento {
  const lingua = linguaDocumenti(docLang);
  return (chiave, ...argomenti) => tIn(lingua, chiave, ...argomenti);
}

/** `testiDocumento` once the dictionary of the documents language is there: for texts stored. */
export async function testiDocumentoPronti(docLang: string | null | undefined): Promise<TestoDocumento> {
  await caricaDizionario(linguaDocumenti(docLang));
  return testiDocumento(docLang);
}
