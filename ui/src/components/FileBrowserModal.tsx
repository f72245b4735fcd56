// The browser front's file chooser, drawn in the page over the program's folder listing. It
// answers absolute paths, as the native dialogs of the desktop window do.
import { useComputed, useSignal, useSignalEffect } from '@preact/signals';
import { useCartella, type VoceCartella } from '../hooks/useCartella';
import { useLingua } from '../hooks/useLingua';
import type { RichiestaFile } from '../lib/dialoghiFile';
import { testoRifiuto } from '../lib/errori';
import { unisciPercorso } from '../lib/nomiFile';
import { Rifiuto } from '../transport';
import { Modal } from './Modal';

function dividi(percorso: string): [string, string] {
  const i = percorso.lastIndexOf('/');
  if (i < 0) return ['', percorso];
  return [percorso.slice(0, i) || '/', percorso.slice(i + 1)];
}

function estensioneAmmessa(nome: string, estensioni: readonly string[] | undefined): boolean {
  if (!estensioni || estensioni.length === 0 || estensioni.includes('*')) return true;
  const basso = nome.toLowerCase();
  return estensioni.some((e) => basso.endsWith(`.${e.toLowerCase()}`));
}

export function FileBrowserModal({ richiesta }: { richiesta: RichiestaFile }) {
  const t = useLingua();
  const { opzioni, modo } = richiesta;
  const soloCartelle = modo === 'apri' && richiesta.opzioni.directory === true;
  const multipla = modo === 'apri' && richiesta.opzioni.multiple === true;
  const [cartellaPredef, nomePredef] =
    modo === 'salva' ? dividi(opzioni.defaultPath ?? '') : [opzioni.defaultPath ?? '', ''];

  const { cartella, errore, inCorso, vai } = useCartella(cartellaPredef);
  const filtro = useSignal(0);
  const scelti = useSignal<string[]>([]);
  const nome = useSignal(nomePredef);
  const indirizzo = useSignal<string | null>(null);
  // The name of an existing file the user chose to save over, asked about before it is replaced.
  const daSostituire = useSignal<string | null>(null);

  const voci = useComputed<VoceCartella[]>(() => {
    const elenco = cartella.value?.entries ?? [];
    const estensioni = opzioni.filters?.[filtro.value]?.extensions;
    return elenco
      .filter((v) => v.dir || (!soloCartelle && estensioneAmmessa(v.name, estensioni)))
      .sort((a, b) => Number(b.dir) - Number(a.dir) || a.name.localeCompare(b.name));
  });

  const qui = cartella.value?.path ?? '';
  // A save never lands in the program's own folders: the dialog does not start there, and says
  // why it saves nothing there.
  const protetta = modo === 'salva' ? (cartella.value?.protetta ?? null) : null;
  const partito = useSignal(false);
  useSignalEffect(() => {
    const prima = cartella.value;
    if (!prima || partito.peek()) return;
    partito.value = true;
    if (modo === 'salva' && prima.protetta) void vai('');
  });

  function entra(path: string) {
    scelti.value = [];
    daSostituire.value = null;
    indirizzo.value = null;
    void vai(path);
  }

  // Saving over a file listed here asks first; a name that is a folder is no file to write.
  function salvaIn(n: string) {
    if (protetta) return;
    const esistente = cartella.value?.entries.find((v) => v.name === n);
    if (esistente?.dir) return;
    if (esistente && daSostituire.value !== n) {
      daSostituire.value = n;
      return;
    }
    richiesta.rispondi([unisciPercorso(qui, n)]);
  }

  function clic(v: VoceCartella) {
    if (v.dir && !soloCartelle) return;
    if (modo === 'salva') {
      nome.value = v.name;
      daSostituire.value = null;
      return;
    }
    scelti.value = multipla
      ? scelti.value.includes(v.name)
        ? scelti.value.filter((n) => n !== v.name)
        : [...scelti.value, v.name]
      : [v.name];
  }

  function doppioClic(v: VoceCartella) {
    if (v.dir) entra(unisciPercorso(qui, v.name));
    else if (modo === 'apri') richiesta.rispondi([unisciPercorso(qui, v.name)]);
    else salvaIn(v.name);
  }

  function conferma() {
    if (!cartella.value) return;
    if (modo === 'salva') {
      const n = nome.value.trim();
      if (n && !n.includes('/')) salvaIn(n);
      return;
    }
    if (soloCartelle && scelti.value.length === 0) {
      richiesta.rispondi([qui]);
      return;
    }
    if (scelti.value.length > 0) richiesta.rispondi(scelti.value.map((n) => unisciPercorso(qui, n)));
  }

  const puoConfermare =
    cartella.value !== null &&
    (modo === 'salva'
      ? protetta === null && nome.value.trim() !== '' && !nome.value.includes('/')
      : soloCartelle || scelti.value.length > 0);

  return (
    <Modal
      titolo={opzioni.title ?? (modo === 'salva' ? t('com.salva') : t('comp.file.apri'))}
      onClose={() => richiesta.rispondi(null)}
      larghezza={640}
      class="file-browser"
    >
      <div class="fb-barra">
        <button
          type="button"
          class="btn btn-sm"
          title={t('comp.file.superiore')}
          disabled={!cartella.value?.parent}
          onClick={() => cartella.value?.parent && entra(cartella.value.parent)}
        >
          ↑
        </button>
        <input
          class="fb-percorso"
          aria-label={t('comp.file.cartella')}
          value={indirizzo.value ?? qui}
          onInput={(e) => (indirizzo.value = e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              entra(e.currentTarget.value.trim());
            }
          }}
          spellcheck={false}
        />
      </div>
      {errore.value && <p class="fb-errore">{t('com.errore', errore.value)}</p>}
      {protetta && (
        <p class="fb-errore fb-protetta" role="alert">
          {testoRifiuto(new Rifiuto(protetta.testo, protetta.chiave, protetta.argomenti))}
        </p>
      )}
      <ul class={`fb-elenco ${inCorso.value ? 'in-corso' : ''}`} role="listbox" aria-multiselectable={multipla}>
        {voci.value.map((v) => (
          <li key={v.name}>
            <button
              type="button"
              role="option"
              aria-selected={scelti.value.includes(v.name) || (modo === 'salva' && nome.value === v.name)}
              class={`fb-voce ${v.dir ? 'fb-dir' : 'fb-file'}`}
              onClick={() => clic(v)}
              onDblClick={() => doppioClic(v)}
            >
              <span class={`fb-icona ${v.dir ? 'fb-icona-dir' : 'fb-icona-file'}`} aria-hidden="true" />
              {v.name}
            </button>
          </li>
        ))}
      </ul>
      {modo === 'salva' && (
        <label class="campo">
          <span>{t('comp.file.nome')}</span>
          <input
            name="nomeFile"
            value={nome.value}
            onInput={(e) => {
              nome.value = e.currentTarget.value;
              daSostituire.value = null;
            }}
            onKeyDown={(e) => {
              if (e.key === 'Enter') conferma();
            }}
          />
        </label>
      )}
      {daSostituire.value !== null && (
        <div class="fb-sostituire" role="alert">
          <span>{t('comp.file.sostituire', daSostituire.value)}</span>
        </div>
      )}
      <div class="modal-piede">
        {(opzioni.filters?.length ?? 0) > 1 && (
          <select class="fb-filtro" value={String(filtro.value)} onChange={(e) => (filtro.value = Number(e.currentTarget.value))}>
            {opzioni.filters!.map((f, i) => (
              <option value={String(i)}>{f.name}</option>
            ))}
          </select>
        )}
        <span class="spazio" />
        <button type="button" class="btn" onClick={() => richiesta.rispondi(null)}>
          {t('com.annulla')}
        </button>
        <button type="button" class="btn btn-primary" disabled={!puoConfermare} onClick={conferma}>
          {daSostituire.value !== null
            ? t('comp.file.sostituisci')
            : modo === 'salva'
              ? t('com.salva')
              : soloCartelle
                ? t('comp.file.scegli')
                : t('comp.file.apri')}
        </button>
      </div>
    </Modal>
  );
}
