// Nothing cut in the desktop window: every top view and every tab at 1280 px wide.
import { MISURE } from './misure.mjs';
import { testiInteriFinestra } from './testi-interi-finestra.mjs';

testiInteriFinestra('texts whole in the desktop window: every tab at 1280 px', {
  viste: false,
  misure: MISURE.filter(([larghezza]) => larghezza === 1280),
});
