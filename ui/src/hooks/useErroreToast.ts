import { useCallback } from 'preact/hooks';
import { testoErrore } from '../lib/errori';
import { useToast } from './useToast';

/**
 * Shows a failure as the error toast: a refusal the interface knows in its own language
 * ("Errore: {0}" around the dictionary's text), any other in the program's words alone.
 */
export function useErroreToast(): (messaggio: unknown) => void {
  const toast = useToast();
  return useCallback((messaggio: unknown) => toast(testoErrore(messaggio), 'error'), [toast]);
}
