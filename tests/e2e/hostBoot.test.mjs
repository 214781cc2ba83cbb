import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';

const home = makeIsolatedHome();
let host;
after(async () => {
  await host?.stop();
  home.remove();
});

test('the host serves index.html and its modules from the embedded table', async () => {
  host = await startHost({ home });
  const page = await host.connectPage('index.html');
  try {
    await page.waitFor('document.readyState === "complete"');
    assert.equal(await page.evaluate('location.href'), 'glsm://app/index.html');
    assert.equal(await page.waitFor('document.documentElement.dataset.pageReady'), 'true');

    // pageReady is written by src/main.js, so the module ran; importing it again yields its exports.
    const scripts = await page.evaluate('[...document.scripts].map((s) => s.src)');
    assert.ok(scripts.includes('glsm://app/src/main.js'), scripts.join(', '));
    assert.equal(await page.evaluate('import("/src/main.js").then((m) => typeof m)'), 'object');

    // The page can read its own files, and a path that is not a key gets nothing.
    const probe = await page.evaluate(`new Promise((resolve) => {
      const get = (url) => new Promise((done) => {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', url);
        xhr.onload = () => done({ status: xhr.status, length: xhr.responseText.length });
        xhr.onerror = () => done({ status: 'error' });
        xhr.send();
      });
      Promise.all([get('/style.css'), get('/missing.js'), get('/Index.html')]).then(resolve);
    })`);
    assert.equal(probe[0].status, 200);
    assert.ok(probe[0].length > 0);
    assert.notEqual(probe[1].status, 200);
    assert.notEqual(probe[2].status, 200);
  } finally {
    page.close();
  }
});
