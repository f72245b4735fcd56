// Nothing cut in the desktop window: the named views with what they must show, at both sizes.
import { describe } from 'node:test';
import { LINGUE } from './misure.mjs';
import { OPZIONI, testiInteriFinestra } from './testi-interi-finestra.mjs';

describe('texts whole in the desktop window: the named views', OPZIONI, testiInteriFinestra({ viste: true, lingue: LINGUE }));
