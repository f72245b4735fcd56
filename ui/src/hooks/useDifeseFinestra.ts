import { useEffect } from 'preact/hooks';

function modificabile(bersaglio: EventTarget | null): boolean {
  if (!(bersaglio instanceof Element)) return false;
  const campo = bersaglio.closest('input, textarea, [contenteditable]');
  return campo instanceof HTMLInputElement || campo instanceof HTMLTextAreaElement || (campo instanceof HTMLElement && campo.isContentEditable);
}

/**
 * A file dropped outside a drop zone must not replace the page, and the web view's own context
 * menu (reload, inspect) belongs only in text fields, where it offers copy and paste.
 */
export function useDifeseFinestra(): void {
  useEffect(() => {
    const annulla = (e: Event) => e.preventDefault();
    const menu = (e: MouseEvent) => {
      if (!modificabile(e.target)) e.preventDefault();
    };
    window.addEventListener('dragover', annulla);
    window.addEventListener('drop', annulla);
    window.addEventListener('contextmenu', menu);
    return () => {
      window.removeEventListener('dragover', annulla);
      window.removeEventListener('drop', annulla);
      window.removeEventListener('contextmenu', menu);
    };
  }, []);
}
