// Only in a program started for tests: the picture dialogs shown over the page on request, and
// the last result each gave (null after a cancel), until the report editor opens them itself.
import { signal } from '@preact/signals';
import type { FormaAnnotazione } from '../lib/annotazioni';

export const ritaglioProva = signal<string | null>(null);
export const annotatoreProva = signal<{ dataUrl: string; forme: FormaAnnotazione[] } | null>(null);

export const esitiImmaginiProva: {
  ritaglio: string | null;
  annotazione: { dataUrl: string; forme: FormaAnnotazione[] } | null;
} = { ritaglio: null, annotazione: null };
