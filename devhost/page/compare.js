// Hold and compare: the look shown is pinned as A (its settings, its view
// and the picture drawn for it), the controls go on to make B, and the
// picture shows B, A, or both split by a line that can be dragged. Swap
// makes A's look the current one and holds B as A. A new layer lets A go:
// its picture was of the old one.
'use strict';

const bevelCompare = (() => {
  const state = {
    a: null,       // {address, view, picture, canvas, layer}
    mode: 'b',     // 'b', 'a' or 'split'
    split: 0.5,    // where the line stands, as a part of the stage's width
  };

  const $ = (id) => document.getElementById(id);

  // The look shown now, held: its address, its view and a copy of its
  // picture with where that picture stands.
  function held(page) {
    const from = $('picture');
    const canvas = document.createElement('canvas');
    canvas.width = from.width;
    canvas.height = from.height;
    canvas.getContext('2d').drawImage(from, 0, 0);
    canvas.className = 'held';
    canvas.id = 'picture-a';
    return {
      address: location.hash,
      view: page.view,
      picture: Object.assign({}, page.picture),
      canvas,
      layer: page.layer,
    };
  }

  function show() {
    const stage = $('stage');
    const pinned = state.a !== null;
    for (const button of document.querySelectorAll('[data-compare]')) {
      button.disabled = !pinned;
      button.classList.toggle('on',
                              pinned && button.dataset.compare === state.mode);
    }
    $('swap').disabled = !pinned;
    $('unpin').disabled = !pinned;
    $('pin').classList.toggle('on', pinned);
    const old = $('picture-a');
    if (old && (!pinned || old !== state.a.canvas)) {
      old.remove();
    }
    if (pinned && !state.a.canvas.isConnected) {
      stage.append(state.a.canvas);
    }
    stage.dataset.compare = pinned ? state.mode : 'off';
    $('split-line').hidden = !(pinned && state.mode === 'split');
    $('label-a').hidden = !pinned || state.mode === 'b';
    $('label-b').hidden = !pinned || state.mode === 'a';
    // A held in another view says which.
    const other = pinned && state.a.view !== window.devhostPage.view;
    $('label-a').textContent = other ? 'A (' + state.a.view + ')' : 'A';
  }

  function pin(page) {
    if (page.picture === null) {
      return;
    }
    state.a = held(page);
    state.mode = 'split';
    show();
    page.placeAll();
  }

  function unpin(page) {
    state.a = null;
    state.mode = 'b';
    show();
    page.placeAll();
  }

  function setMode(page, mode) {
    if (state.a === null) {
      return;
    }
    state.mode = mode;
    show();
    page.placeAll();
  }

  // A becomes the look shown, and what was shown is held as A.
  function swap(page, goTo) {
    if (state.a === null) {
      return;
    }
    const target = state.a.address;
    state.a = held(page);
    show();
    goTo(target);
  }

  // Places A's picture by `box` (the page's placing of a picture) and the
  // split line; clips each side.
  function place(box) {
    const picture = $('picture');
    if (state.a === null) {
      picture.style.clipPath = '';
      return;
    }
    const canvas = state.a.canvas;
    // A held in another view is not laid beside this one: B alone, until
    // Swap (or the view) brings A's view back.
    if (state.a.view !== window.devhostPage.view) {
      canvas.hidden = true;
      picture.style.clipPath = '';
      picture.style.visibility = '';
      $('split-line').hidden = true;
      $('label-a').hidden = true;
      return;
    }
    show();
    const where = box(state.a.picture);
    canvas.style.left = where.left + 'px';
    canvas.style.top = where.top + 'px';
    canvas.style.width = where.width + 'px';
    canvas.style.height = where.height + 'px';
    canvas.classList.toggle('pixels',
                            where.unit >= 2 && state.a.picture.scale === 1);
    const stage = $('stage');
    const x = stage.clientWidth * state.split;
    // The labels over the pictures' outer corners.
    const bLeft = parseFloat(picture.style.left) || 0;
    const bRight = bLeft + (parseFloat(picture.style.width) || 0);
    $('label-a').style.left = Math.max(0, where.left) + 'px';
    $('label-b').style.left = Math.min(stage.clientWidth, bRight) + 'px';
    const line = $('split-line');
    line.style.left = x + 'px';
    if (state.mode === 'split') {
      // A left of the line, B right of it; each clipped in its own box.
      const cut = Math.max(0, where.left + where.width - x);
      canvas.style.clipPath = `inset(0 ${cut}px 0 0)`;
      picture.style.clipPath = `inset(0 0 0 ${Math.max(0, x - bLeft)}px)`;
      canvas.hidden = false;
      line.setAttribute('aria-valuenow', Math.round(state.split * 100));
    } else {
      canvas.style.clipPath = '';
      picture.style.clipPath = '';
      canvas.hidden = state.mode !== 'a';
    }
    picture.style.visibility = state.mode === 'a' ? 'hidden' : '';
  }

  function layerChanged(page, layer) {
    if (state.a !== null && state.a.layer !== layer) {
      unpin(page);
    }
  }

  // The split line, dragged or moved by keys.
  function wireLine(page) {
    const line = $('split-line');
    let dragging = false;
    const moveTo = (clientX) => {
      const box = $('stage').getBoundingClientRect();
      state.split = Math.min(1, Math.max(0, (clientX - box.left) / box.width));
      page.placeAll();
    };
    line.addEventListener('pointerdown', (event) => {
      dragging = true;
      line.setPointerCapture(event.pointerId);
      event.preventDefault();
    });
    line.addEventListener('pointermove', (event) => {
      if (dragging) {
        moveTo(event.clientX);
      }
    });
    line.addEventListener('pointerup', () => {
      dragging = false;
    });
    line.addEventListener('keydown', (event) => {
      const step = {ArrowLeft: -0.02, ArrowRight: 0.02}[event.key];
      if (step !== undefined) {
        state.split = Math.min(1, Math.max(0, state.split + step));
        page.placeAll();
        event.preventDefault();
      }
    });
  }

  function wire(page, goTo) {
    $('pin').addEventListener('click', () => pin(page));
    $('unpin').addEventListener('click', () => unpin(page));
    $('swap').addEventListener('click', () => swap(page, goTo));
    for (const button of document.querySelectorAll('[data-compare]')) {
      button.addEventListener('click', () => setMode(page, button.dataset.compare));
    }
    // F flips between A and B where no control takes the key.
    window.addEventListener('keydown', (event) => {
      const control = event.target instanceof HTMLInputElement ||
                      event.target instanceof HTMLSelectElement;
      if (event.key === 'f' && !event.ctrlKey && !event.metaKey &&
          !event.altKey && state.a !== null && !control) {
        setMode(page, state.mode === 'a' ? 'b' : 'a');
      }
    });
    wireLine(page);
    show();
  }

  return {wire, place, layerChanged, show, state};
})();
