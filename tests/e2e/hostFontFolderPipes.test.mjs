// A named pipe called like a font (and a link to one) already in the user's font folders when the real
// host starts: the system font library, which the toolkit and the web engine ask at start, would open
// it and wait for a writer forever. The window comes up, the font list answers, and the plain fonts
// beside the pipe stay reachable for that library.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost, makeIsolatedHome, answerWithin as within } from '../harness/hostDriver.mjs';
import { requireDesktop, startWindowManager } from '../harness/x11.mjs';

requireDesktop();
const home = makeIsolatedHome();
const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const dotFonts = path.join(home.home, '.fonts');
const dataFonts = path.join(home.env.XDG_DATA_HOME, 'fonts');
const fontPipe = path.join(dotFonts, 'x.ttf');
const pipeLink = path.join(dataFonts, 'mixed', 'pipe-link.otf');
const looseFont = path.join(dotFonts, 'Loose & <Face>.ttf');
const cleanFont = path.join(dataFonts, 'clean', 'Clean Face.ttf');
const guardFile = path.join(home.env.XDG_RUNTIME_DIR, 'font-scan-guard', 'fonts.conf');
let wm;
let host;
let page;

before(async () => {
  fs.mkdirSync(dotFonts, { recursive: true });
  fs.mkdirSync(path.join(dataFonts, 'mixed'), { recursive: true });
  fs.mkdirSync(path.join(dataFonts, 'clean'), { recursive: true });
  const font = path.join(repoRoot, 'app', 'assets', 'embedded_fallback.ttf');
  fs.copyFileSync(font, looseFont);
  fs.copyFileSync(font, cleanFont);
  execFileSync('mkfifo', [fontPipe]);
  fs.symlinkSync(fontPipe, pipeLink);
  const settingsDir = path.join(home.env.XDG_CONFIG_HOME, 'com.brenmoor.glossmith');
  fs.mkdirSync(settingsDir, { recursive: true });
  fs.writeFileSync(path.join(settingsDir, 'glsm_settings.json'), JSON.stringify({
    version: 3,
    preferences: { startMaximized: false, systemTrayEnabled: false },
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


test('the window comes up and the font list answers with the plain fonts only', async () => {
  page = await within(60000, (async () => {
    const connected = await host.connectPage('index.html', { timeout: 50000 });
    await connected.waitFor('document.documentElement.dataset.pageReady === "true"', { timeout: 50000 });
    return connected;
  })(), 'the main window');
  const answer = await within(10000, page.evaluate(`window.glsmHost.invoke('list_system_fonts', {})
    .then((value) => ({ value }), (error) => ({ error: String(error) }))`), 'list_system_fonts');
  assert.equal(answer.error, undefined);
  const inHome = answer.value.filter((f) => f.path.startsWith(home.home)).map((f) => f.path).sort();
  assert.deepEqual(inHome, [cleanFont, looseFont].sort());
  assert.ok(fs.statSync(fontPipe).isFIFO(), 'the pipe is left as it was');
});

test('the font library, given the host\'s configuration, lists the plain fonts and passes the pipe by', () => {
  const listed = execFileSync('fc-list', ['--format', '%{file}\n'], {
    env: { ...process.env, ...home.env, FONTCONFIG_FILE: guardFile },
    timeout: 20000,
    encoding: 'utf8',
  }).split('\n');
  assert.ok(listed.includes(cleanFont), 'the plain folder is scanned in place');
  // the plain file beside the pipe is reached through a link of the host's own
  const linked = listed.filter((f) => f.startsWith(path.dirname(guardFile)));
  assert.equal(linked.length, 1, listed.join('\n'));
  assert.equal(fs.realpathSync(linked[0]), looseFont);
  assert.ok(!listed.some((f) => f.endsWith('x.ttf') || f.endsWith('pipe-link.otf')));
  assert.ok(listed.some((f) => f.startsWith('/usr/share/fonts/')), 'the system folders are still scanned');
});
