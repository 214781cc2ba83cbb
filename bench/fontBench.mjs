// Font figures: character-map reading of a 4 MB Hangul font and of crafted worst cases, and the
// scroll frame times of the 500-font list and of a 65,000-code Unicode grid in Debian's Chromium.
// Prints figures; it is not a test.
//
//   node bench/fontBench.mjs
import fs from 'node:fs';
import { parseFontCmap, dataUrlToBytes } from '../app/src/fontCmap.js';
import { CRAFTED } from '../tests/harness/craftedFonts.mjs';
import { startBrowser } from '../tests/harness/browser.mjs';

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1] };
};
const ms = (n) => `${n.toFixed(1)} ms`;

function time(fn, runs = 5) {
  const took = [];
  let result;
  for (let i = 0; i < runs; i += 1) {
    const t = performance.now();
    result = fn();
    took.push(performance.now() - t);
  }
  return { ...stats(took), result };
}

// One face whose character map has one encoding record on one subtable of `length` bytes at
// offset 40; the caller fills the subtable.
function oneSubtableFont(length, platform, encoding) {
  const bytes = new Uint8Array(40 + length);
  const v = new DataView(bytes.buffer);
  v.setUint32(0, 0x00010000);
  v.setUint16(4, 1);
  v.setUint32(12, 0x636d6170);
  v.setUint32(20, 28);
  v.setUint16(30, 1);
  v.setUint16(32, platform);
  v.setUint16(34, encoding);
  v.setUint32(36, 12);
  return { bytes, v, at: 40 };
}

// A format 12 table of `count` groups, each over the whole code space.
function fullRangeGroupsFont(count) {
  const length = 16 + 12 * count;
  const { bytes, v, at } = oneSubtableFont(length, 3, 10);
  v.setUint16(at, 12);
  v.setUint32(at + 4, length);
  v.setUint32(at + 12, count);
  for (let i = 0; i < count; i += 1) {
    v.setUint32(at + 16 + 12 * i + 4, 0x10ffff);
    v.setUint32(at + 16 + 12 * i + 8, 1 + i);
  }
  return bytes;
}

// A format 4 table filling its 64 KiB with overlapping full-range segments that all read glyph
// arrays: the most per-code work a format 4 table can ask for.
function worstFormat4Font() {
  const segments = 4096;
  const length = 0xfffe;
  const { bytes, v, at } = oneSubtableFont(length, 3, 1);
  v.setUint16(at, 4);
  v.setUint16(at + 2, length);
  v.setUint16(at + 6, 2 * segments);
  const ends = at + 14;
  const starts = ends + 2 * segments + 2;
  const ranges = starts + 4 * segments;
  for (let i = 0; i < segments; i += 1) {
    v.setUint16(ends + 2 * i, 0xfffe);
    v.setUint16(starts + 2 * i, 0);
    v.setUint16(ranges + 2 * i, 2 * (segments - i));
  }
  for (let p = ranges + 2 * segments; p + 1 < at + length; p += 2) v.setUint16(p, 1);
  return bytes;
}

function cmapFigures() {
  const hangul = fs.readFileSync(new URL('../app/assets/embedded_vanilla.ttf', import.meta.url));
  const dataUrl = `data:font/ttf;base64,${hangul.toString('base64')}`;
  const decode = time(() => dataUrlToBytes(dataUrl));
  const parse = time(() => parseFontCmap(hangul));
  console.log(`character map, 4 MB Hangul font (${(hangul.length / 1048576).toFixed(1)} MiB, ${parse.result.length} codes):`);
  console.log(`  data URL to bytes  median ${ms(decode.median)}, max ${ms(decode.max)}`);
  console.log(`  character map      median ${ms(parse.median)}, max ${ms(parse.max)}`);
  const groups = fullRangeGroupsFont(0x200000);
  const crafted = time(() => parseFontCmap(groups), 3);
  console.log(`crafted: 2,097,152 full-range format 12 groups (${(groups.length / 1048576).toFixed(1)} MiB): median ${ms(crafted.median)}, max ${ms(crafted.max)}`);
  const f4 = worstFormat4Font();
  const format4 = time(() => parseFontCmap(f4), 3);
  console.log(`crafted: 4,096 full-range format 4 segments with glyph arrays: median ${ms(format4.median)}, max ${ms(format4.max)}`);
  console.log('crafted, at about 1, 8 and 64 MiB (time per MiB; steps of work; whole or stopped by the budget):');
  for (const [name, build] of CRAFTED) {
    for (const size of [1, 8, 64]) {
      const { bytes } = build(size * 1048576);
      const report = {};
      const run = time(() => parseFontCmap(bytes, report), 3);
      const mib = bytes.length / 1048576;
      console.log(`  ${name}, ${mib.toFixed(2)} MiB: median ${ms(run.median)} (${ms(run.median / mib)} per MiB), ${report.work} steps, ${report.complete ? 'whole' : 'stopped'}`);
    }
  }
}

// A fake host: 500 installed fonts; the output font is a synthetic one covering 65,000 codes.
function fakeHostInit() {
  const rows = [];
  for (let i = 0; i < 500; i += 1) rows.push({ family_name: `Font ${i}`, file_name: `font_${i}.ttf`, path: `/usr/share/fonts/font_${i}.ttf` });
  const wideFont = () => {
    // format 12: U+0020..U+D7FF, U+E000..U+FFFD, then U+10000 onwards up to 65,000 codes in all
    const groups = [[0x20, 0xd7ff], [0xe000, 0xfffd]];
    const first = (0xd7ff - 0x20 + 1) + (0xfffd - 0xe000 + 1);
    groups.push([0x10000, 0x10000 + (65000 - first) - 1]);
    const length = 16 + 12 * groups.length;
    const bytes = new Uint8Array(40 + length);
    const v = new DataView(bytes.buffer);
    v.setUint32(0, 0x00010000); v.setUint16(4, 1); v.setUint32(12, 0x636d6170); v.setUint32(20, 28);
    v.setUint16(30, 1); v.setUint16(32, 3); v.setUint16(34, 10); v.setUint32(36, 12);
    v.setUint16(40, 12); v.setUint32(44, length); v.setUint32(52, groups.length);
    groups.forEach(([a, b], i) => { v.setUint32(56 + 12 * i, a); v.setUint32(60 + 12 * i, b); v.setUint32(64 + 12 * i, 1); });
    let binary = '';
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return `data:font/ttf;base64,${btoa(binary)}`;
  };
  const answers = {
    read_settings_json: JSON.stringify({ version: 3, preferences: { defaultRendering: { fontSource: 'custom', fontPath: '/fonts/wide.ttf', fontFileName: 'wide.ttf' } } }),
    list_system_fonts: rows,
    take_pending_open_file_paths: [],
  };
  window.glsmHost = {
    invoke(command, args) {
      if (command === 'file_exists') return Promise.resolve(args.path === '/fonts/wide.ttf');
      if (command === 'read_font_file_data_url') return Promise.resolve(wideFont());
      return Promise.resolve(command in answers ? answers[command] : null);
    },
    listen() { return Promise.resolve(() => {}); },
    currentWindow: { label: 'main', onCloseRequested() { return Promise.resolve(() => {}); }, onFileDrop() { return Promise.resolve(() => {}); } },
  };
}

// Scrolls an element in steps, one per animation frame, and answers the frame intervals.
function scrollFrames([selector, steps, stepPx]) {
  return new Promise((resolve) => {
    const el = document.querySelector(selector);
    const times = [];
    let last = performance.now();
    let i = 0;
    const frame = (now) => {
      times.push(now - last);
      last = now;
      if (i >= steps) {
        resolve(times.slice(1));
        return;
      }
      el.scrollTop += stepPx;
      i += 1;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
}

async function scrollFigures() {
  const b = await startBrowser();
  try {
    const page = await b.openPage('/index.html', { init: `(${fakeHostInit.toString()})(); localStorage.clear();`, viewport: { width: 1400, height: 900 } });
    await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 20000 });
    await page.waitForFunction(() => /개 글꼴 표시/.test(document.getElementById('renderFontStatus').textContent));
    await page.click('#renderFontButton');
    const list = stats(await page.evaluate(scrollFrames, ['#renderFontViewport', 240, 60]));
    console.log(`font list, 503 rows, scrolled 60 px per frame: frame median ${ms(list.median)}, p95 ${ms(list.p95)}, max ${ms(list.max)}`);
    await page.keyboard.press('Escape');
    await page.click('#editorText');
    await page.keyboard.press('Control+g');
    await page.waitForFunction(async () => {
      const st = (await import('/src/unicodeDialog.js')).getUnicodeDialogState();
      return !st.loading && st.supportedCount >= 65000;
    }, null, { timeout: 30000 });
    const count = await page.evaluate(async () => (await import('/src/unicodeDialog.js')).getUnicodeDialogState().displayCount);
    const grid = stats(await page.evaluate(scrollFrames, ['.unicode-grid', 240, 400]));

    console.log(`Unicode grid, ${count} codes, scrolled 400 px per frame: frame median ${ms(grid.median)}, p95 ${ms(grid.p95)}, max ${ms(grid.max)}`);
    console.log('  (the synthetic output font has no outlines: every glyph comes from the system fallback, the worst case)');
  } finally {
    await b.close();
  }
}

cmapFigures();
await scrollFigures();
