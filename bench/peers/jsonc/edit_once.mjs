// One configuration change as a whole process, with jsonc-parser: read, modify at the
// path, applyEdits, write.   node edit_once.mjs <in> <out> <dotted.path> <value>
import { readFileSync, writeFileSync } from 'node:fs';
import { applyEdits, modify } from 'jsonc-parser';

const [input, output, dotted, value] = process.argv.slice(2);
const text = readFileSync(input, 'utf8');
const options = { formattingOptions: { insertSpaces: true, tabSize: 2, eol: '\n' } };
writeFileSync(output, applyEdits(text, modify(text, dotted.split('.'), value, options)));
