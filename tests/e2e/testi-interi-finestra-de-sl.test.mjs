// Nothing cut in the desktop window: every top view and every tab in German and Slovenian, at both
// sizes.
import { describe } from 'node:test';
import { OPZIONI, testiInteriFinestra } from './testi-interi-finestra.mjs';

describe('texts whole in the desktop window: every tab in de, sl', OPZIONI, testiInteriFinestra({
  viste: false,
  lingue: ['de', 'sl'],
}));
