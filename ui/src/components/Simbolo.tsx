// Symbols that no font of the program holds (the shield with a cross, two joined squares), drawn
// as small pictures in the current text colour at the size of a letter: a character the fonts
// lack would show as an empty box, in the window as in the browser.
const TRACCE = {
  // A shield with a cross on it: a safety-cost row.
  scudo: 'M8 1.5 L14 3.5 V8 C14 11.5 11.3 13.8 8 15 C4.7 13.8 2 11.5 2 8 V3.5 Z M8 4.5 V12 M4.8 7.5 H11.2',
  // Two joined squares: a copy.
  duplica: 'M2 5.5 H10.5 V14 H2 Z M5.5 5.5 V2 H14 V10.5 H10.5',
} as const;

export type NomeSimbolo = keyof typeof TRACCE;

export function Simbolo({ nome }: { nome: NomeSimbolo }) {
  return (
    <svg
      class="simbolo"
      data-simbolo={nome}
      viewBox="0 0 16 16"
      width="1em"
      height="1em"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      stroke-width="1.5"
      stroke-linejoin="round"
    >
      <path d={TRACCE[nome]} />
    </svg>
  );
}
