// Drawing the pictures: when a picture is asked for and drawn, and where
// it is placed on the stage.
'use strict';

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
