// The safety-plan block under the schedule: the coordinator's data, the man-days and the
// notification verdict, the busiest day and the pairs of works on site on the same days.
import { useSignal } from '@preact/signals';
import { Avviso } from '../../components/Avviso';
import { NumberInput } from '../../components/NumberInput';
import { useLingua } from '../../hooks/useLingua';
import { conDuePunti, tPlurale } from '../../lib/testi';
import { UiFormat } from '../../lib/formati';
import type { DatiPsc, QuadroPsc } from '../../lib/tipi';

interface Props {
  dati: DatiPsc | null;
  quadro: QuadroPsc | null;
  salva: (cambio: Partial<DatiPsc>) => Promise<void>;
}

export function PscBlocco({ dati, quadro, salva }: Props) {
  const t = useLingua();
  const aperto = useSignal(false);
  const coppie = quadro?.interferenze.length ?? 0;

  const interferenze = () => {
    if (!quadro || quadro.lavorazioniConDate < 2) return <p class="nota">{t('psc.interferenze.serve')}</p>;
    if (coppie === 0) return <p class="nota">{t('psc.interferenze.vuoto')}</p>;
    return (
      <table class="tabella psc-coppie">
        <colgroup>
          <col />
          <col />
          <col style={{ width: '110px' }} />
          <col style={{ width: '110px' }} />
          <col style={{ width: '70px' }} />
        </colgroup>
        <thead>
          <tr>
            <th>{t('psc.col.a')}</th>
            <th>{t('psc.col.b')}</th>
            <th>{t('psc.col.dal')}</th>
            <th>{t('psc.col.al')}</th>
            <th class="numero">{t('psc.col.giorni')}</th>
          </tr>
        </thead>
        <tbody>
          {quadro.interferenze.map((c, i) => (
            <tr key={i}>
              <td>{`${c.aNumero} ${c.aDescrizione}`}</td>
              <td>{`${c.bNumero} ${c.bDescrizione}`}</td>
              <td>{UiFormat.date(c.dal)}</td>
              <td>{UiFormat.date(c.al)}</td>
              <td class="numero">{c.giorni}</td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  };

  return (
    <section class="psc-blocco">
      <button
        type="button"
        class="btn btn-ghost psc-apri"
        aria-expanded={aperto.value}
        onClick={() => (aperto.value = !aperto.value)}
      >
        {aperto.value ? '▾' : '▸'} {t('psc.tit')}
        {coppie > 0 && <span class="nota">{` · ${coppie}`}</span>}
      </button>
      {aperto.value && (
        <div class="psc-corpo">
          <p class="nota">{t('psc.desc')}</p>
          <label class="spunta">
            <input
              type="checkbox"
              checked={dati?.piuImprese ?? false}
              onChange={(e) => void salva({ piuImprese: e.currentTarget.checked })}
            />
            <span>{t('psc.piuImprese')}</span>
          </label>
          <p class="nota psc-aiuto">{t('psc.piuImprese.aiuto')}</p>
          <div class="psc-campi">
            <label class="crono-campo">
              <span>{t('psc.costoOrario')}</span>
              <NumberInput
                value={dati?.costoOrario ?? 0}
                decimali={2}
                onCommit={(v) => void salva({ costoOrario: v ?? 0 })}
              />
            </label>
            <label class="crono-campo">
              <span>{t('psc.oreGiorno')}</span>
              <NumberInput value={dati?.oreGiorno ?? 8} decimali={1} onCommit={(v) => void salva({ oreGiorno: v ?? 0 })} />
            </label>
            <div class="crono-campo">
              <span>{t('psc.manodopera')}</span>
              <span data-psc="manodopera">{quadro ? UiFormat.eur(quadro.manodopera) : '—'}</span>
            </div>
            <div class="crono-campo">
              <span>{t('psc.uominiGiorno')}</span>
              <strong data-psc="uominiGiorno">
                {quadro?.uominiGiorno != null ? UiFormat.num(quadro.uominiGiorno, 1) : '—'}
              </strong>
            </div>
          </div>
          <p class="nota">{t('psc.uominiGiorno.aiuto')}</p>
          {quadro &&
            (quadro.notifica === 'psc.notifica.no' ? (
              <Avviso grado="sage" titolo={t('psc.uominiGiorno')} testo={t(quadro.notifica)} />
            ) : (
              <Avviso grado="warn" titolo="art. 99 c. 1" testo={t(quadro.notifica)} />
            ))}
          {quadro?.giornoPeggiore && (
            <p class="nota">
              <strong>{conDuePunti(t('psc.affollato'))}</strong>{' '}
              {tPlurale('psc.affollato.testo', quadro.lavorazioniQuelGiorno, UiFormat.date(quadro.giornoPeggiore))}
            </p>
          )}
          <h4>{t('psc.interferenze')}</h4>
          {interferenze()}
          <p class="nota">{t('psc.limite')}</p>
        </div>
      )}
    </section>
  );
}
