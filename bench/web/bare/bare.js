// The floor of the first-frame figure: one font, one canvas text, nothing else.
'use strict';
document.fonts.load('bold 38px "Bare"').then(() => {
  const canvas = document.getElementById('c');
  const dpr = window.devicePixelRatio || 1;
  canvas.width = innerWidth * dpr;
  canvas.height = innerHeight * dpr;
  canvas.style.width = innerWidth + 'px';
  canvas.style.height = innerHeight + 'px';
  const ctx = canvas.getContext('2d', { alpha: false });
  ctx.scale(dpr, dpr);
  ctx.fillStyle = '#f4f7fb';
  ctx.fillRect(0, 0, innerWidth, innerHeight);
  ctx.font = 'bold 38px "Bare"';
  ctx.fillStyle = '#000';
  ctx.textAlign = 'center';
  ctx.fillText('Vantor Chest Workout', innerWidth / 2, 120);
  window.firstFrame = performance.now();
});
