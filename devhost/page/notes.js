// What the page says beside its controls: each control's unit, range and
// description (from devhost info --json's words, never written here a
// second time), a typed value taken into its range, the notes on Direction
// and Style that say why the bevel looks as it does, and a layer without
// transparency.
'use strict';

const bevelNotes = (() => {
  function paragraph(className, text) {
    const p = document.createElement('p');
    p.className = className;
    p.textContent = text;
    return p;
  }

  function digits(entry) {
    return entry.kind === 'slider' ? entry.precision : 0;
  }

  // The range a typed value is kept in, at the control's digits: the
  // largest and smallest values the digits can show within it.
  function range(entry) {
    const scale = Math.pow(10, digits(entry));
    return {
      min: Math.ceil(entry.min * scale - 1e-9) / scale,
      max: Math.floor(entry.max * scale + 1e-9) / scale,
    };
  }

  function rangeText(entry) {
    const {min, max} = range(entry);
    const unit = entry.unit ? (entry.unit === '%' ? ' %' : ' ' + entry.unit) : '';
    return min.toFixed(digits(entry)) + ' to ' + max.toFixed(digits(entry)) + unit;
  }

  // The caption's unit and range, and the description under the control.
  // The Angle's range is any angle the host holds: its unit alone.
  function describe(box, entry) {
    const caption = box.querySelector('label');
    const ranged = entry.kind === 'slider' || entry.kind === 'percent';
    if (entry.unit || ranged) {
      const unit = document.createElement('span');
      unit.className = 'unit';
      unit.textContent = '(' + (ranged ? rangeText(entry) : entry.unit) + ')';
      caption.append(' ', unit);
    }
    if (entry.description) {
      caption.title = entry.description;
      const about = paragraph('about', entry.description);
      about.id = 'about-' + entry.option;
      box.append(about);
      const input = box.querySelector('[name]');
      if (input) {
        input.setAttribute('aria-describedby', about.id);
      }
    }
  }

  function noteBox(option) {
    return document.getElementById('note-' + option);
  }

  function say(option, text) {
    const box = noteBox(option);
    if (box) {
      box.textContent = text;
      box.hidden = text === '';
    }
  }

  // A typed value, taken into the control's range. Gives the text to show;
  // the note beside the control names the control and what was done.
  function clamp(entry, label, typed, kept) {
    const number = Number(typed);
    const shown = (value) => Number(value).toFixed(digits(entry));
    if (typed.trim() === '' || !Number.isFinite(number)) {
      say(entry.option,
          `${label}: "${typed}" is not a number; kept ${shown(kept)}`);
      return shown(kept);
    }
    const {min, max} = range(entry);
    if (number < min || number > max) {
      const taken = number < min ? min : max;
      say(entry.option, `${label}: ${typed} is outside ${rangeText(entry)}; ` +
                        `set to ${shown(taken)}`);
      return shown(taken);
    }
    say(entry.option, '');
    return shown(number);
  }

  // The place under a control for its notes.
  function place(box, entry) {
    const note = paragraph('note', '');
    note.id = 'note-' + entry.option;
    note.hidden = true;
    note.setAttribute('role', 'status');
    box.append(note);
  }

  // The notes that follow the settings.
  function update(value) {
    const direction = value('direction');
    const style = value('style');
    const turned = (direction === 'down') !== (style === 'pillow-emboss');
    say('direction', direction === 'down'
        ? 'Down, the host\'s default: the light is turned round, so the bevel ' +
          'looks pressed in. Up looks raised.'
        : '');
    say('style', style === 'pillow-emboss'
        ? 'Pillow Emboss turns the light round' +
          (turned ? ': the bevel looks pressed in.'
                  : ': with Down, it looks raised again.')
        : '');
    updateLayer(value);
  }

  let layer = null;

  // A layer without transparency: the command line's warning, and the
  // choice of where its alpha comes from.
  function showLayer(shown, value) {
    layer = shown;
    updateLayer(value);
  }

  function updateLayer(value) {
    const warning = document.getElementById('layer-warning');
    const choice = document.getElementById('alpha-from-box');
    if (!warning || !choice) {
      return;
    }
    const luminance = value('alpha-from') === 'luminance';
    const opaque = layer !== null && layer.opaque === true;
    warning.hidden = !opaque || luminance;
    if (!warning.hidden) {
      warning.textContent = 'warning: ' + layer.name + ': ' + layer.warning;
    }
    choice.hidden = !opaque && !luminance;
  }

  return {describe, place, clamp, update, showLayer, range, rangeText, say};
})();
