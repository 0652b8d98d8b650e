// One configuration change as a whole process, with @decimalturn/toml-patch: read,
// parse, set the key, patch the text, write.   node edit_once.mjs <in> <out> <dotted.path> <value>
import { readFileSync, writeFileSync } from 'node:fs';
import { parse, patch } from '@decimalturn/toml-patch';

const [input, output, dotted, value] = process.argv.slice(2);
const text = readFileSync(input, 'utf8');
const obj = parse(text);
const keys = dotted.split('.');
let at = obj;
for (const k of keys.slice(0, -1)) at = at[k] ??= {};
at[keys[keys.length - 1]] = value;
writeFileSync(output, patch(text, obj));
