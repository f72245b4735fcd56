// Nothing cut in the desktop window: every top view and every tab in Italian, English and French,
// at both sizes.
import { describe } from 'node:test';
import { OPZIONI, testiInteriFinestra } from './testi-interi-finestra.mjs';

describe('texts whole in the desktop window: every tab in it, en, fr', OPZIONI, testiInteriFinestra({
  viste: false,
  lingue: ['it', 'en', 'fr'],
}));
