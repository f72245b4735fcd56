// What the automatic safety copy of this start came to: the frame asks for it once, and a copy
// that failed is said at once and kept for the safety-copies card, which shows it until a copy
// goes through.
import { signal } from '@preact/signals';

/** The failure of the automatic copy (the program's refusal), or null. */
export const erroreCopiaAutomatica = signal<unknown>(null);
