// Side by side in a narrow window: the four tiles in two rows (layer and
// highlight above, shadow and composite below), each half of the picture
// twice the size it would be in one row. The picture itself is what the
// plug-in drew; the rows are copies of its halves, made each time it is
// placed. Not while A is held (compare shows one row).
'use strict';

const bevelRows = (() => {
  const gap = 16;  // between the rows, in the picture's pixels

  function wanted(page) {
    return page.view === 'side-by-side' && bevelCompare.state.a === null &&
           window.matchMedia('(max-width: 900px)').matches;
  }

  // The two rows' size, in the picture's pixels: the cut falls in the gap
  // between the second tile and the third.
  function size(picture) {
    const cut = Math.round(picture.width / 2);
    return {cut, width: Math.max(cut, picture.width - cut),
            height: 2 * picture.height + gap};
  }

  function row(id) {
    let canvas = document.getElementById(id);
    if (canvas === null) {
      canvas = document.createElement('canvas');
      canvas.id = id;
      canvas.className = 'row';
      document.getElementById('stage').append(canvas);
    }
    return canvas;
  }

  // Shows the rows (`rows` from size(), or null for one row) of `picture`,
  // each pixel `unit` screen pixels.
  function show(rows, picture, unit, pixels) {
    const source = document.getElementById('picture');
    source.classList.toggle('in-rows', rows !== null);
    if (rows === null) {
      for (const id of ['row-1', 'row-2']) {
        document.getElementById(id)?.remove();
      }
      return;
    }
    const parts = [[0, rows.cut], [rows.cut, picture.width - rows.cut]];
    parts.forEach(([from, width], i) => {
      const canvas = row('row-' + (i + 1));
      if (canvas.width !== width || canvas.height !== picture.height) {
        canvas.width = width;
        canvas.height = picture.height;
      }
      const context = canvas.getContext('2d');
      context.clearRect(0, 0, width, picture.height);
      context.drawImage(source, from, 0, width, picture.height, 0, 0, width,
                        picture.height);
      canvas.style.left = '0px';
      canvas.style.top = i * (picture.height + gap) * unit + 'px';
      canvas.style.width = width * unit + 'px';
      canvas.style.height = picture.height * unit + 'px';
      canvas.classList.toggle('pixels', pixels);
    });
  }

  return {wanted, size, show};
})();
