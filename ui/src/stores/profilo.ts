// What a project's profile lets the user see. "it" (Italian public works, also a project
// without a profile) sees everything; any other profile loses the public-works parts.

const SCHEDE_SOLO_IT = new Set(['contabilita', 'dl', 'rup', 'crono', 'subappalti', 'riparto', 'detrazione']);

const DOCUMENTI_SOLO_IT = new Set([
  'mdo', 'sicurezza', 'materiali', 'crono', 'libretto', 'sal', 'contofinale', 'fascicolo',
  'collaudo', 'certificati', 'giornale', 'settimanali', 'attidl', 'vistofatture', 'xpwe',
  'elencoElaborati', 'riparto', 'psc', 'congruita', 'giustificativi',
]);

const CAMPI_SOLO_IT = new Set(['cup', 'cig', 'splitPayment', 'ivaPreset', 'revisione']);

/** True only for the Italian profile; a missing profile counts as Italian. */
export function profiloItaliano(profilo: string | null | undefined): boolean {
  return !profilo || profilo === 'it';
}

export function profiloMostraScheda(profilo: string | null | undefined, scheda: string): boolean {
  return profiloItaliano(profilo) || !SCHEDE_SOLO_IT.has(scheda);
}

export function profiloMostraDocumento(profilo: string | null | undefined, documento: string): boolean {
  return profiloItaliano(profilo) || !DOCUMENTI_SOLO_IT.has(documento);
}

export function profiloMostraCampo(profilo: string | null | undefined, campo: string): boolean {
  return profiloItaliano(profilo) || !CAMPI_SOLO_IT.has(campo);
}
