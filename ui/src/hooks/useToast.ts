import { useContext } from 'preact/hooks';
import { ToastContext, type FunzioneToast } from '../components/ToastProvider';

/** The page's `toast` (message, kind). */
export function useToast(): FunzioneToast {
  return useContext(ToastContext);
}
