// The controls built from the plug-in's declarations, their values as
// option words, and the look in the page's address.
'use strict';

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
