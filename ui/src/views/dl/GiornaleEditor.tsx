// The editor of one day of the works diary: the date, the count of the matters noted, the
// workers with their total, and the eleven matters the diary records. Every change is merged
// into the copy on screen and the whole day is saved: the date at each change, texts when their
// field is left, the total when committed. A failed save keeps the edit on screen.
import { useSignal } from '@preact/signals';
import { AutoTextarea } from '../../components/AutoTextarea';
import { NumberInput } from '../../components/NumberInput';
import { useErroreToast } from '../../hooks/useErroreToast';
import { useInSequenza } from '../../hooks/useInSequenza';
import { useLingua } from '../../hooks/useLingua';
import { tPlurale } from '../../lib/testi';
import { UiApi } from '../../lib/api';
import type { GiornaleGiorno, GiornaleGiornoInput } from '../../lib/tipi';
import { Aiuto, CampoData } from './campi';

/** The eleven matters of a day in the order the editor and the printed diary show them. */
export const VOCI_GIORNATA = [
  'lavorazioni',
  'attrezzatura',
  'provviste',
  'meteo',
  'idrometriche',
  'ordini',
  'relazioni',
  'verbali',
  'contestazioni',
  'varianti',
  'note',
] as const;

type Voce = (typeof VOCI_GIORNATA)[number];

function inputDi({ id: _id, projectId: _projectId, ...input }: GiornaleGiorno): GiornaleGiornoInput {
  return input;
}

interface Props {
  giorno: GiornaleGiorno;
  /** Receives the copy on screen after each change. */
  onCambiato: (g: GiornaleGiorno) => void;
}

export function GiornaleEditor({ giorno, onCambiato }: Props) {
  const t = useLingua();
  const erroreToast = useErroreToast();
  const copia = useSignal(giorno);
  // Whole-record saves go out in order: an older copy must never land after a newer one.
  const inSequenza = useInSequenza();
  const g = copia.value;

  const cambia = (parte: Partial<GiornaleGiorno>) => {
    copia.value = { ...copia.value, ...parte };
    onCambiato(copia.value);
  };

  const salva = async (parte: Partial<GiornaleGiorno> = {}) => {
    cambia(parte);
    try {
      const input = inputDi(copia.value);
      await inSequenza(() => UiApi.updateGiornaleGiorno(giorno.id, input));
    } catch (e) {
      erroreToast(e);
    }
  };

  const compilate = VOCI_GIORNATA.filter((v) => g[v].trim() !== '').length;

  const campo = (voce: Voce) => (
    <div key={voce}>
      <label class="campo">
        <span>{t(`gio.campo.${voce}`)}</span>
        <AutoTextarea
          name={voce}
          value={g[voce]}
          onInput={(e) => cambia({ [voce]: e.currentTarget.value })}
          onBlur={() => void salva()}
        />
      </label>
      <Aiuto chiave={`gio.campo.${voce}.aiuto`} />
    </div>
  );

  return (
    <section class="card dl-cert-editor" data-giorno={g.id}>
      <div class="dl-gio-testa">
        <div class="dl-gio-data">
          <CampoData name="data" etichetta="gio.data" value={g.data} onSalva={(v) => void salva({ data: v ?? '' })} />
        </div>
        <span class="pill dl-gio-compilate">{tPlurale('gio.compilate', compilate, VOCI_GIORNATA.length)}</span>
      </div>
      <p class="nota">
        {t('gio.nota.1')}
        <strong>{t('gio.nota.strong')}</strong>
        {t('gio.nota.2')}
      </p>
      <div class="campo">
        <span>{t('gio.operai')}</span>
        <div class="dl-gio-operai">
          <input
            type="text"
            name="operai"
            aria-label={t('gio.operai')}
            placeholder={t('gio.operai.ph')}
            value={g.operai}
            onInput={(e) => cambia({ operai: e.currentTarget.value })}
            onBlur={() => void salva()}
          />
          <NumberInput
            name="operaiN"
            title={t('gio.operaiN.tit')}
            aria-label={t('gio.operaiN.tit')}
            value={g.operaiN}
            decimali={0}
            onCommit={(v) => void salva({ operaiN: Math.max(0, Math.round(v ?? 0)) })}
          />
        </div>
      </div>
      <Aiuto chiave="gio.operai.aiuto" />
      {VOCI_GIORNATA.map(campo)}
    </section>
  );
}
