// Nothing cut in the desktop window: the named views with what they must show, at both sizes.
import { MISURE } from './misure.mjs';
import { testiInteriFinestra } from './testi-interi-finestra.mjs';

testiInteriFinestra('texts whole in the desktop window: the named views', { viste: true, misure: MISURE });
