import { useCallback } from 'preact/hooks';
import { t } from '../lib/testi';
import { useToast } from './useToast';

/** Shows a failed command's message as the error toast "Errore: {0}". */
export function useErroreToast(): (messaggio: unknown) => void {
  const toast = useToast();
  return useCallback((messaggio: unknown) => toast(t('com.errore', String(messaggio)), 'error'), [toast]);
}
