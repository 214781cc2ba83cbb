// The host's peak memory while it answers one 64 MiB font file as a data URL to the page, and for
// crafted font files the time of the host's reading and of the page's work on its thread (the
// data URL decoded, the character maps read) in the host's engine. Prints figures; it is not a test. Needs a display: run under
// xvfb-run.
//
//   xvfb-run -a node bench/hostFontBench.mjs
import fs from 'node:fs';
import path from 'node:path';
import { startHost, makeIsolatedHome } from '../tests/harness/hostDriver.mjs';
import { CRAFTED } from '../tests/harness/craftedFonts.mjs';

const MIB = 1048576;

function peakKiB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return {
    hwm: Number(/VmHWM:\s+(\d+)/.exec(status)[1]),
    rss: Number(/VmRSS:\s+(\d+)/.exec(status)[1]),
  };
}

const home = makeIsolatedHome();
const font = path.join(home.home, 'big.ttf');
const fd = fs.openSync(font, 'w');
// Random bytes, so nothing along the way can shrink them.
const chunk = Buffer.alloc(MIB);
for (let i = 0; i < 64; i += 1) {
  for (let j = 0; j < MIB; j += 4) chunk.writeUInt32LE((Math.random() * 0x100000000) >>> 0, j);
  fs.writeSync(fd, chunk);
}
fs.closeSync(fd);

const host = await startHost({ home });
try {
  const page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"');
  const before = peakKiB(host.child.pid);
  const started = Date.now();
  const length = await page.evaluate(`window.glsmHost.invoke('read_font_file_data_url', { path: ${JSON.stringify(font)} }).then((url) => url.length)`);
  const took = Date.now() - started;
  const after = peakKiB(host.child.pid);
  console.log(`64 MiB font as a data URL: ${(length / MIB).toFixed(1)} MiB of text in ${took} ms`);
  console.log(`host peak resident memory: ${(before.hwm / 1024).toFixed(0)} MiB before, ${(after.hwm / 1024).toFixed(0)} MiB after (+${((after.hwm - before.hwm) / 1024).toFixed(0)} MiB); resident now ${(after.rss / 1024).toFixed(0)} MiB`);

  console.log('crafted fonts: the host reading the file as a data URL, then the page decoding it and reading its character maps:');
  for (const [name, build] of CRAFTED) {
    for (const size of [1, 8, 64]) {
      const { bytes } = build(size * MIB);
      const file = path.join(home.home, `crafted-${size}.ttf`);
      fs.writeFileSync(file, bytes);
      const figures = await page.evaluate(`import('./src/fontCmap.js').then(async (m) => {
        const started = performance.now();
        const url = await window.glsmHost.invoke('read_font_file_data_url', { path: ${JSON.stringify(file)} });
        const read = performance.now();
        const report = {};
        const count = m.parseFontCmap(m.dataUrlToBytes(url), report).length;
        return { host: read - started, page: performance.now() - read, count, complete: report.complete };
      })`);
      const mib = bytes.length / MIB;
      console.log(`  ${name}, ${mib.toFixed(2)} MiB: host ${figures.host.toFixed(0)} ms, page ${figures.page.toFixed(0)} ms (${(figures.page / mib).toFixed(1)} ms per MiB), ${figures.count} codes, ${figures.complete ? 'whole' : 'read in part'}`);
      fs.rmSync(file);
    }
  }
  page.close();
} finally {
  await host.stop();
  home.remove();
}
