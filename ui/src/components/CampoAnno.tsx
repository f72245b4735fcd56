// A year: a number field of whole years from 1900 to 2100, or empty. Anything else is refused by
// the field with its message and the year held stays.
import type { ComponentProps } from 'preact';
import { NumberInput } from './NumberInput';

export const ANNO_MINIMO = 1900;
export const ANNO_MASSIMO = 2100;

type Props = Omit<
  ComponentProps<typeof NumberInput>,
  'decimali' | 'consentiVuoto' | 'raggruppa' | 'minimo' | 'massimo' | 'minimoEscluso' | 'centesimi'
>;

export function CampoAnno({ placeholder = '2026', ...altri }: Props) {
  return (
    <NumberInput
      {...altri}
      placeholder={placeholder}
      inputMode="numeric"
      decimali={0}
      consentiVuoto
      raggruppa={false}
      minimo={ANNO_MINIMO}
      massimo={ANNO_MASSIMO}
    />
  );
}
