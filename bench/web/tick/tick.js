// The floor of the idle and rest figures: a page like the app's (its viewport, a fixed canvas
// at the device's pixels, its font) that draws one number once a second, as a rest countdown
// does, and nothing else: one timer a second, one small repaint.
'use strict';
document.fonts.load('bold 96px "Tick"').then(() => {
  const canvas = document.getElementById('screen');
  const dpr = window.devicePixelRatio || 1;
  canvas.width = Math.round(innerWidth * dpr);
  canvas.height = Math.round(innerHeight * dpr);
  canvas.style.width = innerWidth + 'px';
  canvas.style.height = innerHeight + 'px';
  const ctx = canvas.getContext('2d', { alpha: false });
  ctx.scale(dpr, dpr);
  ctx.fillStyle = '#f4f7fb';
  ctx.fillRect(0, 0, innerWidth, innerHeight);
  ctx.font = 'bold 96px "Tick"';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  let n = 60;
  const draw = () => {
    ctx.fillStyle = '#f4f7fb';
    ctx.fillRect(innerWidth / 2 - 100, innerHeight / 2 - 60, 200, 120);
    ctx.fillStyle = '#000';
    ctx.fillText(String(n), innerWidth / 2, innerHeight / 2);
    n = n > 0 ? n - 1 : 60;
    setTimeout(draw, 1000);
  };
  draw();
  window.ticking = true;
});
