import { useLingua } from '../hooks/useLingua';
import { useVersion } from '../hooks/useVersion';
import logo from '../assets/logo.png';
import { LinguaSelect } from './LinguaSelect';
import { rigaScheda } from './schede';
import { chiudiProgetto, progettoAperto, scheda } from './statoFrame';

/** The dark bar at the top: logo and name, the open project's breadcrumb, language, version. */
export function Header() {
  const t = useLingua();
  const versione = useVersion();
  const progetto = progettoAperto.value;
  return (
    <header class="testata">
      <img class="testata-logo" src={logo} alt="" width={24} height={24} />
      <h1 class="testata-nome">Tarvomelin</h1>
      {progetto && (
        <nav class="briciole" aria-label={t('nav.briciole')}>
          <span class="briciola-sep">›</span>
          <button type="button" class="briciola-link" title={t('nav.progetti')} onClick={chiudiProgetto}>
            {t('nav.progetti')}
          </button>
          <span class="briciola-sep">›</span>
          <span class="briciola-progetto">{progetto.name}</span>
          <span class="briciola-sep">›</span>
          <span class="briciola-scheda">{t(rigaScheda(scheda.value).labelKey)}</span>
        </nav>
      )}
      <span class="spazio" />
      <LinguaSelect />
      <span class="versione" data-testid="versione">
        {versione.value ? `v${versione.value}` : ''}
      </span>
    </header>
  );
}
