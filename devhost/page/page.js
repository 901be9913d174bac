// The page: the controls are the command line's options (each control's
// name is the option's), and every picture is drawn in the page by the
// plug-in compiled to WebAssembly (bevel_module.js: window.BevelEngine),
// with no server; each tab has its own module, and so its own layer. A
// picture is drawn in the event that asks for it, but a draft asked for in
// a frame that already drew one waits for the events already waiting, so
// that while a slider is dragged the newest settings replace those not yet
// drawn and the picture keeps up with the hand. The artist's controls live
// beside it: the Angle's dial (dial.js), the notes beside the controls
// (notes.js), looks as history (history.js), hold and compare (compare.js)
// and the command line for three shells (shell_quote.js), side by side in
// two rows in a narrow window (rows.js).
'use strict';

const page = {
  engine: null,      // window.BevelEngine, once its module runs
  info: null,        // the declarations, as devhost info --json gives them
  simd: false,       // the module uses WebAssembly SIMD
  layer: null,       // {name, width, height, opaque, warning}
  view: 'composite',
  zoom: 'fit',       // 'fit' (never past 100 %), 'fill' (fit, enlarging) or a scale
  shell: 'posix',    // the shell the Command is written for
  wanted: null,      // the next picture to draw
  scheduled: false,  // a turn to draw it is coming
  drewThisFrame: false,  // a picture was drawn since the last frame began
  sent: 0,           // pictures asked for
  drawn: 0,          // the newest picture asked for that is shown
  margin: 0,         // the most the layer lies in from the output's corner
  picture: null,     // what is shown: {width, height, layerX, layerY, scale}
  fitKey: '',        // what the fitted zoom was worked out for
  fitZoom: 1,
  redraws: [],       // measured redraws, for the benchmark
};
window.devhostPage = page;

const $ = (id) => document.getElementById(id);
const form = () => $('settings');

function controlsOf() {
  return [...page.info.parameters.filter((p) => p.option !== 'color' &&
                                                p.option !== 'show'),
          ...page.info.composite, ...(page.info.layer || [])];
}

// --- Building the controls ---------------------------------------------

function digitsOf(entry) {
  return entry.kind === 'slider' ? entry.precision : 0;
}

function numberText(value, digits) {
  return Number(value).toFixed(digits);
}

function makeControl(entry, label) {
  const box = document.createElement('div');
  box.className = 'control';
  const id = 'control-' + entry.option;
  const caption = document.createElement('label');
  caption.htmlFor = id;
  caption.textContent = label;
  box.append(caption);
  const row = document.createElement('div');
  row.className = 'row';
  box.append(row);
  let input;
  if (entry.kind === 'angle') {
    // The value box holds the setting; the dial draws it and moves it.
    input = document.createElement('input');
    input.type = 'number';
    input.step = '1';
    const {min, max} = bevelNotes.range(entry);
    input.min = String(min);
    input.max = String(max);
    const dial = bevelDial.make(entry, input, label, (draft, source) => {
      bevelNotes.say(entry.option, '');
      settingsChanged(draft, source);
    });
    input.dial = dial;
    let kept = input.value;
    input.addEventListener('focus', () => {
      kept = input.value;
    });
    input.addEventListener('change', () => {
      input.value = bevelNotes.clamp(entry, label, input.value,
                                     kept || entry.default);
      kept = input.value;
      dial.draw();
    });
    bevelLooks.watchTyping(input);
    const words = document.createElement('div');
    words.className = 'dial-side';
    words.append(input, dial.words);
    row.classList.add('dial-row');
    row.append(dial.dial, words);
  } else if (entry.kind === 'slider' || entry.kind === 'percent') {
    input = document.createElement('input');
    input.type = 'range';
    input.min = String(entry.kind === 'slider' ? entry['slider-min'] : entry.min);
    input.max = String(entry.kind === 'slider' ? entry['slider-max'] : entry.max);
    input.step = String(Math.pow(10, -digitsOf(entry)));
    const typed = document.createElement('input');
    typed.type = 'number';
    typed.step = input.step;
    typed.min = String(entry.min);
    typed.max = String(entry.max);
    typed.setAttribute('aria-label', label);
    input.addEventListener('input', () => {
      typed.value = input.value;
      bevelNotes.say(entry.option, '');
    });
    typed.addEventListener('change', () => {
      typed.value = bevelNotes.clamp(entry, label, typed.value, input.value);
      input.value = typed.value;
      settingsChanged(false, typed);
    });
    bevelLooks.watchTyping(typed);
    input.typed = typed;
    row.append(input, typed);
  } else if (entry.kind === 'color') {
    input = document.createElement('input');
    input.type = 'color';
    row.append(input);
  } else {
    input = document.createElement('select');
    const words = entry.choices.slice();
    if (entry.kind === 'background') {
      words.push(...(entry.colors || []));
    }
    words.forEach((word, i) => {
      const option = document.createElement('option');
      option.value = word;
      option.textContent = entry['choice-names'] ? entry['choice-names'][i] : word;
      input.append(option);
    });
    row.append(input);
    if (entry.kind === 'background') {
      const custom = document.createElement('input');
      custom.type = 'color';
      custom.value = '#808080';
      custom.setAttribute('aria-label', 'background colour');
      custom.addEventListener('change', () => {
        setValue(entry, custom.value);
        settingsChanged(false, custom);
      });
      row.append(custom);
    }
  }
  input.id = id;
  input.name = entry.option;
  input.entry = entry;
  // While a slider is dragged, drafts; on release, the full render.
  if (entry.kind !== 'angle') {
    input.addEventListener('input',
                           () => settingsChanged(input.type === 'range', input));
    input.addEventListener('change', () => settingsChanged(false, input));
  } else {
    input.addEventListener('change', () => settingsChanged(false, input));
  }
  bevelNotes.describe(box, entry);
  bevelNotes.place(box, entry);
  return box;
}

function buildControls() {
  const effect = $('effect-controls');
  for (const entry of page.info.parameters) {
    if (entry.option === 'color' || entry.option === 'show') {
      continue;  // the composite sets each side's colour and side itself
    }
    effect.append(makeControl(entry, entry.name));
  }
  const composite = $('composite-controls');
  for (const entry of page.info.composite) {
    composite.append(makeControl(entry, entry.name || entry.option));
  }
  const layer = $('alpha-from-box');
  for (const entry of page.info.layer || []) {
    layer.append(makeControl(entry, entry.name || entry.option));
  }
  const blur = page.info.parameters.find((p) => p.option === 'blur');
  // The layer lies trunc(Blur + 1) pixels in at full resolution.
  page.margin = blur ? Math.trunc(blur.max + 1) : 0;
}

// One setting's value, by its option's name.
function settingOf(option) {
  return valueOf(controlsOf().find((e) => e.option === option));
}

function inputOf(option) {
  return form().elements[option];
}

function valueOf(entry) {
  const input = inputOf(entry.option);
  if (input.type === 'range') {
    return numberText(input.typed.value, digitsOf(entry));
  }
  if (entry.kind === 'angle') {
    return numberText(input.value, 0);
  }
  return input.value;
}

function setValue(entry, value) {
  const input = inputOf(entry.option);
  if (input.type === 'range') {
    const text = numberText(value, digitsOf(entry));
    input.value = text;
    input.typed.value = text;
  } else if (entry.kind === 'angle') {
    input.value = numberText(value, 0);
    input.dial.draw();
  } else if (input.tagName === 'SELECT') {
    const word = String(value).toLowerCase();
    if (![...input.options].some((o) => o.value === word)) {
      const option = document.createElement('option');
      option.value = word;
      option.textContent = word;
      input.append(option);
    }
    input.value = word;
  } else {
    input.value = String(value).toLowerCase();
  }
}

function defaultText(entry) {
  return entry.kind === 'slider' || entry.kind === 'angle' ||
         entry.kind === 'percent'
             ? numberText(entry.default, digitsOf(entry))
             : String(entry.default);
}

// The settings that differ from the defaults, keyed by the option names.
function settings() {
  const given = {};
  for (const entry of controlsOf()) {
    const value = valueOf(entry);
    if (value !== defaultText(entry)) {
      given[entry.option] = value;
    }
  }
  return given;
}

// Every setting, for a settings file.
function allSettings() {
  const all = {};
  for (const entry of controlsOf()) {
    const value = valueOf(entry);
    const number = entry.kind === 'slider' || entry.kind === 'angle' ||
                   entry.kind === 'percent';
    all[entry.option] = number ? Number(value) : value;
  }
  return all;
}

// --- The address ---------------------------------------------------------

function addressOf() {
  const words = new URLSearchParams(settings());
  if (page.view !== 'composite') {
    words.set('view', page.view);
  }
  const text = words.toString();
  return text ? '#' + text : location.pathname + location.search;
}

// A settled look is a history entry of its own; drafts leave the address
// as it is until the slider is let go. `source` is the control changed.
function writeAddress(draft, source) {
  if (!draft) {
    bevelLooks.settle(addressOf(), source);
  }
}

function readAddress() {
  const words = new URLSearchParams(location.hash.slice(1));
  for (const entry of controlsOf()) {
    setValue(entry, words.has(entry.option) ? words.get(entry.option)
                                            : defaultText(entry));
  }
  setView(words.get('view') || 'composite', false);
}

// --- Rendering -------------------------------------------------------------

function settingsChanged(draft, source) {
  performance.mark('change-' + (page.sent + 1));
  writeAddress(draft, source);
  updateTexts();
  ask(draft);
}

// A full picture (a control let go, one event) is drawn at once, and so is
// a draft when no picture has been drawn since the last frame; otherwise the
// draft waits for its turn, so that the events of a drag already waiting
// replace it and the picture keeps up with the hand.
function ask(draft) {
  page.sent += 1;
  page.wanted = {number: page.sent, draft, settings: settings(), view: page.view};
  if (draft && page.drewThisFrame) {
    schedule(pump);
  } else {
    pump();
  }
}

// Runs `fn` as a task of its own after those already waiting (a message to
// itself: no timer's least delay).
const turns = new MessageChannel();
const waitingTurns = [];
turns.port1.onmessage = () => waitingTurns.shift()();
function nextTurn(fn) {
  waitingTurns.push(fn);
  turns.port2.postMessage(0);
}

function schedule(fn) {
  if (!page.scheduled) {
    page.scheduled = true;
    nextTurn(() => {
      page.scheduled = false;
      fn();
    });
  }
}

function pump() {
  const job = page.wanted;
  page.wanted = null;
  if (job === null) {
    return;
  }
  job.started = performance.now();
  let picture;
  try {
    picture = page.engine.picture(job.settings, {view: job.view, draft: job.draft,
                                                borrow: true});
  } catch (error) {
    picture = {error: 'devhost: the picture failed (' + error.message + ')'};
  }
  if (picture.error !== undefined) {
    showMessage(picture.error);
    page.drawn = job.number;
    $('picture').dataset.drawn = String(job.number);
    return;
  }
  draw(picture, job);
}

function draw(picture, job) {
  const {width, height} = picture;
  const canvas = $('picture');
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const rendered = performance.now();
  canvas.getContext('2d').putImageData(new ImageData(picture.rgba, width, height), 0, 0);
  const put = performance.now();
  if (!page.drewThisFrame) {
    page.drewThisFrame = true;
    requestAnimationFrame(() => {
      page.drewThisFrame = false;
    });
  }
  page.picture = {
    width, height,
    layerX: picture.layerX,
    layerY: picture.layerY,
    // screen pixels per picture pixel at 100 %
    scale: picture.reduced[1] / picture.reduced[0],
  };
  page.drawn = job.number;
  place();
  hideMessage();
  const renderMs = picture.milliseconds;
  $('status').textContent = (job.draft ? 'draft ' : '') + width + ' x ' +
      height + ', drawn in ' + renderMs.toFixed(0) + ' ms';
  canvas.dataset.drawn = String(job.number);
  canvas.dataset.draft = String(job.draft);
  // Measured once the frame holding it has been painted: the task after
  // the frame's callbacks.
  requestAnimationFrame(() => nextTurn(() => {
    const mark = 'change-' + job.number;
    if (performance.getEntriesByName(mark).length !== 0) {
      const measure = performance.measure('redraw-' + job.number, mark);
      const changed = measure.startTime;
      // Where the time went: waiting for its turn, the module's picture
      // (and the call around it), putImageData, and the frame until painted.
      page.redraws.push({draft: job.draft, ms: measure.duration, renderMs,
                         waitMs: job.started - changed,
                         callMs: rendered - job.started,
                         putMs: put - rendered,
                         paintMs: changed + measure.duration - put,
                         width, height});
    }
  }));
}

// The picture placed so that the layer stays where it is while the output
// grows around it.
function place() {
  const shown = page.picture;
  if (shown === null || page.layer === null) {
    return;
  }
  const frame = $('stage-frame');
  const stage = $('stage');
  const canvas = $('picture');
  const sideBySide = page.view === 'side-by-side';
  // Side by side in two rows where the window is narrow.
  const rows = bevelRows.wanted(page) ? bevelRows.size(shown) : null;
  const fullWidth = sideBySide ? (rows ? rows.width : shown.width) * shown.scale
                               : page.layer.width + 2 * page.margin;
  const fullHeight = sideBySide ? (rows ? rows.height : shown.height) * shown.scale
                                : page.layer.height + 2 * page.margin;
  // The fitted zoom is kept until the window, the layer or the view
  // changes, so that the picture never jumps as texts around it change.
  // The frame's outer size, so that a scroll bar coming or going does not
  // change it.
  // In a narrow window the panels are stacked and the page scrolls: the
  // picture may take most of the window's height.
  const narrow = window.matchMedia('(max-width: 900px)').matches;
  const height = narrow ? window.innerHeight * 0.85 : frame.offsetHeight;
  const key = [frame.offsetWidth, height, fullWidth, fullHeight].join();
  if (page.fitKey !== key) {
    page.fitKey = key;
    const room = Math.max(1, frame.offsetWidth - 48);
    const roomDown = Math.max(1, height - 48);
    page.fitZoom = Math.min(room / fullWidth, roomDown / fullHeight);
  }
  // Fit never enlarges past 100 % unless asked to ('fill', up to 400 %).
  const zoom = page.zoom === 'fit'    ? Math.min(page.fitZoom, 1)
               : page.zoom === 'fill' ? Math.min(page.fitZoom, 4)
                                      : Number(page.zoom);
  stage.style.width = fullWidth * zoom + 'px';
  stage.style.height = fullHeight * zoom + 'px';
  // Where a picture stands on the stage: drawn at its own reduction, the
  // layer kept where it is.
  const box = (picture) => {
    const unit = picture.scale * zoom;
    return {
      unit,
      left: sideBySide ? 0 : page.margin * zoom - picture.layerX * unit,
      top: sideBySide ? 0 : page.margin * zoom - picture.layerY * unit,
      width: picture.width * unit,
      height: picture.height * unit,
    };
  };
  const where = box(shown);
  canvas.style.left = where.left + 'px';
  canvas.style.top = where.top + 'px';
  canvas.style.width = where.width + 'px';
  canvas.style.height = where.height + 'px';
  // Pixels shown as squares when enlarged, a draft (its pixels stand for
  // several of the layer's) scaled smoothly.
  canvas.classList.toggle('pixels', where.unit >= 2 && shown.scale === 1);
  bevelRows.show(rows, shown, where.unit, canvas.classList.contains('pixels'));
  $('zoom-shown').textContent = Math.round(zoom * 100) + ' %';
  bevelCompare.place(box);
}
page.placeAll = place;

// --- Messages, the command, the recipe ---------------------------------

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

// --- Views ---------------------------------------------------------------

function setView(view, render) {
  page.view = view;
  for (const button of document.querySelectorAll('[data-view]')) {
    button.classList.toggle('on', button.dataset.view === view);
  }
  if (render) {
    writeAddress();
    updateTexts();
    ask(false);
  }
}

function wire() {
  for (const button of document.querySelectorAll('[data-view]')) {
    button.addEventListener('click', () => setView(button.dataset.view, true));
  }
  for (const button of document.querySelectorAll('[data-zoom]')) {
    button.addEventListener('click', () => {
      page.zoom = button.dataset.zoom;
      page.fitKey = '';
      for (const other of document.querySelectorAll('[data-zoom]')) {
        other.classList.toggle('on', other === button);
      }
      place();
    });
  }
  $('download').addEventListener('click', downloadPng);
  $('download-settings').addEventListener('click', downloadSettings);
  const shellBar = () => {
    $('shell-bar').hidden = $('command').hidden && $('recipe').hidden;
  };
  $('show-command').addEventListener('click', () => {
    $('command').hidden = !$('command').hidden;
    shellBar();
  });
  $('show-recipe').addEventListener('click', () => {
    $('recipe').hidden = !$('recipe').hidden;
    shellBar();
  });
  $('reset').addEventListener('click', () => goTo(location.pathname));
  $('layer-input').addEventListener('change', (event) => {
    if (event.target.files.length !== 0) {
      upload(event.target.files[0]);
    }
  });
  const frame = $('stage-frame');
  frame.addEventListener('dragover', (event) => {
    event.preventDefault();
    frame.classList.add('dropping');
  });
  frame.addEventListener('dragleave', () => frame.classList.remove('dropping'));
  frame.addEventListener('drop', (event) => {
    event.preventDefault();
    frame.classList.remove('dropping');
    if (event.dataTransfer.files.length !== 0) {
      upload(event.dataTransfer.files[0]);
    }
  });
  window.addEventListener('resize', place);
  // Back, Forward, undo and redo: the look of that entry.
  window.addEventListener('popstate', (event) => {
    bevelLooks.arrived(event.state);
    showAddress();
  });
  window.addEventListener('keydown', bevelLooks.keys);
  const shell = $('shell');
  shell.value = page.shell;
  shell.addEventListener('change', () => {
    page.shell = shell.value;
    try {
      localStorage.setItem('bevel-shell', page.shell);
    } catch (error) {
      // Kept for this page only.
    }
    updateTexts();
  });
  bevelCompare.wire(page, goTo);
}

// The look of the address shown.
function showAddress() {
  readAddress();
  updateTexts();
  ask(false);
}

// A look by its address, as a settled change.
function goTo(address) {
  bevelLooks.settle(address);
  showAddress();
}

// The shell the Command is written for: the one last chosen, or the
// usual one of this system.
function chosenShell() {
  try {
    const kept = localStorage.getItem('bevel-shell');
    if (kept in shellQuote.shells) {
      return kept;
    }
  } catch (error) {
    // No storage: the usual one.
  }
  return /Win/.test(navigator.platform) ? 'powershell' : 'posix';
}

async function start() {
  try {
    page.engine = await window.BevelEngine.ready;
    const info = page.engine.info();
    page.info = info.declarations;
    page.simd = info.simd;
    page.shell = chosenShell();
    bevelLooks.start();
    buildControls();
    wire();
    showLayer((await offeredLayer()) || info.layer);
    readAddress();
    updateTexts();
    ask(false);
    document.body.dataset.ready = 'true';
  } catch (error) {
    showMessage('The page could not start: ' + error.message);
  }
}

start();
