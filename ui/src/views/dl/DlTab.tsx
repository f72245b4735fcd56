// The works-direction tab: a bar of sub-tabs and the view of the chosen one. The sub-tabs are
// the rows of one list; a row whose view has not landed yet shows only its title, so each part
// of the works direction replaces its own row and touches nothing else.
import type { ComponentType } from 'preact';
import { useSignal } from '@preact/signals';
import { VistaInArrivo } from '../../components/VistaInArrivo';
import { useLingua } from '../../hooks/useLingua';
import type { Project } from '../../lib/tipi';
import { AttiList } from './AttiList';
import { CertificatiList } from './CertificatiList';
import { GiornaleList } from './GiornaleList';
import { ListeSettimanaliList } from './ListeSettimanaliList';
import './dl.css';
import { useSchedeATurno } from '../../hooks/useSchedeATurno';

interface RigaSottoScheda {
  key: string;
  labelKey: string;
  view: ComponentType<{ progetto: Project }> | null;
}

const AttiDl = ({ progetto }: { progetto: Project }) => <AttiList progetto={progetto} lato="dl" />;

const SOTTO_SCHEDE: readonly RigaSottoScheda[] = [
  { key: 'atti', labelKey: 'dl.tab.atti', view: AttiDl },
  { key: 'giornale', labelKey: 'dl.tab.giornale', view: GiornaleList },
  { key: 'settimanali', labelKey: 'dl.tab.settimanali', view: ListeSettimanaliList },
  { key: 'certificati', labelKey: 'dl.tab.certificati', view: CertificatiList },
];

export function DlTab({ progetto }: { progetto: Project }) {
  const t = useLingua();
  const scelta = useSignal(SOTTO_SCHEDE[0]!.key);
  const riga = SOTTO_SCHEDE.find((s) => s.key === scelta.value) ?? SOTTO_SCHEDE[0]!;
  const Vista = riga.view;
  const turno = useSchedeATurno(SOTTO_SCHEDE.map((s) => s.key), riga.key);

  return (
    <div class="dl">
      <div class="elab-sotto dl-sotto" role="tablist" {...turno.striscia}>
        {SOTTO_SCHEDE.map((s) => (
          <button
            key={s.key}
            type="button"
            role="tab"
            class={`btn btn-sm ${s.key === riga.key ? 'btn-primary' : 'btn-ghost'}`}
            aria-selected={s.key === riga.key}
            data-sotto={s.key}
            data-tab={s.key}
            tabIndex={turno.tabIndex(s.key)}
            onClick={() => {
              scelta.value = s.key;
              turno.scelta();
            }}
          >
            {t(s.labelKey)}
          </button>
        ))}
      </div>
      {Vista ? <Vista key={riga.key} progetto={progetto} /> : <VistaInArrivo chiaveTitolo={riga.labelKey} />}
    </div>
  );
}
