// The project's schedule tab: the schedule of one bill as a table with bars over the periods,
// its header, durations typed row by row or proposed, and the safety-plan block below. The tab
// computes no schedule: after every change it reads the whole schedule again.
import { useSignal } from '@preact/signals';
import { Avviso } from '../../components/Avviso';
import type { PropsScheda } from '../../frame/schede';
import { useLingua } from '../../hooks/useLingua';
import { UiFormat } from '../../lib/formati';
import { tPlurale } from '../../lib/testi';
import type { CronoLettura } from '../../lib/tipi';
import { CronoBarra } from './CronoBarra';
import { CronoTabella } from './CronoTabella';
import { PscBlocco } from './PscBlocco';
import { RipartisciDialogo } from './RipartisciDialogo';
import { useCrono, type StatoCrono } from './useCrono';
import { usePsc } from './usePsc';
import './crono.css';

/** "uno" for 1, "molti" otherwise. */
function plurale(t: ReturnType<typeof useLingua>, chiave: string, n: number): string {
  return t(`${chiave}.${n === 1 ? 'uno' : 'molti'}`, n);
}

function PrimaVolta({ crono, stato }: { crono: CronoLettura; stato: StatoCrono }) {
  const t = useLingua();
  const righe = crono.righe.filter((r) => !r.capitolo).length;
  if (righe === 0 || crono.senzaDurata !== righe) return null;
  const senzaTempo = !crono.tempoUtileGg;
  return (
    <section class="card crono-prima">
      <h3 class="card-titolo">{t('crono.primaVolta.tit')}</h3>
      <p>{t('crono.primaVolta.desc')}</p>
      <div class="riga-bottoni">
        <button
          type="button"
          class="btn btn-primary"
          disabled={stato.occupato.value || senzaTempo}
          onClick={() => void stato.proponi()}
        >
          {t('crono.proponi')}
        </button>
        {senzaTempo && <span class="nota">{t('crono.primaVolta.serveTempo')}</span>}
      </div>
    </section>
  );
}

function Sospensioni({ crono }: { crono: CronoLettura }) {
  const t = useLingua();
  if (!crono.sospSoglia) return null;
  const danno = crono.sospDanno > 0 ? ` ${t('crono.sosp.danno', UiFormat.eur(crono.sospDanno))}` : '';
  return (
    <Avviso
      grado="danger"
      titolo={tPlurale(`crono.sosp.${crono.sospSoglia}`, crono.sospGiorni)}
      testo={`${t('crono.sosp.regola')}${danno}`}
    />
  );
}

function Stato({ crono }: { crono: CronoLettura }) {
  const t = useLingua();
  const capitoli = crono.righe.filter((r) => r.capitolo).length;
  const righe = crono.righe.length - capitoli;
  return (
    <div class="crono-stato">
      <span>
        {plurale(t, 'crono.stato.capitoli', capitoli)} · {plurale(t, 'crono.stato.lavorazioni', righe)}
        {crono.senzaDurata > 0 && (
          <>
            {' · '}
            <span class="testo-warn">{plurale(t, 'crono.senzaDurata', crono.senzaDurata)}</span>
          </>
        )}
        {crono.oltreTermine > 0 && (
          <>
            {' · '}
            <span class="testo-danger">{plurale(t, 'crono.oltreTermine', crono.oltreTermine)}</span>
          </>
        )}
      </span>
      <strong>{UiFormat.eur(crono.totaleLavori)}</strong>
    </div>
  );
}

export function CronoTab({ progetto, computi }: PropsScheda) {
  const t = useLingua();
  const elenco = computi.computi.value;
  const stato = useCrono(elenco);
  const psc = usePsc(progetto.id, stato.crono.value);
  const dialogo = useSignal(false);
  if (!computi.pronti.value) return null;
  if (elenco.length === 0) return <p class="nota crono-vuoto">{t('crono.nessunComputo')}</p>;
  const crono = stato.crono.value;

  return (
    <div class="crono">
      <CronoBarra computi={elenco} stato={stato} onRipartisci={() => (dialogo.value = true)} />
      {crono && <PrimaVolta crono={crono} stato={stato} />}
      {crono && <Sospensioni crono={crono} />}
      <div class="crono-scorri">
        <CronoTabella stato={stato} />
      </div>
      {crono && <Stato crono={crono} />}
      <hr />
      <PscBlocco dati={psc.dati.value} quadro={psc.quadro.value} salva={psc.salva} />
      {dialogo.value && <RipartisciDialogo stato={stato} onClose={() => (dialogo.value = false)} />}
    </div>
  );
}
