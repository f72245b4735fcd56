import type { ComponentChildren } from 'preact';

type Grado = 'sage' | 'warn' | 'danger' | string;

interface Props {
  grado: Grado;
  titolo: ComponentChildren;
  testo?: ComponentChildren;
  azione?: ComponentChildren;
}

const GRADI = new Set(['sage', 'warn', 'danger']);

/** A notice box in the colours of its grade; unknown grades look neutral. */
export function Avviso({ grado, titolo, testo, azione }: Props) {
  const tono = GRADI.has(grado) ? grado : 'neutral';
  return (
    <div class={`avviso avviso-${grado} tono-${tono}`} role="note">
      <span class="avviso-segno" aria-hidden="true" />
      <div class="avviso-testi">
        <strong class="avviso-titolo">{titolo}</strong>
        {testo && <div class="avviso-testo">{testo}</div>}
      </div>
      {azione && <div class="avviso-azione">{azione}</div>}
    </div>
  );
}
