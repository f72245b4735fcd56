import { useLingua } from '../hooks/useLingua';
import type { Lingua } from '../i18n';
import { LINGUE_INTERFACCIA } from '../lib/lingue';
import { coperturaLingua, linguaAttiva } from '../lib/testi';
import { setLingua } from '../stores/lingua';
import { nuovoProgetto, setNuovoProgetto } from '../stores/nuovoProgetto';
import { Card } from './Card';

// Below this share of translated keys the user is told that some texts stay in Italian.
const COPERTURA_MINIMA = 0.98;
const COME_INTERFACCIA = '';

/** Interface language, and the language and profile of new projects. */
export function PreferenzeLinguaCard() {
  const t = useLingua();
  const lingua = linguaAttiva.value;
  const np = nuovoProgetto.value;

  return (
    <Card titolo={t('lingua.titolo')} id="lingua">
      <label class="campo">
        <span>{t('lingua.interfaccia')}</span>
        <select name="linguaPreferenze" value={lingua} onChange={(e) => void setLingua(e.currentTarget.value as Lingua)}>
          {LINGUE_INTERFACCIA.map((l) => (
            <option value={l.id}>{l.nome}</option>
          ))}
        </select>
      </label>
      <p class="nota">{t('lingua.interfaccia.desc')}</p>
      {coperturaLingua(lingua) < COPERTURA_MINIMA && (
        <p class="nota nota-warn" data-testid="lingua-parziale">
          ⚠︎ {t('lingua.parziale')}
        </p>
      )}
      <hr />
      <p class="nota">{t('profilo.nota')}</p>
      <div class="due-colonne">
        <label class="campo">
          <span>{t('lingua.documenti')}</span>
          <select
            name="linguaDocumenti"
            value={np.lingua ?? COME_INTERFACCIA}
            onChange={(e) =>
              setNuovoProgetto({ lingua: e.currentTarget.value || null, profilo: nuovoProgetto.peek().profilo })
            }
          >
            <option value={COME_INTERFACCIA}>{t('lingua.comeInterfaccia')}</option>
            {LINGUE_INTERFACCIA.map((l) => (
              <option value={l.id}>{l.nome}</option>
            ))}
          </select>
          <span class="nota">{t('lingua.documenti.desc')}</span>
        </label>
        <label class="campo">
          <span>{t('profilo.titolo')}</span>
          <select
            name="profilo"
            value={np.profilo}
            onChange={(e) =>
              setNuovoProgetto({
                lingua: nuovoProgetto.peek().lingua,
                profilo: e.currentTarget.value === 'intl' ? 'intl' : 'it',
              })
            }
          >
            <option value="it">{t('profilo.it')}</option>
            <option value="intl">{t('profilo.intl')}</option>
          </select>
          <span class="nota">{t(np.profilo === 'intl' ? 'profilo.intl.desc' : 'profilo.it.desc')}</span>
        </label>
      </div>
    </Card>
  );
}
