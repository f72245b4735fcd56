// The full-window screen of the start (splash) and of the menu's "about" entry.
import { useLingua } from '../hooks/useLingua';
import logo from '../assets/logo.png';
import { avvisoProduttore } from '../lib/legale';

interface Props {
  modo: 'splash' | 'about';
  versione: string;
  onClose?: () => void;
}

export function SplashScreen({ modo, versione, onClose }: Props) {
  const t = useLingua();
  return (
    <div
      class={`splash splash-${modo}`}
      data-testid={modo === 'splash' ? 'splash' : 'about'}
      onClick={modo === 'about' ? onClose : undefined}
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
        {modo === 'about' && (
          <button type="button" class="btn btn-chiaro" onClick={onClose}>
            {t('com.chiudi')}
          </button>
        )}
      </div>
    </div>
  );
}
