// The new-project dialog: the essential data up front, the header data in a block the user can
// show. Hidden fields keep what was typed in them and are sent all the same.
import { useSignal } from '@preact/signals';
import { LinguaDocumentiSelect } from '../../components/LinguaDocumentiSelect';
import { Modal } from '../../components/Modal';
import { NumberInput } from '../../components/NumberInput';
import { ProfiloSelect } from '../../components/ProfiloSelect';
import { useLingua } from '../../hooks/useLingua';
import type { NuovoProjectInput, StatoProgetto } from '../../lib/tipi';
import { nuovoProgetto } from '../../stores/nuovoProgetto';
import { profiloMostraCampo } from '../../stores/profilo';

interface Props {
  /** Creates the project; the form stays open with its values when it resolves false. */
  onCrea: (input: NuovoProjectInput) => Promise<boolean>;
  onClose: () => void;
}

interface Campi {
  name: string;
  client: string;
  location: string;
  ivaDefault: number;
  status: StatoProgetto;
  docLang: string;
  profilo: string;
  ente: string;
  oggetto: string;
  cup: string;
  cig: string;
  rup: string;
  tecnico: string;
}

const STATI: readonly StatoProgetto[] = ['bozza', 'in_corso', 'concluso'];

const testoONull = (s: string) => s.trim() || null;

function comeInput(c: Campi): NuovoProjectInput {
  return {
    name: c.name.trim(),
    client: testoONull(c.client),
    location: testoONull(c.location),
    ivaDefault: c.ivaDefault,
    status: c.status,
    docLang: c.docLang || null,
    profilo: c.profilo,
    ente: testoONull(c.ente),
    oggetto: testoONull(c.oggetto),
    cup: testoONull(c.cup),
    cig: testoONull(c.cig),
    rup: testoONull(c.rup),
    tecnico: testoONull(c.tecnico),
  };
}

function campiIniziali(): Campi {
  const predef = nuovoProgetto.peek();
  return {
    name: '', client: '', location: '', ivaDefault: 22, status: 'bozza',
    docLang: predef.lingua ?? '', profilo: predef.profilo,
    ente: '', oggetto: '', cup: '', cig: '', rup: '', tecnico: '',
  };
}

export function ProjectForm({ onCrea, onClose }: Props) {
  const t = useLingua();
  const campi = useSignal<Campi>(campiIniziali());
  const extra = useSignal(false);
  const occupato = useSignal(false);
  const c = campi.value;
  const cambia = (parte: Partial<Campi>) => (campi.value = { ...campi.value, ...parte });
  const testo = (chiave: keyof Campi, etichetta: string, segnaposto?: string) => (
    <label class="campo">
      <span>{etichetta}</span>
      <input
        type="text"
        name={chiave}
        placeholder={segnaposto}
        value={c[chiave] as string}
        onInput={(e) => cambia({ [chiave]: e.currentTarget.value })}
        onKeyDown={
          chiave === 'name'
            ? (e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  void invia();
                }
              }
            : undefined
        }
      />
    </label>
  );

  async function invia() {
    if (occupato.value || campi.value.name.trim() === '') return;
    occupato.value = true;
    try {
      await onCrea(comeInput(campi.value));
    } finally {
      occupato.value = false;
    }
  }

  return (
    <Modal titolo={t('prog.form.tit.nuovo')} descrizione={t('prog.form.desc')} onClose={onClose} larghezza={560} class="prj-form">
      {testo('name', t('prog.form.nome'), t('prog.form.nome.ph'))}
      <div class="due-colonne">
        {testo('client', t('prog.form.cliente'))}
        {testo('location', t('prog.form.ubicazione'))}
      </div>
      <div class="due-colonne">
        <label class="campo">
          <span>{t('prog.form.iva')}</span>
          <NumberInput
            value={c.ivaDefault}
            onChange={(v) => cambia({ ivaDefault: Math.min(100, Math.max(0, v ?? 0)) })}
          />
        </label>
        <label class="campo">
          <span>{t('prog.form.stato')}</span>
          <select name="status" value={c.status} onChange={(e) => cambia({ status: e.currentTarget.value as StatoProgetto })}>
            {STATI.map((s) => (
              <option value={s}>{t(`stato.${s}`)}</option>
            ))}
          </select>
        </label>
      </div>
      <div class="due-colonne">
        <label class="campo">
          <span>{t('lingua.documenti')}</span>
          <LinguaDocumentiSelect value={c.docLang} onChange={(docLang) => cambia({ docLang })} />
        </label>
        <label class="campo">
          <span>{t('profilo.titolo')}</span>
          <ProfiloSelect value={c.profilo} onChange={(profilo) => cambia({ profilo })} />
        </label>
      </div>
      <button type="button" class="btn btn-ghost btn-sm prj-piu" name="altriDati" onClick={() => (extra.value = !extra.value)}>
        {t(extra.value ? 'prog.form.meno' : 'prog.form.piu')}
      </button>
      {extra.value && (
        <div class="prj-extra">
          {testo('ente', t('prog.form.ente'), t('prog.form.ente.ph'))}
          {testo('oggetto', t('prog.form.oggetto'), t('prog.form.oggetto.ph'))}
          {profiloMostraCampo(c.profilo, 'cup') && (
            <div class="due-colonne">
              {testo('cup', 'CUP')}
              {testo('cig', 'CIG / SMARTCIG')}
            </div>
          )}
          <div class="due-colonne">
            {testo('rup', 'RUP')}
            {testo('tecnico', t('prog.form.tecnico'))}
          </div>
        </div>
      )}
      <div class="modal-piede">
        <button type="button" class="btn" onClick={onClose}>
          {t('com.annulla')}
        </button>
        <button
          type="button"
          class="btn btn-primary"
          name="creaProgetto"
          disabled={c.name.trim() === '' || occupato.value}
          onClick={() => void invia()}
        >
          {t('prog.form.crea')}
        </button>
      </div>
    </Modal>
  );
}
