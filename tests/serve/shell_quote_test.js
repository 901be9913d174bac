// The page's quoting for three shells, under node, with words a user's
// files and settings can hold. The POSIX lines are run through bash; the
// cmd.exe and PowerShell lines are read back by the rules those shells
// read a line by, and their exact forms are pinned for a few words.
//   node shell_quote_test.js PATH/TO/shell_quote.js
'use strict';

const assert = require('assert');
const {execFileSync} = require('child_process');
const quote = require(process.argv[2]);

const hostile = [
  'plain', 'bevel.png', '#ff0000', '#FFE0A0', 'with space.png', '  lead',
  "it's.png", 'say "hi".png', '100%.png', '%PATH%', '%04d', '%%', 'a^b',
  'a&b', 'a|b', '<in>', 'a>b.png', '$HOME', '${x}', '$(id)', '`id`',
  'back\\slash', 'trail\\', 'trail\\\\', '\\"', 'semi;colon', '(paren)',
  '!bang!', '~home', '*.png', '?.png', '[ab].png', 'a,b', '@list',
  'tab\there', 'ünïcødé.png', '日本語.png', 'emoji 🎨.png', '-180',
  '--depth', '', "‘curly’", 'x=y', 'a{b}c', 'end\\ ',
];

// POSIX: bash reads the line back into the very words.
function checkPosix() {
  const words = ['printf', '%s\\0', ...hostile];
  const line = quote.line(words, 'posix');
  const out = execFileSync('bash', ['-c', line], {encoding: 'utf8'});
  assert.deepStrictEqual(out.split('\0').slice(0, -1), hostile,
                         'bash read back: ' + line);
  assert.strictEqual(quote.posix('#ff0000'), "'#ff0000'",
                     'a colour is quoted, or # starts a comment');
  assert.strictEqual(quote.posix('bevel.png'), 'bevel.png');
}

// How a program built with the C runtime splits its command line.
function runtimeWords(line) {
  const words = [];
  let i = 0;
  while (i < line.length) {
    while (line[i] === ' ' || line[i] === '\t') {
      i += 1;
    }
    if (i >= line.length) {
      break;
    }
    let word = '';
    let quoted = false;
    while (i < line.length && (quoted || (line[i] !== ' ' && line[i] !== '\t'))) {
      if (line[i] === '\\') {
        let run = 0;
        while (line[i] === '\\') {
          run += 1;
          i += 1;
        }
        if (line[i] === '"') {
          word += '\\'.repeat(Math.floor(run / 2));
          if (run % 2 === 1) {
            word += '"';
            i += 1;
          }
        } else {
          word += '\\'.repeat(run);
        }
      } else if (line[i] === '"') {
        quoted = !quoted;
        i += 1;
      } else {
        word += line[i];
        i += 1;
      }
    }
    words.push(word);
  }
  return words;
}

// What cmd.exe does to a line at its prompt before starting the program,
// for a line with no unescaped quote: each ^ takes the next character as
// it is, and a special character left bare is cmd's own (an error here).
function cmdReads(line) {
  let out = '';
  for (let i = 0; i < line.length; i += 1) {
    if (line[i] === '^') {
      i += 1;
      out += line[i];
    } else if ('&|<>()"%!'.includes(line[i])) {
      throw new Error('cmd.exe acts on ' + line[i] + ' in ' + line);
    } else {
      out += line[i];
    }
  }
  return out;
}

function checkCmd() {
  const words = hostile.filter((w) => !/[\r\n]/.test(w));
  const line = quote.line(['devhost', ...words], 'cmd');
  assert.deepStrictEqual(runtimeWords(cmdReads(line)).slice(1), words,
                         'cmd.exe read back: ' + line);
  const pinned = [
    ['#ff0000', '#ff0000'],
    ['with space.png', '^"with space.png^"'],
    ['100%.png', '^"100^%.png^"'],
    ['say "hi"', '^"say \\^"hi\\^"^"'],
    ['a b\\', '^"a b\\\\^"'],
    ['trail\\', 'trail\\'],
    ['a&b', '^"a^&b^"'],
    ['', '^"^"'],
  ];
  for (const [word, expected] of pinned) {
    assert.strictEqual(quote.cmd(word), expected, 'cmd.exe: ' + word);
  }
  assert.strictEqual(quote.cmd('two\nlines'), null);
  assert.strictEqual(quote.line(['devhost', 'a\nb'], 'cmd'), null);
}

// PowerShell: a word is bare (no character PowerShell acts on) or single
// quoted with each single quote, plain or typographic, doubled.
function powershellReads(text) {
  if (!text.startsWith("'")) {
    assert.match(text, /^[A-Za-z0-9_./:=+-]+$/, 'bare PowerShell word ' + text);
    assert.ok(!text.startsWith('-') || /^--?[A-Za-z]/.test(text));
    return text;
  }
  const quotes = "'\u2018\u2019\u201a\u201b";
  let out = '';
  let i = 1;
  for (;;) {
    assert.ok(i < text.length, 'an unclosed quote in ' + text);
    if (quotes.includes(text[i])) {
      if (i + 1 < text.length && quotes.includes(text[i + 1])) {
        out += text[i];
        i += 2;
        continue;
      }
      assert.strictEqual(i, text.length - 1, 'one word: ' + text);
      return out;
    }
    out += text[i];
    i += 1;
  }
}

function checkPowershell() {
  for (const word of hostile) {
    const quoted = quote.powershell(word);
    if (word.includes('"')) {
      assert.strictEqual(quoted, null, 'refused: ' + word);
      continue;
    }
    assert.strictEqual(powershellReads(quoted), word, 'PowerShell: ' + word);
  }
  assert.strictEqual(quote.powershell('#ff0000'), "'#ff0000'");
  assert.strictEqual(quote.powershell('$HOME'), "'$HOME'");
  assert.strictEqual(quote.powershell('a,b'), "'a,b'");
  assert.strictEqual(quote.powershell("it's"), "'it''s'");
  assert.strictEqual(quote.powershell('--depth'), '--depth');
}

checkPosix();
checkCmd();
checkPowershell();
console.log('shell quoting passed');
