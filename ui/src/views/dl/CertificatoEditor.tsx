// The editor of one certificate: the fields of its kind's group, the resulting term, the tenth
// of a withdrawal and the delay penalty. Every change is merged into the copy on screen and the
// whole record is saved (texts when the field is left, numbers when they are committed, dates at
// each change); the penalty is asked again after each save. A failed save keeps the edit.
import type { JSX } from 'preact';
import { useSignal } from '@preact/signals';
import { AutoTextarea } from '../../components/AutoTextarea';
import { Avviso } from '../../components/Avviso';
import { useCaricamento } from '../../hooks/useCaricamento';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { UiApi } from '../../lib/api';
import { tPlurale } from '../../lib/testi';
import { UiFormat } from '../../lib/formati';
import { round2 } from '../../lib/numeri';
import type { CalcoloPenale, Certificato, CertificatoInput } from '../../lib/tipi';
import { AvvisoPenale } from './AvvisoPenale';
import { Aiuto, CampoData, CampoNumero } from './campi';
import { decimoRecesso, gruppoCertificato, titoloCertificato } from './certificati';

interface Props {
  certificato: Certificato;
  /** Receives the copy on screen after each change. */
  onCambiato: (c: Certificato) => void;
}

type ChiaveTesto = 'contrattoEstremi' | 'lavorazioniResidue' | 'presenti' | 'note';
type ChiaveData = 'data' | 'dataConsegna' | 'dataUltimazione' | 'termineResidue';
type ChiaveNumero =
  | 'giorniContratto' | 'giorniProroga' | 'giorniSospensione'
  | 'importoContratto' | 'importoLavori' | 'penaleImporto' | 'penaleMille' | 'rataSaldo';
const GIORNI: readonly ChiaveNumero[] = ['giorniContratto', 'giorniProroga', 'giorniSospensione'];

function inputDi({ id: _id, projectId: _projectId, saldoContoFinale: _saldo, ...input }: Certificato): CertificatoInput {
  return input;
}

export function CertificatoEditor({ certificato, onCambiato }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const copia = useSignal(certificato);
  // Whole-record saves go out in order: an older copy must never land after a newer one.
  const inSequenza = useInSequenza();
  const penale = useSignal<CalcoloPenale | null>(null);
  const c = copia.value;
  const gruppo = gruppoCertificato(c.tipo);

  const chiediPenale = useCaricamento(() => UiApi.penaleCertificato(certificato.id), {
    applica: (p) => (penale.value = p),
    errore: () => (penale.value = null),
  });

  const cambia = (parte: Partial<Certificato>) => {
    copia.value = { ...copia.value, ...parte };
    onCambiato(copia.value);
  };

  const salva = async (parte: Partial<Certificato> = {}) => {
    cambia(parte);
    try {
      const input = inputDi(copia.value);
      await inSequenza(() => UiApi.updateCertificato(certificato.id, input));
      await chiediPenale();
    } catch (e) {
      erroreToast(e);
    }
  };

  // The help text sits below its field, outside the label, so that the label alone names it.
  const conAiuto = (campo: JSX.Element, aiuto?: string) => (
    <>
      {campo}
      <Aiuto chiave={aiuto} />
    </>
  );

  const testo = (chiave: ChiaveTesto, etichetta: string, segnaposto?: string, aiuto?: string) => conAiuto(
    <label class="campo">
      <span>{t(etichetta)}</span>
      {chiave === 'lavorazioniResidue' || chiave === 'note' ? (
        <AutoTextarea
          name={chiave}
          placeholder={segnaposto && t(segnaposto)}
          value={c[chiave]}
          onInput={(e) => cambia({ [chiave]: e.currentTarget.value })}
          onBlur={() => void salva()}
        />
      ) : (
        <input
          type="text"
          name={chiave}
          placeholder={segnaposto && t(segnaposto)}
          value={c[chiave]}
          onInput={(e) => cambia({ [chiave]: e.currentTarget.value })}
          onBlur={() => void salva()}
        />
      )}
    </label>,
    aiuto,
  );

  const data = (chiave: ChiaveData, etichetta: string, aiuto?: string) => (
    <CampoData name={chiave} etichetta={etichetta} value={c[chiave]} aiuto={aiuto} onSalva={(v) => void salva({ [chiave]: v })} />
  );

  const numero = (chiave: ChiaveNumero, etichetta: string, aiuto?: string) => (
    <CampoNumero
      name={chiave}
      etichetta={etichetta}
      value={c[chiave]}
      giorni={GIORNI.includes(chiave)}
      importo={!GIORNI.includes(chiave) && chiave !== 'penaleMille'}
      aiuto={aiuto}
      onSalva={(v) => void salva({ [chiave]: v })}
    />
  );

  const termine = c.giorniContratto + c.giorniProroga + c.giorniSospensione;
  const descrizione = { U: 'cert.desc.ultimazione', R: 'cert.desc.regolare', C: 'cert.desc.consistenza' }[gruppo];

  return (
    <section class="card dl-cert-editor" data-certificato={c.id}>
      <h2 class="card-titolo">{t(titoloCertificato(c.tipo))}</h2>
      <p class="nota">{t(descrizione)}</p>
      {testo('contrattoEstremi', 'cert.f.contratto', 'cert.ph.contratto')}
      {gruppo !== 'C' && (
        <>
          {data('dataConsegna', 'cert.f.consegna', 'cert.aiuto.consegna')}
          {numero('giorniContratto', 'cert.f.giorniContratto')}
          {numero('giorniProroga', 'cert.f.giorniProroga')}
          {numero('giorniSospensione', 'cert.f.giorniSospensione')}
          {termine > 0 && (
            <p class="dl-cert-termine">
              {t('cert.termine.a')} <strong>{tPlurale('cert.giorni', termine)}</strong>{' '}
              {t('cert.termine.b')}
            </p>
          )}
          {data('dataUltimazione', 'cert.f.ultimazione')}
          {numero('penaleMille', 'cert.f.penaleMille', 'cert.aiuto.penaleMille')}
          {penale.value && <AvvisoPenale penale={penale.value} />}
        </>
      )}
      {gruppo === 'U' && (
        <>
          {testo('lavorazioniResidue', 'cert.f.residue', 'cert.ph.residue', 'cert.aiuto.residue')}
          {c.lavorazioniResidue.trim() !== '' && data('termineResidue', 'cert.f.termineResidue')}
        </>
      )}
      {numero('importoContratto', gruppo === 'C' ? 'cert.f.baseGara' : 'cert.f.importoContratto', gruppo === 'C' ? 'cert.aiuto.baseGara' : undefined)}
      {gruppo !== 'U' &&
        numero('importoLavori', gruppo === 'R' ? 'cert.f.importoLavori' : 'stampa.cons.eseguiti', 'cert.aiuto.importoLavori')}
      {c.tipo === 'consistenza_recesso' && c.importoContratto > 0 && (
        <Avviso
          grado="warn"
          titolo={t('cert.decimo.tit', UiFormat.eur(decimoRecesso(c.importoContratto, c.importoLavori)))}
          testo={t('cert.decimo.testo')}
        />
      )}
      {gruppo === 'R' && (
        <>
          {numero('penaleImporto', 'cert.f.penale', 'cert.aiuto.penale')}
          {numero('rataSaldo', 'cert.f.rataSaldo')}
          {c.saldoContoFinale && (() => {
            // The balance proposed: the final account's, less the penalty typed or computed.
            const conto = c.saldoContoFinale;
            const penaleDedotta = c.penaleImporto !== 0 ? c.penaleImporto : (penale.value?.importo ?? 0);
            const rata = round2(conto.saldo - penaleDedotta);
            return (
              <div class="dl-cert-proposta" data-proposta-saldo>
                <p class="nota">
                  {t('cert.proposta.testo', conto.computo, conto.numeroSal, UiFormat.eur(conto.saldo), UiFormat.eur(penaleDedotta), UiFormat.eur(rata))}
                </p>
                {rata !== c.rataSaldo && (
                  <button type="button" class="btn btn-sm" onClick={() => void salva({ rataSaldo: rata })}>
                    {t('cert.proposta.usa', UiFormat.eur(rata))}
                  </button>
                )}
              </div>
            );
          })()}
        </>
      )}
      {testo('presenti', 'cert.f.presenti', 'cert.ph.presenti')}
      {testo('note', 'cert.f.note')}
      {data('data', 'cert.f.data')}
    </section>
  );
}
