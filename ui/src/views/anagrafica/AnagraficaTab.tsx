// The identifying data of the open project, saved by itself shortly after each change and on
// leaving the tab, with the address book beside it. Fields the project's profile does not use
// are hidden but keep their values, which every save still sends.
import { ErrorBoundary } from '../../components/ErrorBoundary';
import type { Project } from '../../lib/tipi';
import { profiloMostraCampo } from '../../stores/profilo';
import { useLingua } from '../../hooks/useLingua';
import { RigaSalva } from './RigaSalva';
import { RubricaPanel } from './RubricaPanel';
import { SezioneDocumenti } from './SezioneDocumenti';
import { SezioneGenerali } from './SezioneGenerali';
import { SezioneLingua } from './SezioneLingua';
import { SezioniContratto } from './SezioniContratto';
import { useAutosalvataggio } from './useAutosalvataggio';
import { salvabile } from './valori';
import './anagrafica.css';

interface Props {
  progetto: Project;
  /** Receives the project as stored after every successful save. */
  onSalvato: (progetto: Project) => void;
}

export function AnagraficaTab({ progetto, onSalvato }: Props) {
  const t = useLingua();
  const { valori, cambia, stato, manuale, salvaOra } = useAutosalvataggio(progetto, onSalvato);
  const v = valori.value;

  return (
    <div class="anag">
      <ErrorBoundary>
        <section class="card anag-form">
          <SezioneGenerali valori={v} cambia={cambia} />
          {profiloMostraCampo(v.profilo, 'revisione') && <SezioniContratto valori={v} cambia={cambia} />}
          {profiloMostraCampo(v.profilo, 'splitPayment') && (
            <label class="spunta anag-split">
              <input
                type="checkbox"
                name="splitPayment"
                checked={v.splitPayment}
                onChange={(e) => cambia({ splitPayment: e.currentTarget.checked })}
              />
              <span>{t('anag.split')}</span>
            </label>
          )}
          <SezioneLingua valori={v} cambia={cambia} />
          <SezioneDocumenti valori={v} cambia={cambia} />
          <RigaSalva stato={stato.value} disabilitato={!salvabile(v) || manuale.value} onSalva={() => void salvaOra()} />
        </section>
        <RubricaPanel valori={v} cambia={cambia} />
      </ErrorBoundary>
    </div>
  );
}
