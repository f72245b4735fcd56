// The maker's public pages and notice, shown by the legal card, the terms box and the splash.

export const PRODUTTORE = 'Tarvomelin';
export const URL_CONDIZIONI = 'https://www.tarvomelin.example/condizioni-d-uso';
export const URL_PRIVACY = 'https://www.tarvomelin.example/privacy';

/** The maker's notice for `anno` (the current year unless given). */
export function avvisoProduttore(anno: number = new Date().getFullYear()): string {
  return `© ${anno} ${PRODUTTORE}`;
}
