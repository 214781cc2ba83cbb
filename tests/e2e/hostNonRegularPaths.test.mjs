// Paths that are not regular files (a named pipe, links to /dev/zero and /dev/null) in the real
// host: the reopen at start, the recent list, read_file_at_path and the open dialog refuse them at
// once, and the window comes up. Font folders holding a pipe or device links named like fonts are
// listed without them, and such a path chosen as a font is refused at once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost, makeIsolatedHome, waitForDialogTitle, answerWithin as within } from '../harness/hostDriver.mjs';
import { requireDesktop, startWindowManager } from '../harness/x11.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
requireDesktop();
const home = makeIsolatedHome();
const docs = path.join(home.home, 'docs');
const plain = path.join(docs, 'plain.txt');
const pipe = path.join(docs, 'pipe.txt');
const zero = path.join(docs, 'zero.txt');
const devNull = path.join(docs, 'null.txt');
const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const dataFonts = path.join(home.env.XDG_DATA_HOME, 'fonts');
const dotFonts = path.join(home.home, '.fonts');
const realFont = path.join(dataFonts, 'Real Face.ttf');
const fontPipe = path.join(dataFonts, 'x.ttf');
const specialFonts = [fontPipe, path.join(dotFonts, 'pipe-link.ttf'), path.join(dotFonts, 'nested', 'terminal.otf'),
  path.join(dotFonts, 'zero.ttc')];
let wm;
let host;
let page;

before(async () => {
  fs.mkdirSync(docs);
  fs.writeFileSync(plain, 'plain ÿc1text');
  execFileSync('mkfifo', [pipe]);
  fs.symlinkSync('/dev/zero', zero);
  fs.symlinkSync('/dev/null', devNull);
  fs.mkdirSync(path.join(dotFonts, 'nested'), { recursive: true });
  fs.mkdirSync(dataFonts, { recursive: true });
  fs.copyFileSync(path.join(repoRoot, 'app', 'assets', 'embedded_fallback.ttf'), realFont);
  const settingsDir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(settingsDir, { recursive: true });
  fs.writeFileSync(path.join(settingsDir, 'glsm_settings.json'), JSON.stringify({
    version: 3,
    preferences: { startMaximized: false, systemTrayEnabled: false },
    recentDocuments: [pipe, zero, plain].map((p) => ({ path: p })),
    openDocumentPaths: [pipe, zero, devNull, plain],
  }));
  wm = startWindowManager();
  host = await startHost({ home });
});

after(async () => {
  page?.close();
  await host?.stop();
  wm?.kill();
  home.remove();
});


// The command's answer and how long it took.
const timedInvoke = (command, args) => within(5000, page.evaluate(`(() => {
    const started = performance.now();
    return window.glsmHost.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
      .then((value) => ({ value }), (error) => ({ error: String(error) }))
      .then((answer) => ({ ...answer, ms: performance.now() - started }));
  })()`), command);

test('a pipe and device links among the documents to reopen: the window comes up with the plain file only', async () => {
  page = await within(45000, (async () => {
    const connected = await host.connectPage('index.html');
    await connected.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 30000 });
    await connected.waitFor('document.visibilityState === "visible"', { timeout: 30000 });
    return connected;
  })(), 'the main window');
  const open = await within(5000, page.evaluate('import("/src/state.js").then((m) => m.listDocuments().map((d) => [d.currentFilePath, d.documentText]))'), 'the open documents');
  assert.deepEqual(open, [[plain, 'plain ÿc1text']]);
});

test('read_file_at_path refuses a pipe and a /dev/zero link within a second, naming the kind', async () => {
  for (const [file, kind] of [[pipe, 'a named pipe'], [zero, 'a device'], [devNull, 'a device'], [docs, 'a folder']]) {
    const answer = await timedInvoke('read_file_at_path', { path: file });
    assert.equal(answer.error, `not a regular file: the path names ${kind}`, file);
    assert.ok(answer.ms < 1000, `${file}: ${answer.ms} ms`);
  }
});

test('the recent list shows the error at once', async () => {
  for (const [file, kind] of [[pipe, 'a named pipe'], [zero, 'a device']]) {
    const started = Date.now();
    const opened = await within(5000, page.evaluate(`import("/src/fileMenu.js").then((m) => m.openRecent(${JSON.stringify(file)}))`), 'openRecent');
    assert.equal(opened, false);
    assert.ok(Date.now() - started < 1000);
    const status = await page.evaluate('document.getElementById("statusBar").textContent');
    assert.ok(status.includes(`not a regular file: the path names ${kind}`), status);
  }
});

test('the open dialog answers the error for a chosen pipe', async () => {
  const answer = page.evaluate(`window.glsmHost.invoke('open_file_dialog', { startDir: ${JSON.stringify(docs)} })
    .then((value) => ({ value }), (error) => ({ error: String(error), at: Date.now() }))`);
  await waitForDialogTitle();
  for (const step of [{ key: 'ctrl+a' }, { type: 'pipe.txt' }]) {
    if (step.type) execFileSync('xdotool', ['type', '--delay', '20', step.type]);
    if (step.key) execFileSync('xdotool', ['key', step.key]);
    // pacing, not a wait for a result: the dialog's name completer takes each step before the next
    await sleep(150);
  }
  const chosenAt = Date.now();
  execFileSync('xdotool', ['key', 'Return']);
  const result = await within(5000, answer, 'open_file_dialog');
  assert.equal(result.error, 'not a regular file: the path names a named pipe');
  assert.ok(result.at - chosenAt < 1000, `${result.at - chosenAt} ms`);
  assert.deepEqual(await timedInvoke('file_exists', { path: plain }).then((a) => a.value), true);
});

// They appear while the program runs: the system's own font library, which the program's toolkit
// asks at start, waits on a pipe in these folders as well.
test('font folders with a pipe and device links named like fonts: the list answers without them', async () => {
  execFileSync('mkfifo', [fontPipe]);
  fs.symlinkSync(fontPipe, specialFonts[1]);
  fs.symlinkSync('/dev/tty', specialFonts[2]);
  fs.symlinkSync('/dev/zero', specialFonts[3]);
  const answer = await timedInvoke('list_system_fonts', {});
  assert.equal(answer.error, undefined);
  const inHome = answer.value.filter((f) => f.path.startsWith(home.home));
  assert.deepEqual(inHome.map((f) => f.path), [realFont]);
  assert.ok(inHome[0].face_family, 'the real font is read for its face');
  assert.ok(fs.statSync(fontPipe).isFIFO());
});

test('a pipe or a device chosen as a font file is refused at once', async () => {
  for (const file of specialFonts) {
    for (const command of ['read_font_file_data_url', 'cache_custom_font']) {
      const answer = await timedInvoke(command, { path: file, role: 'primary' });
      assert.equal(answer.error, 'font file not found', `${command} ${file}`);
      assert.ok(answer.ms < 1000, `${command} ${file}: ${answer.ms} ms`);
    }
  }
});
