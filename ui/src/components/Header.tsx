import type { ReadonlySignal } from '@preact/signals';

interface Props {
  version: ReadonlySignal<string>;
}

export function Header({ version }: Props) {
  return (
    <header class="testata">
      <img src="./favicon.png" alt="" width={32} height={32} />
      <h1>Tarvomelin</h1>
      <span class="versione" data-testid="versione">
        {version.value ? `versione ${version.value}` : ''}
      </span>
    </header>
  );
}
