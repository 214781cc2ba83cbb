// The host's web profile keeps local storage across runs under the application's own folders;
// developer tools open on request; exit_app ends the process with code 0.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';

const home = makeIsolatedHome();
after(() => home.remove());

async function mainPage(host) {
  const page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"');
  return page;
}

test('local storage survives a restart and lives in the per-user data folder', async () => {
  let host = await startHost({ home });
  try {
    const page = await mainPage(host);
    await page.evaluate(`localStorage.setItem('glsm-e2e-probe', 'kept ÿc4')`);
    // Leave the way the program does: the profile writes its storage out on the way.
    page.evaluate(`window.glsmHost.invoke('exit_app', {})`).catch(() => {});
    assert.deepEqual(await host.exited, { code: 0, signal: null });
    page.close();
  } finally {
    await host.stop();
  }
  const storage = path.join(home.env.XDG_DATA_HOME, 'com.brenmoor.glossmith', 'webview');
  assert.ok(fs.existsSync(storage), storage);
  assert.ok(fs.readdirSync(storage).length > 0);

  host = await startHost({ home });
  try {
    const page = await mainPage(host);
    assert.equal(await page.evaluate(`localStorage.getItem('glsm-e2e-probe')`), 'kept ÿc4');
    page.close();
  } finally {
    await host.stop();
  }
});

test('developer tools open on request and exit_app ends the process with code 0', async () => {
  const host = await startHost({ home });
  try {
    const page = await mainPage(host);
    const opened = await page.evaluate(`window.glsmHost.invoke('open_main_devtools', {})`);
    assert.equal(opened, null);
    // Asking again while they are open is fine.
    assert.equal(await page.evaluate(`window.glsmHost.invoke('open_main_devtools', {})`), null);
    page.evaluate(`window.glsmHost.invoke('exit_app', {})`).catch(() => {});
    const result = await Promise.race([
      host.exited,
      new Promise((resolve) => setTimeout(() => resolve('still running'), 15000)),
    ]);
    assert.deepEqual(result, { code: 0, signal: null });
  } finally {
    await host.stop();
  }
});
