// The Angle as a dial: the light drawn where it comes from (0 from the
// right, 90 from the top, counter-clockwise, as the host counts it).
// Dragged round, it gives drafts and the full render on release; its keys
// step it (arrows 1 degree, with Shift or Page Up and Down 15, Home and End
// -180 and 180). The value box beside it takes any angle the host accepts.
'use strict';

const bevelDial = (() => {
  const svg = 'http://www.w3.org/2000/svg';
  const size = 76;
  const centre = size / 2;
  const rim = 30;

  function element(name, attributes) {
    const made = document.createElementNS(svg, name);
    for (const [key, value] of Object.entries(attributes)) {
      made.setAttribute(key, String(value));
    }
    return made;
  }

  // Where the light comes from, in words.
  function side(degrees) {
    const turned = ((Math.round(degrees) % 360) + 360) % 360;
    const names = ['the right', 'the upper right', 'the top', 'the upper left',
                   'the left', 'the lower left', 'the bottom',
                   'the lower right'];
    return names[Math.round(turned / 45) % 8];
  }

  // The angle of a point on the dial, counter-clockwise from the right,
  // 0 to 359 whole degrees.
  function angleAt(dial, clientX, clientY) {
    const box = dial.getBoundingClientRect();
    const x = clientX - (box.left + box.width / 2);
    const y = (box.top + box.height / 2) - clientY;
    const degrees = Math.round(Math.atan2(y, x) * 180 / Math.PI);
    return (degrees + 360) % 360;
  }

  // A dial for `entry` driving `box` (the value box, a number input whose
  // value is the setting). `changed(draft, dial)` is called after each
  // change.
  function make(entry, box, label, changed) {
    const dial = element('svg', {
      width: size, height: size, viewBox: `0 0 ${size} ${size}`,
      class: 'dial', role: 'slider', tabindex: 0, 'aria-label': label,
      'aria-valuemin': -180, 'aria-valuemax': 180,
    });
    dial.append(element('circle', {cx: centre, cy: centre, r: rim,
                                   class: 'dial-face'}));
    for (let quarter = 0; quarter < 4; quarter += 1) {
      const a = quarter * Math.PI / 2;
      dial.append(element('line', {
        x1: centre + Math.cos(a) * (rim - 5), y1: centre - Math.sin(a) * (rim - 5),
        x2: centre + Math.cos(a) * rim, y2: centre - Math.sin(a) * rim,
        class: 'dial-tick',
      }));
    }
    const ray = element('line', {x1: centre, y1: centre, class: 'dial-ray'});
    const sun = element('circle', {r: 5.5, class: 'dial-sun'});
    dial.append(ray, sun);
    const words = document.createElement('span');
    words.className = 'dial-words';

    function draw() {
      const degrees = Number(box.value);
      if (!Number.isFinite(degrees)) {
        return;
      }
      const a = degrees * Math.PI / 180;
      const x = centre + Math.cos(a) * rim;
      const y = centre - Math.sin(a) * rim;
      ray.setAttribute('x2', x);
      ray.setAttribute('y2', y);
      sun.setAttribute('cx', x);
      sun.setAttribute('cy', y);
      dial.setAttribute('aria-valuenow', degrees);
      const text = 'light from ' + side(degrees);
      dial.setAttribute('aria-valuetext', `${box.value} degrees, ${text}`);
      words.textContent = text;
    }

    function set(degrees, draft) {
      box.value = String(degrees);
      draw();
      changed(draft, dial);
    }

    let dragging = false;
    dial.addEventListener('pointerdown', (event) => {
      dragging = true;
      dial.setPointerCapture(event.pointerId);
      dial.focus();
      set(angleAt(dial, event.clientX, event.clientY), true);
      event.preventDefault();
    });
    dial.addEventListener('pointermove', (event) => {
      if (dragging) {
        const degrees = angleAt(dial, event.clientX, event.clientY);
        if (String(degrees) !== box.value) {
          set(degrees, true);
        }
      }
    });
    const release = (event) => {
      if (dragging) {
        dragging = false;
        set(angleAt(dial, event.clientX, event.clientY), false);
      }
    };
    dial.addEventListener('pointerup', release);
    dial.addEventListener('pointercancel', release);

    function keyed(event) {
      const now = Number(box.value) || 0;
      const big = event.shiftKey ? 15 : 1;
      const steps = {
        ArrowUp: big, ArrowRight: big, ArrowDown: -big, ArrowLeft: -big,
        PageUp: 15, PageDown: -15,
      };
      let next;
      if (event.key in steps) {
        next = Math.round(now) + steps[event.key];
      } else if (event.key === 'Home') {
        next = -180;
      } else if (event.key === 'End') {
        next = 180;
      } else {
        return;
      }
      event.preventDefault();
      set(Math.min(Number(box.max), Math.max(Number(box.min), next)), false);
    }
    dial.addEventListener('keydown', keyed);
    // The value box's own arrows step it as a number input does; Home and
    // End as the dial's.
    box.addEventListener('keydown', (event) => {
      if (event.key === 'Home' || event.key === 'End') {
        keyed(event);
      }
    });
    box.addEventListener('input', draw);
    return {dial, words, draw};
  }

  return {make, side};
})();
