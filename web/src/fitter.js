// SPDX-License-Identifier: GPL-3.0-or-later
// A VideoFrame scaled into the grab as brisklet-convert fits it: its planes
// averaged by the module where the frame has 8-bit planes, else drawn by the
// browser (whose scaling differs a little).
const PLANAR = ['I420', 'I420A', 'I422', 'I444', 'NV12'];

const gcd = (a, b) => (b ? gcd(b, a % b) : Math.max(a, 1));

export class Fitter {
  constructor(engine, params, quarterTurns) {
    Object.assign(this, { engine, params, quarterTurns, key: '' });
  }

  // The plan is made again when the frames change size or shape.
  planFor(frame) {
    const planes = PLANAR.includes(frame.format);
    const w = planes ? frame.visibleRect.width : frame.displayWidth;
    const h = planes ? frame.visibleRect.height : frame.displayHeight;
    const key = `${planes} ${w}x${h} ${frame.displayWidth}x${frame.displayHeight}`;
    if (key === this.key) return;
    this.key = key;
    // Planes keep the decoded pixels, whose shape the display size gives.
    const shape = { width: w, height: h, quarterTurns: this.quarterTurns, aspectNum: 1, aspectDen: 1 };
    if (planes) {
      const g = gcd(frame.displayWidth * h, frame.displayHeight * w);
      shape.aspectNum = (frame.displayWidth * h) / g;
      shape.aspectDen = (frame.displayHeight * w) / g;
    }
    this.plan = this.engine.planFit(shape, this.params, this.params.fit);
    this.canvas = null;
  }

  async place(frame) {
    this.planFor(frame);
    if (await this.engine.placeFrame(frame, this.quarterTurns, this.params)) return;
    const { source: s, scaledWidth: sw, scaledHeight: sh } = this.plan;
    if (!this.canvas) {
      this.canvas = new OffscreenCanvas(Math.max(sw, 1), Math.max(sh, 1));
      this.ctx = this.canvas.getContext('2d', { willReadFrequently: true, alpha: false });
      this.ctx.imageSmoothingEnabled = true;
      this.ctx.imageSmoothingQuality = 'high';
    }
    this.ctx.drawImage(frame, s.left, s.top, s.width, s.height, 0, 0, sw, sh);
    this.engine.placeRgba(this.ctx.getImageData(0, 0, sw, sh).data, this.quarterTurns, this.params);
  }
}
