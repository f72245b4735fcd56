import { useContext } from 'preact/hooks';
import { ConfermaContext, type FunzioneConferma } from '../components/ConfermaProvider';

/** The page's `conferma` ({titolo, testo, etichettaOk}) → Promise<boolean>. */
export function useConferma(): FunzioneConferma {
  return useContext(ConfermaContext);
}
