// Looks as browser history: each settled change (a slider let go, a choice
// made, a value typed) is an entry of its own, so that Back returns to the
// look before and Forward to the one after, without leaving the page. Undo
// (Ctrl+Z) and redo (Ctrl+Shift+Z, Ctrl+Y) walk the same entries, and
// never past the first look this tab made: undo there does nothing. A run
// of steps by key on one control (an arrow held down) is one look: each
// step within a moment of the last replaces the entry it made.
'use strict';

const bevelLooks = (() => {
  const stored = 'bevel-looks-newest';
  let index = 0;   // this entry's place among the tab's looks
  let newest = 0;  // the last look redo can reach
  const run = 800;  // ms between presses that make one look
  let lastKey = {target: null, time: -Infinity};      // the last key pressed
  let lastKeyed = {target: null, time: -Infinity};    // the last look by key

  function remember() {
    try {
      sessionStorage.setItem(stored, String(newest));
    } catch (error) {
      // No storage (a file opened with storage off): redo after a reload
      // then reaches only the looks seen since.
    }
  }

  function lookOf(state) {
    return state !== null && typeof state === 'object' &&
           Number.isInteger(state.look) ? state.look : null;
  }

  // Called once, before the first picture.
  function start() {
    // Seen before the control acts on the key.
    // Only the keys that step a value: a value typed and entered is a
    // look of its own.
    const steps = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
                   'PageUp', 'PageDown', 'Home', 'End'];
    window.addEventListener('keydown', (event) => {
      lastKey = steps.includes(event.key)
                    ? {target: event.target, time: performance.now()}
                    : {target: null, time: -Infinity};
    }, true);
    const look = lookOf(history.state);
    if (look === null) {
      history.replaceState({look: 0}, '', location.href);
      index = 0;
      newest = 0;
      remember();
      return;
    }
    index = look;
    let kept = 0;
    try {
      kept = Number(sessionStorage.getItem(stored)) || 0;
    } catch (error) {
      kept = 0;
    }
    newest = Math.max(index, kept);
  }

  // A settled look whose address is `address` (a '#...' or the bare path),
  // made with the control `source` (none for a view, Defaults or Swap).
  function settle(address, source) {
    const url = new URL(address, location.href);
    if (url.href === location.href) {
      return;
    }
    const now = performance.now();
    // Made by a key just pressed on the control (the change follows its
    // keydown at once).
    const keyed = source !== undefined && source === lastKey.target &&
                  now - lastKey.time < 100;
    if (keyed && lastKeyed.target === source &&
        now - lastKeyed.time < run && index > 0 && index === newest) {
      history.replaceState({look: index}, '', url.href);
    } else {
      index += 1;
      newest = index;
      history.pushState({look: index}, '', url.href);
      remember();
    }
    lastKeyed = keyed ? {target: source, time: now}
                      : {target: null, time: -Infinity};
  }

  // The browser went to another entry (Back, Forward, undo, redo, or an
  // address typed into the bar, which is a new look).
  function arrived(state) {
    const look = lookOf(state);
    if (look === null) {
      index += 1;
      newest = index;
      history.replaceState({look: index}, '', location.href);
      remember();
    } else {
      index = look;
    }
  }

  function undo() {
    if (index > 0) {
      history.back();
      return true;
    }
    return false;
  }

  function redo() {
    if (index < newest) {
      history.forward();
      return true;
    }
    return false;
  }

  // A value box being typed in keeps its own undo until the value is set.
  function typing(target) {
    return target instanceof HTMLInputElement &&
           (target.type === 'number' || target.type === 'text') &&
           target.dataset.typing === 'true';
  }

  function keys(event) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || typing(event.target)) {
      return;
    }
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) {
      undo();
    } else if ((key === 'z' && event.shiftKey) ||
               (key === 'y' && !event.shiftKey)) {
      redo();
    } else {
      return;
    }
    event.preventDefault();
  }

  // Marks a value box as being typed in until its value is taken.
  function watchTyping(box) {
    box.addEventListener('input', () => {
      box.dataset.typing = 'true';
    });
    box.addEventListener('change', () => {
      box.dataset.typing = 'false';
    });
  }

  return {
    start, settle, arrived, undo, redo, keys, watchTyping,
    get index() { return index; },
    get newest() { return newest; },
  };
})();
