// Short messages at the bottom of the window. (1) Each toast goes away 3,200 ms after it was
// shown, whatever happens meanwhile. (2) Toasts are never merged, not even two alike at once.
import { createContext, type ComponentChildren } from 'preact';
import { useSignal } from '@preact/signals';
import { useCallback, useEffect, useRef } from 'preact/hooks';

export type TipoToast = 'default' | 'success' | 'error';
export type FunzioneToast = (message: string, kind?: TipoToast) => void;

interface Toast {
  id: number;
  message: string;
  kind: TipoToast;
}

export const DURATA_TOAST_MS = 3200;

export const ToastContext = createContext<FunzioneToast>(() => {});

export function ToastProvider({ children }: { children: ComponentChildren }) {
  const toasts = useSignal<Toast[]>([]);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => () => timers.current.forEach(clearTimeout), []);

  const toast = useCallback<FunzioneToast>((message, kind = 'default') => {
    const id = Date.now() + Math.random();
    toasts.value = [...toasts.value, { id, message, kind }];
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      toasts.value = toasts.value.filter((x) => x.id !== id);
    }, DURATA_TOAST_MS);
    timers.current.add(timer);
  }, []);

  return (
    <ToastContext.Provider value={toast}>
      {children}
      <div class="toasts" role="status" aria-live="polite">
        {toasts.value.map((x) => (
          <div key={x.id} class={`toast toast-${x.kind}`}>
            {x.message}
          </div>
        ))}
      </div>
    </ToastContext.Provider>
  );
}
