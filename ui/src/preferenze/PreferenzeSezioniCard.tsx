import { useLingua } from '../hooks/useLingua';
import { RUOLI, ruoli, setRuoli } from '../stores/ruoli';
import {
  mostraAnalisi,
  SEZIONI,
  setMostraAnalisi,
  setSezione,
  setStartupHint,
  sezioneVisibile,
  sezioni,
  startupHint,
} from '../stores/sezioni';
import { Card } from './Card';

/** The user's roles, the project sections they switch, the analyses view and the hint. */
export function PreferenzeSezioniCard() {
  const t = useLingua();
  const scelti = ruoli.value;
  const interruttori = sezioni.value;

  return (
    <Card titolo={t('pref.sezioni.titolo')} id="sezioni">
      <p class="nota">{t('pref.sezioni.desc')}</p>
      <div class="pref-ruoli">
        <strong>{t('ruoli.titolo')}</strong>
        <p class="nota">{t('ruoli.desc')}</p>
        <div class="griglia-ruoli">
          {RUOLI.map((id) => (
            <label class="spunta" key={id}>
              <input
                type="checkbox"
                name={`ruolo-${id}`}
                checked={scelti.includes(id)}
                onChange={(e) =>
                  void setRuoli(e.currentTarget.checked ? [...ruoli.peek(), id] : ruoli.peek().filter((r) => r !== id))
                }
              />
              <span>{t(`ruoli.${id}`)}</span>
            </label>
          ))}
        </div>
      </div>
      <div class="griglia-sezioni">
        {SEZIONI.map((id) => (
          <label class="spunta spunta-doppia" key={id}>
            <input
              type="checkbox"
              name={`sezione-${id}`}
              checked={sezioneVisibile(interruttori, id)}
              onChange={(e) => setSezione(id, e.currentTarget.checked)}
            />
            <span>
              <strong>{t(`scheda.${id}`)}</strong>
              <span class="nota">{t(`sez.${id}.desc`)}</span>
            </span>
          </label>
        ))}
      </div>
      <hr />
      <label class="spunta spunta-doppia">
        <input
          type="checkbox"
          name="mostraAnalisi"
          checked={mostraAnalisi.value}
          onChange={(e) => setMostraAnalisi(e.currentTarget.checked)}
        />
        <span>
          <span>
            <strong>{t('pref.analisi.nome')}</strong> {t('pref.analisi.barra')}
          </span>
          <span class="nota">{t('pref.analisi.desc')}</span>
        </span>
      </label>
      <label class="spunta">
        <input
          type="checkbox"
          name="startupHint"
          checked={startupHint.value}
          onChange={(e) => setStartupHint(e.currentTarget.checked)}
        />
        <span>{t('pref.hint')}</span>
      </label>
    </Card>
  );
}
