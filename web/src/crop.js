// SPDX-License-Identifier: GPL-3.0-or-later
// The rectangle over the shared picture that a recording takes, the
// browser's stand-in for the frame window's hole: dragged with the mouse or
// a finger, moved with the arrow keys (Shift for steps of 10), always wholly
// on the picture. Its place is in the shared picture's own pixels.
export function cropRectangle(crop, stageView, video) {
  let at = { x: 0, y: 0 }, size = { w: 0, h: 0 }, drag = null;
  const scale = () => stageView.clientWidth / Math.max(video.videoWidth, 1);
  const show = () => {
    const s = scale();
    Object.assign(crop.style, {
      left: `${at.x * s}px`, top: `${at.y * s}px`, width: `${size.w * s}px`, height: `${size.h * s}px`,
    });
    crop.setAttribute('aria-valuetext', `left ${at.x}, top ${at.y}`);
    crop.setAttribute('aria-valuenow', String(at.x));
    crop.setAttribute('aria-valuemin', '0');
    crop.setAttribute('aria-valuemax', String(Math.max(0, video.videoWidth - size.w)));
  };
  const rect = {
    moveTo(x, y) {
      at = {
        x: Math.round(Math.max(0, Math.min(x, video.videoWidth - size.w))),
        y: Math.round(Math.max(0, Math.min(y, video.videoHeight - size.h))),
      };
      show();
    },
    // A new size (the movie's W*z by H*z), centred on the picture.
    reset(w, h) {
      size = { w, h };
      rect.moveTo((video.videoWidth - w) / 2, (video.videoHeight - h) / 2);
    },
    // The place to grab now: the picture may have shrunk under the rectangle.
    place() {
      rect.moveTo(at.x, at.y);
      return at;
    },
  };
  crop.addEventListener('pointerdown', (e) => {
    drag = { x: e.clientX, y: e.clientY, from: { ...at } };
    crop.setPointerCapture(e.pointerId);
  });
  crop.addEventListener('pointermove', (e) => {
    if (!drag) return;
    const s = scale();
    rect.moveTo(drag.from.x + (e.clientX - drag.x) / s, drag.from.y + (e.clientY - drag.y) / s);
  });
  crop.addEventListener('pointerup', () => { drag = null; });
  crop.addEventListener('keydown', (e) => {
    const step = e.shiftKey ? 10 : 1;
    const d = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[e.key];
    if (!d) return;
    e.preventDefault();
    rect.moveTo(at.x + d[0], at.y + d[1]);
  });
  return rect;
}
