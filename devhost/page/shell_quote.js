// Command lines for three shells: each word quoted so that the shell hands
// the program exactly that word. Loaded by the page, and by node for its
// tests (module.exports).
'use strict';

const shellQuote = (() => {
  // Words passed on as they are (PowerShell makes a list at a comma).
  const plain = /^[A-Za-z0-9_./:=+,@-]+$/;
  const plainForPowershell = /^[A-Za-z0-9_./:=+-]+$/;
  const plainForCmd = /^[A-Za-z0-9_./:=+,@#\\-]+$/;

  // POSIX sh, bash, zsh: single quotes keep every character but the single
  // quote itself, which is closed, escaped and opened again. A word that
  // starts with # or ~ or holds any other character is quoted.
  function posix(word) {
    if (word !== '' && plain.test(word) && !/^[~@]/.test(word)) {
      return word;
    }
    return "'" + word.replace(/'/g, "'\\''") + "'";
  }

  // cmd.exe, typed at its prompt, starting a program that splits its command
  // line as the C runtime does. First the word as the runtime reads it
  // back: in double quotes, a run of backslashes doubled before a quote and
  // at the end, and each quote escaped. Then every character cmd.exe acts on
  // gets its escape ^, so that cmd never enters a quoted stretch, expands no
  // %NAME% (at the prompt an unknown name stays as it is, and ^ keeps the
  // name unknown) and takes no & | < > as its own. A word cmd.exe cannot
  // pass on (a line break or NUL) gives null.
  function cmd(word) {
    if (/[\r\n\0]/.test(word)) {
      return null;
    }
    let runtime = word;
    if (word === '' || !plainForCmd.test(word)) {
      runtime = '"' +
                word.replace(/(\\*)"/g, '$1$1\\"').replace(/(\\+)$/, '$1$1') +
                '"';
    }
    return runtime.replace(/[()%!^"<>&|]/g, '^$&');
  }

  // PowerShell: single quotes keep every character but a single quote,
  // which is doubled; PowerShell also takes the typographic single quotes
  // for quotes, so they are doubled too. A word holding a double quote is
  // refused (null): PowerShell before 7.3 hands it to a program unescaped.
  function powershell(word) {
    if (/["\u201c\u201d\u201e\0]/.test(word)) {
      return null;
    }
    if (word !== '' && plainForPowershell.test(word) && !/^-/.test(word)) {
      return word;
    }
    if (/^--?[A-Za-z][A-Za-z0-9-]*$/.test(word)) {
      return word;  // an option's name
    }
    return "'" + word.replace(/['\u2018\u2019\u201a\u201b]/g, '$&$&') + "'";
  }

  const shells = {
    posix: {quote: posix, name: 'POSIX shell (bash, zsh)'},
    cmd: {quote: cmd, name: 'cmd.exe'},
    powershell: {quote: powershell, name: 'PowerShell'},
  };

  // The words as one line for `shell`; null when a word cannot be written
  // for it.
  function line(words, shell) {
    const quoted = words.map(shells[shell].quote);
    return quoted.includes(null) ? null : quoted.join(' ');
  }

  return {posix, cmd, powershell, line, shells};
})();

if (typeof module !== 'undefined') {
  module.exports = shellQuote;
}
