import type { ComponentChildren } from 'preact';

interface Props {
  titolo: string;
  id?: string;
  children?: ComponentChildren;
}

/** One card of the preferences page. */
export function Card({ titolo, id, children }: Props) {
  return (
    <section class="card pref-card" data-card={id}>
      <h2 class="card-titolo">{titolo}</h2>
      {children}
    </section>
  );
}
