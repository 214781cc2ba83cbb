// The clipboard rules in the real host: a coloured word copied from the editor view goes through the
// host's clipboard and comes back as text in the code view.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, makeIsolatedHome } from '../harness/hostDriver.mjs';

const home = makeIsolatedHome();
let host;
let page;

before(async () => {
  const dir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'glsm_settings.json'), JSON.stringify({ version: 3, preferences: { startMaximized: false } }));
  host = await startHost({ home });
  page = await host.connectPage('index.html');
  await page.waitFor('document.documentElement.dataset.pageReady === "true"');
  await page.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
});

after(async () => {
  page?.close();
  await host?.stop();
  home.remove();
});

const rawCode = () => page.evaluate('import("/src/state.js").then((m) => m.state.rawCode)');
const readHostClipboard = () => page.evaluate('window.glsmHost.invoke("read_clipboard_text", {})');

test('copy a coloured word from the editor view, paste it as text into the code view', async () => {
  await page.evaluate(`(async () => {
    const views = await import('/src/syncViews.js');
    views.setDocumentContent('ab \u00ffc1word\u00ffc0 cd', { source: 'session', dirty: false });
    const editor = document.getElementById('editorText');
    editor.focus();
    editor.setSelectionRange(3, 7);
  })()`);
  await page.evaluate('import("/src/menuBar.js").then((m) => m.runCommand("edit:copy"))');
  assert.equal(await readHostClipboard(), '\u00ffc1word');

  // the editor view's own copy (Ctrl+C) gives the same text
  await page.evaluate('window.glsmHost.invoke("write_clipboard_text", { text: "-" })');
  await page.send('Input.dispatchKeyEvent', {
    type: 'rawKeyDown', key: 'c', code: 'KeyC', windowsVirtualKeyCode: 67, modifiers: 2, commands: ['copy'],
  });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'c', code: 'KeyC', windowsVirtualKeyCode: 67, modifiers: 2 });
  await page.waitFor('window.glsmHost.invoke("read_clipboard_text", {}).then((t) => t !== "-")', { timeout: 5000 });
  assert.equal(await readHostClipboard(), '\u00ffc1word');

  await page.evaluate(`(() => {
    const code = document.getElementById('codeText');
    code.focus();
    code.setSelectionRange(code.value.length, code.value.length);
  })()`);
  await page.evaluate('import("/src/menuBar.js").then((m) => m.runCommand("edit:pastePlain"))');
  assert.equal(await rawCode(), 'ab \u00ffc1word\u00ffc0 cd\u00ffc1word');
  const views = await page.evaluate(`({
    code: document.getElementById('codeText').value,
    editor: document.getElementById('editorText').value,
  })`);
  assert.deepEqual(views, { code: 'ab \u00ffc1word\u00ffc0 cd\u00ffc1word', editor: 'ab word cdword' });
});
