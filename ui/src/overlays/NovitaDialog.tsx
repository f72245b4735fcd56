import { Modal } from '../components/Modal';
import { useLingua } from '../hooks/useLingua';
import { linguaAttiva } from '../lib/testi';
import { NOVITA } from './novita';

interface Props {
  versione: string;
  onClose: () => void;
}

/** The release notes, newest first, each in the interface language when it has that entry. */
export function NovitaDialog({ versione, onClose }: Props) {
  const t = useLingua();
  const lingua = linguaAttiva.value;
  return (
    <Modal
      titolo={t('comp.novita.titolo')}
      descrizione={versione ? t('comp.novita.versione', versione) : undefined}
      onClose={onClose}
      larghezza={560}
    >
      <div class="novita-elenco">
        {NOVITA.map((rilascio) => {
          const voce = rilascio.tr[lingua] ?? rilascio.tr.it;
          return (
            <section class="novita-rilascio" key={rilascio.versione}>
              <h3>
                {voce.titolo} <small>v{rilascio.versione}</small>
              </h3>
              <ul>
                {voce.punti.map((p) => (
                  <li>{p}</li>
                ))}
              </ul>
            </section>
          );
        })}
      </div>
    </Modal>
  );
}
