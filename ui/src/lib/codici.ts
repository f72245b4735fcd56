// The order of price codes, as the program orders every list by code: piece by piece, a run of
// digits against a run of digits as the number it writes ("3.01.2" before "3.01.10"), any other
// piece by its UTF-8 bytes, a code that is the start of another first; codes equal so far
// ("3.1" and "3.01") by their bytes, so that only identical texts are equal.

const utf8 = new TextEncoder();

function cifra(b: number): boolean {
  return b >= 0x30 && b <= 0x39;
}

function confrontaByte(a: Uint8Array, b: Uint8Array): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return a[i]! < b[i]! ? -1 : 1;
  return a.length === b.length ? 0 : a.length < b.length ? -1 : 1;
}

function fineCorsa(t: Uint8Array, i: number): number {
  const numeri = cifra(t[i]!);
  while (i < t.length && cifra(t[i]!) === numeri) i++;
  return i;
}

function confrontaNumeri(a: Uint8Array, b: Uint8Array): number {
  let i = 0;
  let j = 0;
  while (i < a.length - 1 && a[i] === 0x30) i++;
  while (j < b.length - 1 && b[j] === 0x30) j++;
  const [la, lb] = [a.length - i, b.length - j];
  if (la !== lb) return la < lb ? -1 : 1;
  return confrontaByte(a.subarray(i), b.subarray(j));
}

/** Negative, zero or positive as `a` comes before, with or after `b` in the order of codes. */
export function confrontaCodici(a: string, b: string): number {
  const x = utf8.encode(a);
  const y = utf8.encode(b);
  let i = 0;
  let j = 0;
  while (i < x.length && j < y.length) {
    const fi = fineCorsa(x, i);
    const fj = fineCorsa(y, j);
    const px = x.subarray(i, fi);
    const py = y.subarray(j, fj);
    const c = cifra(px[0]!) && cifra(py[0]!) ? confrontaNumeri(px, py) : confrontaByte(px, py);
    if (c !== 0) return c;
    i = fi;
    j = fj;
  }
  if (i < x.length || j < y.length) return i < x.length ? 1 : -1;
  return confrontaByte(x, y);
}
