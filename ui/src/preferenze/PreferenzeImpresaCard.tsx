// The contractor's letterhead printed atop every quote: eight texts and a logo. Loaded when the
// preferences open (the empty profile, without a message, when that fails). A chosen logo goes to
// the image store at once; the profile, with the logo's name, only on "Salva carta intestata".
// The fields and the save wait for the profile: read after them, it would put back what was
// stored over what was typed, and a save before it would store an empty letterhead.
import { useSignal } from '@preact/signals';
import { useEffect } from 'preact/hooks';
import { useLingua } from '../hooks/useLingua';
import { useToast } from '../hooks/useToast';
import { UiApi } from '../lib/api';
import type { ImpresaProfilo } from '../lib/tipi';
import { Card } from './Card';

const PROFILO_VUOTO: ImpresaProfilo = {
  ragioneSociale: '',
  indirizzo: '',
  piva: '',
  cf: '',
  telefono: '',
  email: '',
  pec: '',
  logo: '',
};

type CampoTesto = Exclude<keyof ImpresaProfilo, 'logo'>;

// Each text field with its label key, in the card's order; the first two span both columns.
const CAMPI: [CampoTesto, string][] = [
  ['ragioneSociale', 'pref.impresa.ragione'],
  ['indirizzo', 'pref.impresa.indirizzo'],
  ['piva', 'pref.impresa.piva'],
  ['cf', 'pref.impresa.cf'],
  ['telefono', 'pref.impresa.telefono'],
  ['email', 'pref.impresa.email'],
  ['pec', 'pref.impresa.pec'],
];

function leggiComeDataUrl(file: File): Promise<string> {
  return new Promise((risolvi, rifiuta) => {
    const lettore = new FileReader();
    lettore.onload = () => risolvi(String(lettore.result));
    lettore.onerror = () => rifiuta(lettore.error?.message ?? 'lettura non riuscita');
    lettore.readAsDataURL(file);
  });
}

export function PreferenzeImpresaCard() {
  const t = useLingua();
  const toast = useToast();
  const profilo = useSignal<ImpresaProfilo>(PROFILO_VUOTO);
  const anteprima = useSignal('');
  const inCorso = useSignal(false);
  const letto = useSignal(false);

  useEffect(() => {
    let vivo = true;
    UiApi.getImpresa().then(
      (p) => {
        if (!vivo) return;
        profilo.value = { ...PROFILO_VUOTO, ...p };
        letto.value = true;
        if (!p.logo) return;
        UiApi.readImage(p.logo).then(
          (url) => {
            if (vivo) anteprima.value = url;
          },
          () => {},
        );
      },
      () => {
        if (vivo) letto.value = true;
      },
    );
    return () => {
      vivo = false;
    };
  }, []);

  async function sceltoLogo(file: File | undefined) {
    if (!file) return;
    try {
      const dataUrl = await leggiComeDataUrl(file);
      const nome = await UiApi.saveImage(dataUrl);
      profilo.value = { ...profilo.value, logo: nome };
      anteprima.value = dataUrl;
    } catch (messaggio) {
      toast(t('pref.impresa.errLogo', String(messaggio)), 'error');
    }
  }

  async function salva() {
    inCorso.value = true;
    try {
      await UiApi.setImpresa(profilo.value);
      toast(t('pref.impresa.salvata'), 'success');
    } catch (messaggio) {
      toast(String(messaggio), 'error');
    } finally {
      inCorso.value = false;
    }
  }

  return (
    <Card titolo={t('pref.impresa.titolo')} id="impresa">
      <p class="nota">{t('pref.impresa.desc')}</p>
      <div class="pref-impresa-griglia">
        {CAMPI.map(([campo, etichetta], i) => (
          <label key={campo} class={`campo ${i < 2 ? 'pref-impresa-largo' : ''}`}>
            <span>{t(etichetta)}</span>
            <input
              type="text"
              name={campo}
              value={profilo.value[campo]}
              disabled={!letto.value}
              onInput={(e) => (profilo.value = { ...profilo.value, [campo]: e.currentTarget.value })}
            />
          </label>
        ))}
        <label class="campo">
          <span>{t('pref.impresa.logo')}</span>
          <input
            type="file"
            name="logo"
            accept="image/*"
            disabled={!letto.value}
            onChange={(e) => void sceltoLogo(e.currentTarget.files?.[0])}
          />
        </label>
      </div>
      {anteprima.value && <img class="pref-impresa-logo" src={anteprima.value} alt={t('pref.impresa.logo')} />}
      <div class="riga-bottoni">
        <button
          type="button"
          class="btn btn-primary"
          name="salvaImpresa"
          disabled={inCorso.value || !letto.value}
          onClick={salva}
        >
          {t('pref.impresa.salva')}
        </button>
      </div>
    </Card>
  );
}
