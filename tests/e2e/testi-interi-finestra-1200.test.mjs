// Nothing cut in the desktop window: every top view and every tab at 1200 px wide.
import { describe } from 'node:test';
import { MISURE } from './misure.mjs';
import { OPZIONI, testiInteriFinestra } from './testi-interi-finestra.mjs';

describe('texts whole in the desktop window: every tab at 1200 px', OPZIONI, testiInteriFinestra({
  viste: false,
  misure: MISURE.filter(([larghezza]) => larghezza === 1200),
}));
