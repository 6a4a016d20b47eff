// What the page draws on its canvases, read back as calls: an init script wraps the 2D
// context's drawing methods and keeps, per canvas id, the calls of its latest drawing (each
// drawing starts with the setTransform that sizes it), with the context's colours, alpha,
// glow and font at the time of each call.
export function recordCanvas() {
  window.__draws = {};
  window.__drawCount = {};
  const proto = CanvasRenderingContext2D.prototype;
  for (const op of ['setTransform', 'clearRect', 'fillRect', 'fillText', 'beginPath', 'moveTo', 'lineTo', 'arc',
                    'closePath', 'stroke', 'fill']) {
    const original = proto[op];
    proto[op] = function (...args) {
      const id = this.canvas.id;
      if (id) {
        if (op === 'setTransform') {
          window.__draws[id] = [];
          window.__drawCount[id] = (window.__drawCount[id] || 0) + 1;
        }
        (window.__draws[id] ||= []).push({
          op, args, fill: this.fillStyle, stroke: this.strokeStyle, alpha: this.globalAlpha, blur: this.shadowBlur,
          shadow: this.shadowColor, width: this.lineWidth, font: this.font
        });
      }
      return original.apply(this, args);
    };
  }
}

// The calls of a canvas's latest drawing.
export function drawing(page, id) {
  return page.evaluate(i => window.__draws[i] || [], id);
}

// How many drawings a canvas has had.
export function drawCount(page, id) {
  return page.evaluate(i => window.__drawCount[i] || 0, id);
}

// The texts drawn, in order.
export function texts(calls) {
  return calls.filter(c => c.op === 'fillText').map(c => c.args[0]);
}
