// The page's module under Node, outside a browser: renders and times the
// 1920 x 1080 benchmark layer (or any PNG), for the measurements of the
// WebAssembly builds against each other and against the native render.
//
//   node tests/page/engine_node.js ENGINE.js LAYER.png [RUNS]
//
// prints one JSON line: the module's size, whether it uses SIMD, and the
// median milliseconds of a full composite and of a draft.
'use strict';

const fs = require('fs');
const path = require('path');

const [enginePath, layerPath, runsText] = process.argv.slice(2);
if (!enginePath || !layerPath) {
  console.error('usage: node engine_node.js ENGINE.js LAYER.png [RUNS]');
  process.exit(2);
}
globalThis.BevelEngineModule = require(path.resolve(enginePath));
require(path.join(__dirname, '../../devhost/page/bevel_module.js'));

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

globalThis.BevelEngine.ready.then((engine) => {
  const layer = engine.loadLayer(fs.readFileSync(layerPath), path.basename(layerPath));
  if (layer.error) {
    console.error(layer.error);
    process.exit(1);
  }
  const runs = Number(runsText || 9);
  const time = (options) => {
    const times = [];
    for (let i = 0; i < runs; ++i) {
      const start = performance.now();
      const picture = engine.picture({depth: String(3 + (i % 5))}, options);
      if (picture.error) {
        throw new Error(picture.error);
      }
      times.push(performance.now() - start);
    }
    return median(times);
  };
  const full = time({view: 'composite'});
  const draft = time({view: 'composite', draft: true});
  console.log(JSON.stringify({
    engine: path.basename(enginePath),
    bytes: fs.statSync(enginePath).size,
    simd: engine.info().simd,
    layer: [layer.width, layer.height],
    fullMs: Number(full.toFixed(2)),
    draftMs: Number(draft.toFixed(2)),
  }));
}, (error) => {
  console.error(error.message);
  process.exit(1);
});
