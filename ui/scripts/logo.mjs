// Writes the logo, the program's mark at 1024 × 1024 (header and splash background).
// Usage: node scripts/logo.mjs OUT.png
import { writeFileSync } from 'node:fs';
import { markPng } from './disegno.mjs';

const out = process.argv[2];
if (!out) {
  console.error('usage: node scripts/logo.mjs OUT.png');
  process.exit(2);
}
writeFileSync(out, markPng(1024, 3));
