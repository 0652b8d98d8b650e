// jsonc-parser timed on the files bench_jsonc writes: for each one, parseTree, then
// modify at the same deep path, then applyEdits. Prints one JSON line per file.
//   node bench.mjs <folder written by bench_jsonc>
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { applyEdits, modify, parseTree } from 'jsonc-parser';

const dir = process.argv[2];
if (!dir) {
  console.error('usage: node bench.mjs <folder>');
  process.exit(2);
}
const cases = JSON.parse(readFileSync(join(dir, 'cases.json'), 'utf8'));
const options = { formattingOptions: { insertSpaces: true, tabSize: 2, eol: '\n' } };

function time(fn, minMs) {
  for (let i = 0; i < 2; i++) fn();
  const samples = [];
  const start = performance.now();
  while (samples.length < 5 || performance.now() - start < minMs) {
    const t0 = performance.now();
    fn();
    samples.push(performance.now() - t0);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)];
}

for (const c of cases) {
  const text = readFileSync(join(dir, c.file), 'utf8');
  let out = '';
  const full = () => {
    parseTree(text, [], { allowTrailingComma: true });
    out = applyEdits(text, modify(text, c.path, c.value, options));
  };
  const editOnly = () => {
    out = applyEdits(text, modify(text, c.path, c.value, options));
  };
  const fullMs = time(full, 1000);
  const editMs = time(editOnly, 1000);
  // The edit must have landed: the value reads back at the path.
  let node = parseTree(out, [], { allowTrailingComma: true });
  for (const seg of c.path) node = node && node.children.find((m) => m.children[0].value === seg)?.children[1];
  if (!node || node.value !== c.value) throw new Error(`edit did not land in ${c.file}`);
  console.log(JSON.stringify({ file: c.file, bytes: Buffer.byteLength(text), parse_modify_apply_ms: fullMs, modify_apply_ms: editMs }));
}
