// The page's module under Node, outside a browser: renders and times the
// 1920 x 1080 benchmark layer (or any PNG), for the measurements of the
// WebAssembly builds against each other and against the native render.
//
//   node tests/page/engine_node.js ENGINE.js LAYER.png [RUNS]
//
// prints one JSON line: the module's size, whether it uses SIMD, and the
// median milliseconds of a full composite, of a draft and of one render
// (the plug-in's alone, as devhost render), wall time and processor time.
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
  // Wall time, and the processor time this process took (steadier on a
  // busy machine).
  const time = (options) => {
    const times = [];
    const cpu = [];
    for (let i = 0; i < runs; ++i) {
      const start = performance.now();
      const used = process.cpuUsage();
      const picture = engine.picture({depth: String(3 + (i % 5))}, options);
      if (picture.error) {
        throw new Error(picture.error);
      }
      const took = process.cpuUsage(used);
      times.push(performance.now() - start);
      cpu.push((took.user + took.system) / 1000);
    }
    return [median(times), median(cpu)];
  };
  const [full, fullCpu] = time({view: 'composite'});
  const [draft, draftCpu] = time({view: 'composite', draft: true});
  const [render, renderCpu] = time({view: 'render'});
  console.log(JSON.stringify({
    engine: path.basename(enginePath),
    bytes: fs.statSync(enginePath).size,
    simd: engine.info().simd,
    layer: [layer.width, layer.height],
    fullMs: Number(full.toFixed(2)),
    fullCpuMs: Number(fullCpu.toFixed(2)),
    draftMs: Number(draft.toFixed(2)),
    draftCpuMs: Number(draftCpu.toFixed(2)),
    renderMs: Number(render.toFixed(2)),
    renderCpuMs: Number(renderCpu.toFixed(2)),
  }));
}, (error) => {
  console.error(error.message);
  process.exit(1);
});
