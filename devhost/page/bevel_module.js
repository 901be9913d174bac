// The page's one way to the effect: the plug-in compiled to WebAssembly
// with devhost's host session (devhost/wasm), wrapped as one object,
// window.BevelEngine (globalThis.BevelEngine under Node). Every picture, the
// layer's reading and every download go through it; nothing is fetched.
//
//   BevelEngine.ready                 a Promise, settled once the module runs
//                                     (rejected with an Error saying why not)
//   BevelEngine.info()                {declarations, simd, layer}: the
//                                     declarations as devhost info --json
//                                     gives them, whether the build uses
//                                     WebAssembly SIMD, and the layer
//   BevelEngine.loadLayer(bytes, name)
//                                     a PNG file's bytes (a Uint8Array),
//                                     read by libspng in the module:
//                                     {name, width, height, opaque, warning
//                                     (the command line's, when opaque)}, or
//                                     {error} with the command line's line
//                                     (the layer before stays)
//   BevelEngine.useDemoLayer()        back to the built-in layer
//   BevelEngine.picture(settings, {view, draft, borrow})
//                                     {width, height, rgba, layerX, layerY,
//                                     reduced: [N, D], milliseconds}, or
//                                     {error}. settings: the options keyed by
//                                     their names, as a settings file; view:
//                                     composite, highlight, shadow,
//                                     side-by-side, layer or render; rgba: a
//                                     Uint8ClampedArray (straight alpha, the
//                                     plug-in's bytes), the caller's own, or
//                                     with borrow: true a view of the
//                                     module's memory, valid until the next
//                                     call (no copy: for putImageData)
//   BevelEngine.downloadPng(settings, view)
//                                     the bytes devhost composite writes for
//                                     these settings (side-by-side: with
//                                     --side-by-side; render: devhost render),
//                                     a Uint8Array, or {error}
//   BevelEngine.settingsText(settings, view)
//                                     the "Settings" text of that file, or
//                                     {error}
//
// The calls are synchronous once ready; each one's answer is the page's to
// keep (nothing refers to the module's memory), but a borrowed picture.
'use strict';

(function (root) {
  const state = {module: null};

  function text(address) {
    return state.module.UTF8ToString(address);
  }

  // Calls an export with strings as its arguments; its JSON answer.
  function call(name, ...strings) {
    const module = state.module;
    const addresses = strings.map((s) => {
      const size = module.lengthBytesUTF8(s) + 1;
      const address = module._malloc(size);
      module.stringToUTF8(s, address, size);
      return address;
    });
    try {
      return JSON.parse(text(module['_' + name](...addresses)));
    } finally {
      addresses.forEach((a) => module._free(a));
    }
  }

  function request(settings, view, draft) {
    return JSON.stringify({settings: settings || {}, view: view || 'composite',
                           draft: Boolean(draft)});
  }

  function bytesAt(answer) {
    return state.module.HEAPU8.slice(answer.pixels, answer.pixels + answer.size);
  }

  function needModule() {
    if (state.module === null) {
      throw new Error('the effect\'s module is not running yet');
    }
  }

  const engine = {
    ready: null,

    info() {
      needModule();
      return call('bevel_info');
    },

    loadLayer(bytes, name) {
      needModule();
      const module = state.module;
      const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
      const address = module._malloc(Math.max(1, data.length));
      if (address === 0) {
        return {error: 'devhost: ' + name + ': not enough memory to read it'};
      }
      module.HEAPU8.set(data, address);
      // The module frees the bytes.
      return callLoadLayer(address, data.length, String(name));
    },

    useDemoLayer() {
      needModule();
      return call('bevel_use_demo_layer');
    },

    picture(settings, options) {
      needModule();
      const answer = call('bevel_picture',
                          request(settings, options && options.view,
                                  options && options.draft));
      if (answer.error !== undefined) {
        return answer;
      }
      const view = new Uint8ClampedArray(state.module.HEAPU8.buffer,
                                         answer.pixels, answer.size);
      const rgba = options && options.borrow ? view : view.slice();
      return {width: answer.width, height: answer.height, rgba,
              layerX: answer.layerX, layerY: answer.layerY,
              reduced: answer.reduced, milliseconds: answer.milliseconds};
    },

    downloadPng(settings, view) {
      needModule();
      const answer = call('bevel_download', request(settings, view, false));
      return answer.error !== undefined ? answer : bytesAt(answer);
    },

    settingsText(settings, view) {
      needModule();
      const answer = call('bevel_settings_text', request(settings, view, false));
      return answer.error !== undefined ? answer : answer.text;
    },
  };

  function callLoadLayer(address, size, name) {
    const module = state.module;
    const nameSize = module.lengthBytesUTF8(name) + 1;
    const nameAddress = module._malloc(nameSize);
    module.stringToUTF8(name, nameAddress, nameSize);
    try {
      return JSON.parse(text(module._bevel_load_layer(address, size, nameAddress)));
    } finally {
      module._free(nameAddress);
    }
  }

  engine.ready = new Promise((resolve, reject) => {
    const factory = root.BevelEngineModule;
    if (typeof factory !== 'function') {
      reject(new Error('the effect\'s module is missing from the page'));
      return;
    }
    factory().then((module) => {
      state.module = module;
      resolve(engine);
    }, (error) => reject(new Error('the effect\'s module does not run here (' +
                                   (error && error.message || error) + ')')));
  });
  // Nothing waits on a failure the page reports itself.
  engine.ready.catch(() => {});

  root.BevelEngine = engine;
})(typeof window !== 'undefined' ? window : globalThis);
