// What the page holds between events (window.devhostPage, which the tests
// and the benchmark read), and the few helpers every part of the page uses.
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
