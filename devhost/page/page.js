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
// two rows in a narrow window (rows.js). What the page holds is in
// page_state.js, its controls and address in page_controls.js, the drawing
// in page_draw.js, its words, layer and downloads in page_texts.js; this
// file wires them together and starts the page.
'use strict';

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
