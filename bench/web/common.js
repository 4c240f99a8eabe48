// Shared by the browser benchmarks: the built site, a server for it, and chromium.
'use strict';
const path = require('path');
const support = require('../../tests/web/support');
const { serve } = require('../../web/serve.js');
const puppeteer = require('../../tests/web/node_modules/puppeteer-core');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

module.exports = { ...support, serve, puppeteer, median, BARE: path.join(__dirname, 'bare') };
