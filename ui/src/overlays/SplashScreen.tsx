// The full-window screen of the start (splash) and of the menu's "about" entry. The about screen
// is a dialog: it takes the focus as it opens, Escape closes it, and the focus goes back.
import type { ComponentChildren, RefObject } from 'preact';
import { useRef } from 'preact/hooks';
import { useCimaModale } from '../hooks/useCimaModale';
import { useLingua } from '../hooks/useLingua';
import { useTrappolaFocus } from '../hooks/useTrappolaFocus';
import logo from '../assets/logo.png';
import { avvisoProduttore } from '../lib/legale';

interface Props {
  modo: 'splash' | 'about';
  versione: string;
  onClose?: () => void;
}

export function SplashScreen({ modo, versione, onClose }: Props) {
  return modo === 'about' ? <Informazioni versione={versione} onClose={onClose ?? (() => {})} /> : <Schermata modo={modo} versione={versione} />;
}

function Informazioni({ versione, onClose }: { versione: string; onClose: () => void }) {
  const t = useLingua();
  const box = useRef<HTMLDivElement>(null);
  const inCima = useCimaModale();
  useTrappolaFocus(box, onClose, inCima);
  return (
    <Schermata modo="about" versione={versione} onClose={onClose} box={box}>
      <button type="button" class="btn btn-chiaro" onClick={onClose}>
        {t('com.chiudi')}
      </button>
    </Schermata>
  );
}

interface PropsSchermata {
  modo: 'splash' | 'about';
  versione: string;
  onClose?: () => void;
  box?: RefObject<HTMLDivElement>;
  children?: ComponentChildren;
}

function Schermata({ modo, versione, onClose, box, children }: PropsSchermata) {
  const t = useLingua();
  const informazioni = modo === 'about';
  return (
    <div
      ref={box}
      class={`splash splash-${modo}`}
      data-testid={informazioni ? 'about' : 'splash'}
      role={informazioni ? 'dialog' : undefined}
      aria-modal={informazioni ? 'true' : undefined}
      aria-label={informazioni ? t('menu.app.info') : undefined}
      onClick={onClose}
    >
      <img class="splash-sfondo" src={logo} alt="" />
      <div class="splash-velo" />
      <div class="splash-testi" onClick={(e) => e.stopPropagation()}>
        <div class="splash-nome">
          <span class="oro">Tarvo</span>melin
        </div>
        <div class="splash-versione">{t('comp.splash.versione', versione || '…')}</div>
        <div class="splash-sottotitolo">{t('comp.splash.sottotitolo')}</div>
        <div class="splash-produttore">{avvisoProduttore()}</div>
        {children}
      </div>
    </div>
  );
}
