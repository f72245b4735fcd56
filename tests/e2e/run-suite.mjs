// Runs every browser and window walk of this folder, as many files at a time as asked, and
// writes the TAP stream to standard output and the readable summary to a report file.
// The files start longest first: node's own runner starts them in alphabetical order, and a
// long file that starts last keeps the whole machine waiting for it alone.
import { run } from 'node:test';
import { spec, tap } from 'node:test/reporters';
import fs from 'node:fs';
import { once } from 'node:events';
import { finished } from 'node:stream/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [report, asked] = process.argv.slice(2);
// As many files as the cores this run may use (a run held to some cores by taskset counts only
// those), and never fewer than eight: a walk spends much of its time waiting on the page, and
// eight files at once kept two cores busy. More files than cores made eight cores slower.
const concurrency = Number(asked) || Math.max(8, os.availableParallelism());
const dir = path.dirname(fileURLToPath(import.meta.url));
// Each file's seconds in an earlier full run on eight cores (durate.json): the files start
// longest first, so that the last to end are short ones and no lane idles while one long file
// runs alone. A file not listed counts as one of middling length.
const durate = JSON.parse(fs.readFileSync(path.join(dir, 'durate.json'), 'utf8'));
const durata = (f) => durate[f.slice(0, -'.test.mjs'.length)] ?? 30;
const files = fs.readdirSync(dir)
  .filter((f) => f.endsWith('.test.mjs'))
  .sort((a, b) => durata(b) - durata(a) || a.localeCompare(b))
  .map((f) => path.join(dir, f));

// This run's seconds per file go beside the report (e2e-durate.json), in the shape of
// durate.json, which they replace when the files' lengths have changed much.
const misurate = {};
const conta = ({ file, nesting, details }) => {
  if (nesting !== 0 || !file) return;
  const nome = path.basename(file).slice(0, -'.test.mjs'.length);
  misurate[nome] = (misurate[nome] ?? 0) + (details?.duration_ms ?? 0) / 1000;
};
// One run of `files`: TAP to standard output, the readable summary to the report (written anew, or
// added to), the seconds of each file counted when `misura`. Resolves with the files that failed.
async function giro(files, parallele, aggiungi, misura) {
  const falliti = new Set();
  const stream = run({ files, concurrency: parallele });
  stream.on('test:pass', (data) => misura && conta(data));
  stream.on('test:fail', (data) => {
    if (data.file) falliti.add(data.file);
    if (misura) conta(data);
  });
  const uscita = stream.compose(tap);
  uscita.pipe(process.stdout, { end: false });
  const scritto = fs.createWriteStream(report, { flags: aggiungi ? 'a' : 'w' });
  stream.compose(new spec()).pipe(scritto);
  await Promise.all([once(uscita, 'end'), finished(scritto)]);
  return falliti;
}

const falliti = await giro(files, concurrency, false, true);
const righe = Object.entries(misurate)
  .map(([nome, s]) => [nome, Math.round(s)])
  .sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0]));
fs.writeFileSync(path.join(path.dirname(report), 'e2e-durate.json'),
  `{\n${righe.map(([nome, s]) => `${JSON.stringify(nome)}: ${s}`).join(',\n')}\n}\n`);

// A walk that fails among all the others at once is run again, its file alone with the other
// failed ones: a page kept waiting past its limit by a machine busy with thirty programs is told
// apart from a fault, which fails again. Both runs stay in the report, and the line below names
// the files, so that a walk that passes only when run again is seen and looked into.
if (falliti.size > 0) {
  const nomi = [...falliti].map((f) => path.basename(f)).sort().join(', ');
  const riga = `== walks that failed among all the others, run again: ${nomi}\n`;
  fs.appendFileSync(report, `\n${riga}`);
  process.stdout.write(`# ${riga}`);
  const ancora = await giro([...falliti], Math.min(concurrency, falliti.size), true, false);
  process.exitCode = ancora.size > 0 ? 1 : 0;
}
