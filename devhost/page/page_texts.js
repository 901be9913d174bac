// The page's words and files: its messages, the command and the recipe,
// the layer (uploaded or offered by devhost serve), and the downloads.
'use strict';

function showMessage(line) {
  const box = $('message');
  box.textContent = line;
  box.hidden = false;
}

function hideMessage() {
  $('message').hidden = true;
}

// The command's words, unquoted.
function commandWords() {
  const words = ['devhost', 'composite', page.layer ? page.layer.name : 'IN.png',
                 'bevel.png'];
  if (page.view === 'side-by-side') {
    words.push('--side-by-side');
  }
  for (const [option, value] of Object.entries(settings())) {
    words.push('--' + option, value);
  }
  return words;
}

// The command as the chosen shell reads it; null when a word (a layer's
// name with a line break in it) cannot be written for that shell.
function commandLine() {
  return shellQuote.line(commandWords(), page.shell);
}

function choiceName(option, word) {
  const entry = page.info.parameters.find((p) => p.option === option);
  const i = entry.choices.indexOf(word);
  return i >= 0 ? entry['choice-names'][i] : word;
}

function recipe() {
  const p = (option) => page.info.parameters.find((e) => e.option === option);
  const value = (option) => valueOf(controlsOf().find((e) => e.option === option));
  const showName = p('show').name;
  const side = (which) => {
    const mode = value(which + '-mode');
    const modeName = mode.charAt(0).toUpperCase() + mode.slice(1);
    return [
      `${p('color').name} ${value(which + '-color')}`,
      `${p('angle').name} ${value('angle')}`,
      `${p('depth').name} ${value('depth')}`,
      `${p('blur').name} ${value('blur')}`,
      `${p('direction').name} ${choiceName('direction', value('direction'))}`,
      `${p('style').name} ${choiceName('style', value('style'))}`,
      `${showName.replace(/:$/, '')} ${choiceName('show', which)}`,
    ].join(', ') + `; blend mode ${modeName}, opacity ${value(which + '-opacity')} %`;
  };
  const line = commandLine();
  return 'In the host, put two instances of the effect on the layer:\n' +
         '1. ' + side('highlight') + '\n' +
         '2. ' + side('shadow') + '\n' +
         'Each instance writes its side as a layer of its own: stack the ' +
         'highlight above the shadow, both above the layer.\n' +
         'The same look from the command line (' +
         shellQuote.shells[page.shell].name + '):\n' +
         (line === null ? unwritable() : line);
}

function unwritable() {
  return 'The layer\'s name cannot be written for ' +
         shellQuote.shells[page.shell].name + ' (it holds a line break or a ' +
         'double quote): rename the file, or choose another shell.';
}

// The command, one element per word so that it wraps between words.
function showCommand(box, words, shell) {
  const line = shellQuote.line(words, shell);
  box.replaceChildren();
  if (line === null) {
    box.textContent = unwritable();
    return;
  }
  words.forEach((word, i) => {
    const span = document.createElement('span');
    span.className = 'word';
    span.textContent = shellQuote.shells[shell].quote(word);
    box.append(...(i === 0 ? [] : [' ']), span);
  });
}

function updateTexts() {
  showCommand($('command'), commandWords(), page.shell);
  $('recipe').textContent = recipe();
  const notes = {
    posix: 'For bash, zsh and other POSIX shells.',
    cmd: 'At the cmd.exe prompt; in a .bat file, write each % as %%.',
    powershell: 'For PowerShell; each word in single quotes as it needs.',
  };
  $('shell-note').textContent = notes[page.shell];
  bevelNotes.update(settingOf);
}

// --- The layer -------------------------------------------------------------

function showLayer(layer) {
  bevelCompare.layerChanged(page, layer);
  page.layer = layer;
  $('layer-name').textContent = layer.name + ' (' + layer.width + ' x ' +
                                layer.height + ')';
  bevelNotes.showLayer(layer, settingOf);
  updateTexts();
}

// A PNG file's layer, read by libspng in the module (never by the
// browser's image decoder, which would change the colour of partly
// transparent pixels).
async function upload(file) {
  const most = page.info['upload-limit'];
  if (file.size > most) {
    const megabytes = Math.floor(most / (1024 * 1024));
    showMessage('devhost: ' + file.name + ': larger than ' + megabytes +
                ' MB; the page takes layers up to that size');
    return;
  }
  $('status').textContent = 'reading ' + file.name + '...';
  let layer;
  try {
    layer = page.engine.loadLayer(new Uint8Array(await file.arrayBuffer()), file.name);
  } catch (error) {
    layer = {error: 'devhost: ' + file.name + ': the file could not be read (' +
                    error.message + ')'};
  }
  if (layer.error !== undefined) {
    $('status').textContent = '';
    showMessage(layer.error);
    return;
  }
  showLayer(layer);
  hideMessage();
  ask(false);
}

// The layer devhost serve offers (the one named on its command line), when
// the page comes from it; null when there is none or it cannot be read.
async function offeredLayer() {
  if (location.protocol !== 'http:' && location.protocol !== 'https:') {
    return null;
  }
  let answer;
  try {
    answer = await fetch('api/layer.png', {cache: 'no-store'});
  } catch (error) {
    return null;  // a page saved from the server and opened elsewhere
  }
  if (!answer.ok) {
    return null;
  }
  const name = decodeURIComponent(answer.headers.get('X-Layer-Name') || 'layer.png');
  const layer = page.engine.loadLayer(new Uint8Array(await answer.arrayBuffer()), name);
  if (layer.error !== undefined) {
    showMessage(layer.error);
    return null;
  }
  return layer;
}

// --- Downloads ---------------------------------------------------------------

function save(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The bytes devhost composite writes for these settings, made in the page.
function downloadPng() {
  const file = page.engine.downloadPng(settings(), page.view);
  if (file.error !== undefined) {
    showMessage(file.error);
    return;
  }
  save(new Blob([file], {type: 'image/png'}), 'bevel.png');
}

function downloadSettings() {
  const text = JSON.stringify(allSettings(), null, 2) + '\n';
  save(new Blob([text], {type: 'application/json'}), 'bevel-settings.json');
}
