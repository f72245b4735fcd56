import { useSignal } from '@preact/signals';
import { Avviso } from '../../components/Avviso';
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import { tPlurale } from '../../lib/testi';
import type { Project, ScadenzaProssima } from '../../lib/tipi';

interface Props {
  scadenze: readonly ScadenzaProssima[];
  progetti: readonly Project[];
  onApri: (p: Project) => void;
}

/** Legal deadlines of all projects due soon or past; hidden while there are none. */
export function ScadenzeBox({ scadenze, progetti, onApri }: Props) {
  const t = useLingua();
  const aperto = useSignal(false);
  if (scadenze.length === 0) return null;
  const scaduta = scadenze.some((s) => s.mancano < 0);

  return (
    <div class="prj-scadenze" data-testid="scadenze">
      <Avviso
        grado={scaduta ? 'danger' : 'warn'}
        titolo={tPlurale('home.scadenze.tit', scadenze.length)}
        testo={aperto.value ? undefined : t('home.scadenze.apri')}
        azione={
          <button type="button" class="btn btn-sm" onClick={() => (aperto.value = !aperto.value)}>
            {t(aperto.value ? 'com.chiudi' : 'home.scadenze.vedi')}
          </button>
        }
      />
      {aperto.value && (
        <table class="prj-tabella prj-scadenze-tabella">
          <thead>
            <tr>
              <th style={{ width: '88px' }}>{t('home.scadenze.col.quando')}</th>
              <th style={{ width: '92px' }}>{t('home.scadenze.col.mancano')}</th>
              <th>{t('home.scadenze.col.che')}</th>
              <th style={{ width: '220px' }}>{t('home.scadenze.col.progetto')}</th>
            </tr>
          </thead>
          <tbody>
            {scadenze.map((s, i) => (
              <tr
                key={i}
                class="prj-riga"
                onClick={() => {
                  const p = progetti.find((x) => x.id === s.projectId);
                  if (p) onApri(p);
                }}
              >
                <td class="prj-data">{UiFormat.date(s.quando)}</td>
                <td class={s.mancano < 0 ? 'prj-scaduta' : ''}>
                  {s.mancano < 0
                    ? tPlurale('home.scadenze.da', -s.mancano)
                    : s.mancano === 0
                      ? t('home.scadenze.oggi')
                      : tPlurale('home.scadenze.fra', s.mancano)}
                </td>
                <td>
                  {t(s.chiave)} <small class="prj-norma">{s.norma}</small>
                </td>
                <td>{s.progetto}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
