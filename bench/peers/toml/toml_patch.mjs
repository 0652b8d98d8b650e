// Peer: @decimalturn/toml-patch under node. Parses a file, sets one deep key, patches
// the text. Prints the mean milliseconds of one round (after one warm-up round).
//   node toml_patch.mjs <file> <rounds> <dotted path> <new value>
import { readFileSync } from 'node:fs';
import { parse, patch } from '@decimalturn/toml-patch';

const [file, roundsText, path, value] = process.argv.slice(2);
const text = readFileSync(file, 'utf8');
const keys = path.split('.');
const rounds = Number(roundsText);

function once() {
  const obj = parse(text);
  let at = obj;
  for (const k of keys.slice(0, -1)) at = at[k];
  at[keys[keys.length - 1]] = value;
  return patch(text, obj);
}

const out = once();
if (!out.includes(value)) throw new Error('the patched text lacks the new value');
const start = process.hrtime.bigint();
for (let i = 0; i < rounds; i++) once();
const ms = Number(process.hrtime.bigint() - start) / 1e6 / rounds;
console.log(ms.toFixed(3));
