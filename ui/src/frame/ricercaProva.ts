// Only for the browser tests: the item search panel mounted over the page for a project, and
// the items its insert callback received, in order.
import { signal } from '@preact/signals';
import type { VocePrezzo } from '../lib/tipi';

export const progettoRicercaProva = signal<string | null>(null);
export const vociInseriteProva: VocePrezzo[] = [];
