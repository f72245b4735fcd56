import type { ComponentChildren } from 'preact';

/** A titled group of fields of the identifying data. */
export function Sezione({ titolo, id, children }: { titolo: string; id: string; children: ComponentChildren }) {
  return (
    <section class="anag-sezione" data-sezione={id}>
      <h3 class="anag-sezione-titolo">{titolo}</h3>
      {children}
    </section>
  );
}
