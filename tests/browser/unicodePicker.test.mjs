// The Unicode picker in the real main page: the grid over the output font's character map, keys,
// edit mode with its menu, and the favourites file through a fake host's dialogs.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, waitUntil } from '../harness/browser.mjs';
import { fakeHostScript } from '../harness/fakeHost.mjs';
import * as sfnt from '../harness/sfnt.mjs';
import { sharedGlyphArrayFormat4, overlappingFaces } from '../harness/craftedFonts.mjs';
import { holdFrames, releaseFrames } from '../harness/frameGate.mjs';

async function pickerHostAnswer(command, args, fake) {
  switch (command) {
    case 'read_settings_json': return fake.settings;
    case 'write_settings_json': fake.settings = args.content; return null;
    case 'list_system_fonts': return [];
    case 'file_exists': return args.path === '/fonts/broken.ttf' || args.path === '/fonts/chosen.ttf';
    case 'read_font_file_data_url':
      if (args.path === '/fonts/chosen.ttf' && fake.fontUrl) return fake.fontUrl;
      throw 'font file not found';
    case 'open_file_dialog': return fake.openAnswer;
    case 'save_file_dialog': fake.saved = args; return fake.saveAnswer;
    case 'take_pending_open_file_paths': return [];
    default: return null;
  }
}

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b.close(); });

async function openPicker(settings) {
  const init = `${fakeHostScript(pickerHostAnswer, `fake.settings = ${JSON.stringify(JSON.stringify(settings || {}))}; fake.openAnswer = null; fake.saveAnswer = null;`)} localStorage.clear();`;
  const page = await b.openPage('/index.html', { init, viewport: { width: 1280, height: 860 } });
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 20000 });
  await page.click('#editorText');
  await page.keyboard.press('Control+g');
  await page.waitForSelector('.unicode-window');
  await waitUntil(page, async () => !(await import('/src/unicodeDialog.js')).getUnicodeDialogState().loading);
  return page;
}

const state = (page) => page.evaluate(async () => (await import('/src/unicodeDialog.js')).getUnicodeDialogState());
const slot = (page, id) => page.evaluate(async (key) => ((await import('/src/statusBar.js')).getStatusSlot(key) || {}).value, id);
const editorText = (page) => page.evaluate(async () => (await import('/src/state.js')).getActiveDocument().documentText);
const cell = (code) => `.unicode-cell[data-code="${code}"]`;

test('the grid lists favourites, the default and the output font codes, building only the rows in view', async () => {
  const page = await openPicker();
  assert.deepEqual(page.pageErrors, []);
  const st = await state(page);
  assert.ok(st.supportedCount > 10000, 'the built-in font covers the Hangul syllables');
  assert.equal(st.selectedCode, '2060');
  assert.equal(await page.textContent('.unicode-font-name'), '[GLS 내장] Vanilla');
  assert.match(await page.textContent('.unicode-summary-right'), /^즐겨찾기 197개 · 현재 폰트 지원 [0-9,]+개$/);
  const built = () => page.$$eval('.unicode-cell', (els) => els.length);
  const columns = await page.$eval('.unicode-grid', (g) => Math.max(1, Math.floor((g.clientWidth - 16 + 8) / 82)));
  const rowsInView = await page.$eval('.unicode-grid', (g) => Math.ceil(g.clientHeight / 86));
  assert.ok((await built()) <= (rowsInView + 5) * columns, `${await built()} cells`);
  await page.$eval('.unicode-grid', (g) => { g.scrollTop = g.scrollHeight / 2; });
  await page.waitForFunction((before) => document.querySelector('.unicode-cell')?.dataset.code !== before, '2060');
  assert.ok((await built()) <= (rowsInView + 9) * columns);
  // An uncovered favourite shows no glyph; a covered one does.
  await page.$eval('.unicode-grid', (g) => { g.scrollTop = 0; });
  await page.waitForSelector(cell('E031'));
  assert.equal(await page.textContent(`${cell('E031')} .unicode-glyph`), '');
  assert.equal(await page.getAttribute(cell('E031'), 'data-tip'), '현재 출력 폰트에서는 이 글리프를 지원하지 않습니다.');
});

test('a click in the grid between cells gives the grid the keys', async () => {
  const page = await openPicker();
  // the focus elsewhere (the editor), then a press on the grid where no cell is
  const gap = await page.evaluate(() => {
    document.getElementById('editorText').focus();
    const layer = document.querySelector('.unicode-grid-layer');
    const r = layer.getBoundingClientRect();
    for (let y = r.top + 2; y < r.bottom; y += 3) {
      for (let x = r.left + 2; x < r.right; x += 3) if (document.elementFromPoint(x, y) === layer) return { x, y };
    }
    return null;
  });
  assert.ok(gap, 'the grid has room between its cells');
  await page.mouse.click(gap.x, gap.y);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'unicode-grid');
  await page.keyboard.press('End');
  assert.notEqual((await state(page)).selectedCode, '2060');
  // the grid scrolled to its end, where the selected code is the last cell
  await page.waitForFunction(async () => {
    const cells = document.querySelectorAll('.unicode-grid-layer .unicode-cell');
    const { selectedCode } = (await import('/src/unicodeDialog.js')).getUnicodeDialogState();
    return cells.length > 0 && cells[cells.length - 1].dataset.code === selectedCode;
  });
});

test('keys move and insert; a double click inserts and the picker stays open', async () => {
  const page = await openPicker();
  await page.evaluate(async () => (await import('/src/unicodeStore.js')).saveGlyphSettings({ favoriteCodes: ['0041', '0042'], defaultCode: '2060' }));
  await page.click('.unicode-close');
  await page.keyboard.press('Control+g');
  await waitUntil(page, async () => !(await import('/src/unicodeDialog.js')).getUnicodeDialogState().loading);
  assert.equal((await state(page)).selectedCode, '2060');
  await page.keyboard.press('Home');
  assert.equal((await state(page)).selectedCode, '0041');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  assert.equal(await editorText(page), 'B');
  await page.dblclick(cell('0041'));
  assert.equal(await editorText(page), 'BA');
  assert.equal(await page.isVisible('.unicode-window'), true);
  assert.equal(await page.textContent('.unicode-preview-code'), 'U+0041');
  assert.equal(await page.textContent('.unicode-preview-output'), 'A');

  await page.click('.unicode-default');
  assert.equal(await slot(page, 'message'), '기본 글리프 U+0041 지정');
  assert.equal(await page.textContent('.unicode-default'), '기본값 해제');
  await page.click('.unicode-default');
  assert.equal((await state(page)).defaultCode, '2060');
  await page.click('.unicode-default');
  assert.equal(await slot(page, 'message'), '기본 글리프 U+2060 지정', 'setting the default that already is keeps it');
});

// Closing a tool window hands the focus back to the document in the next frame; a window opened
// before that frame keeps the focus, whether a key or the program opened it, and so does a field a
// press put the focus into.
test('a tool window opened or a field pressed before the frame after the picker closed keeps the focus', async () => {
  const page = await openPicker();
  const reopen = {
    'Ctrl+G': () => page.keyboard.press('Control+g'),
    'a menu command': () => page.evaluate(async () => (await import('/src/textCleanupDialog.js')).openTextCleanupDialog()),
  };
  const focusInWindow = () => page.evaluate(() => {
    const win = document.querySelector('.floating-window');
    return Boolean(win && win.contains(document.activeElement));
  });
  for (const [how, open] of Object.entries(reopen)) {
    if (!(await page.isVisible('.unicode-window'))) {
      await page.evaluate(async () => (await import('/src/floatingWindow.js')).closeFloatingWindow(document.querySelector('.floating-window')));
      await page.click('#editorText');
      await page.keyboard.press('Control+g');
      await page.waitForSelector('.unicode-window');
    }
    await holdFrames(page);
    await page.click('.unicode-close');
    await open();
    await page.waitForSelector('.floating-window');
    assert.ok((await releaseFrames(page)) > 0, `${how}: the focus after the close waited for a frame`);
    assert.equal(await focusInWindow(), true, how);
  }
  // a press that moved the focus elsewhere (the font list's search field) keeps it there
  await page.evaluate(async () => (await import('/src/floatingWindow.js')).closeFloatingWindow(document.querySelector('.floating-window')));
  await page.click('#editorText');
  await page.keyboard.press('Control+g');
  await page.waitForSelector('.unicode-window');
  await holdFrames(page);
  await page.click('.unicode-close');
  await page.click('#renderFontButton');
  const moved = await page.evaluate(() => document.activeElement && document.activeElement.outerHTML.slice(0, 80));
  assert.notEqual(await page.evaluate(() => document.activeElement.id), 'editorText', 'the press moved the focus');
  await releaseFrames(page);
  assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.outerHTML.slice(0, 80)), moved);
  await page.keyboard.press('Escape');

  // with nothing in between the focus goes back to the editor
  await page.evaluate(async () => (await import('/src/floatingWindow.js')).closeFloatingWindow(document.querySelector('.floating-window')));
  await page.click('#editorText');
  await page.keyboard.press('Control+g');
  await page.waitForSelector('.unicode-window');
  await page.click('.unicode-close');
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'editorText');
  assert.deepEqual(page.pageErrors, []);
});

test('edit mode: shift range, the cell menu removes with confirmation, stars add', async () => {
  const page = await openPicker();
  await page.evaluate(async () => (await import('/src/unicodeStore.js')).saveGlyphSettings({ favoriteCodes: ['0041', '0042', '0043', '0044'], defaultCode: '2060' }));
  await page.click('.unicode-close');
  await page.keyboard.press('Control+g');
  await waitUntil(page, async () => !(await import('/src/unicodeDialog.js')).getUnicodeDialogState().loading);
  assert.equal(await page.isDisabled('.unicode-insert'), false);
  await page.click('.unicode-edit');
  assert.equal(await page.isDisabled('.unicode-insert'), true);
  await page.click(cell('0041'));
  await page.click(cell('0043'), { modifiers: ['Shift'] });
  assert.deepEqual((await state(page)).selectedCodes, ['0041', '0042', '0043']);
  await page.click(cell('0042'), { modifiers: ['Control'] });
  assert.deepEqual((await state(page)).selectedCodes, ['0041', '0043']);
  await page.click(cell('0043'), { button: 'right' });
  await page.click('.unicode-cell-menu-item:has-text("즐겨찾기 해제")');
  assert.equal(await page.textContent('.modal-window .confirm-message'), '선택한 2개 글리프를 즐겨찾기에서 해제하시겠습니까?\nU+0041, U+0043');
  await page.click('.modal-footer button:has-text("확인")');
  await waitUntil(page, async () => (await import('/src/unicodeDialog.js')).getUnicodeDialogState().favoriteCodes.length === 2);
  assert.deepEqual((await state(page)).favoriteCodes, ['0042', '0044']);
  assert.equal(await slot(page, 'message'), '즐겨찾기에서 2개 해제');
  assert.equal(await page.isVisible(cell('0041')), true, 'a removed favourite the font covers stays listed');

  await page.click(`${cell('0041')} .unicode-star`);
  assert.deepEqual((await state(page)).favoriteCodes, ['0041', '0042', '0044']);
  await page.keyboard.press('Delete');
  await page.click('.modal-footer button:has-text("확인")');
  await waitUntil(page, async () => (await import('/src/unicodeDialog.js')).getUnicodeDialogState().favoriteCodes.length === 2);
  await page.click('.unicode-edit');
  assert.deepEqual((await state(page)).selectedCodes, []);
});

test('import and export of the favourites file', async () => {
  const page = await openPicker();
  await page.evaluate(() => {
    window.__fake.openAnswer = { path: '/home/u/fav.txt', content: '# GLSM_UNICODE_FAVORITES v1\nE031\n\\uE032\n0xe033\nu+E034\n# note\n' };
  });
  await page.click('.unicode-import');
  await waitUntil(page, async () => (await import('/src/unicodeDialog.js')).getUnicodeDialogState().favoriteCodes.length === 4);
  assert.deepEqual((await state(page)).favoriteCodes, ['E031', 'E032', 'E033', 'E034']);
  assert.equal(await slot(page, 'message'), '유니코드 즐겨찾기 불러오기 완료: 4개 복원');

  await page.evaluate(() => {
    window.__fake.openAnswer = { path: '/home/u/bad.txt', content: '# GLSM_UNICODE_FAVORITES v1\nE031\nD800\n110000\n' };
  });
  await page.click('.unicode-import');
  await page.waitForSelector('.modal-window .confirm-message');
  assert.equal(await page.textContent('.modal-window .confirm-message'), '잘못된 주소가 있습니다. 문제 줄: 3, 4');
  await page.click('.modal-footer button');
  assert.deepEqual((await state(page)).favoriteCodes, ['E031', 'E032', 'E033', 'E034'], 'nothing imported');

  await page.evaluate(() => { window.__fake.saveAnswer = '/home/u/out.txt'; });
  await page.click('.unicode-export');
  await page.waitForFunction(() => window.__fake.saved);
  const saved = await page.evaluate(() => window.__fake.saved);
  assert.equal(saved.suggestedName, 'glsm_unicode_favorites.txt');
  assert.equal(saved.content.split('\n').slice(3).join('\n'), 'U+E031\nU+E032\nU+E033\nU+E034\n');
  assert.equal(await slot(page, 'message'), '유니코드 즐겨찾기 4개 내보내기 완료');
});

test('an unreadable output font leaves favourites and default with empty glyphs', async () => {
  const page = await openPicker({ version: 3, preferences: { defaultRendering: { fontSource: 'custom', fontPath: '/fonts/broken.ttf', fontFileName: 'broken.ttf' } } });
  const st = await state(page);
  assert.equal(st.supportedCount, 0);
  assert.equal(st.displayCount, st.favoriteCodes.length);
  assert.equal(await slot(page, 'alert'), '현재 폰트의 글리프 목록을 읽을 수 없습니다: font file not found');
  assert.equal(await page.textContent(`${cell('2060')} .unicode-glyph`), '');
});

test('a favourite change the storage refuses is reported, and the list stays as stored', async () => {
  const page = await openPicker();
  await page.evaluate(async () => (await import('/src/unicodeStore.js')).saveGlyphSettings({ favoriteCodes: ['0041', '0042'], defaultCode: '2060' }));
  await page.click('.unicode-close');
  await page.keyboard.press('Control+g');
  await waitUntil(page, async () => !(await import('/src/unicodeDialog.js')).getUnicodeDialogState().loading);
  await page.click('.unicode-edit');
  const stored = () => page.evaluate(async () => (await import('/src/unicodeStore.js')).getGlyphSettings().favoriteCodes);
  const refuse = (on) => page.evaluate((yes) => {
    if (!window.__setItem) window.__setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = yes
      ? function refused() { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); }
      : window.__setItem;
  }, on);
  const alert = () => page.evaluate(async () => (await import('/src/statusBar.js')).getStatusSlot('alert'));

  await refuse(true);
  // adding by its star
  await page.click(`${cell('0043')} .unicode-star`);
  let a = await alert();
  assert.equal(a.visible, true);
  assert.equal(a.value, '유니코드 즐겨찾기 저장 실패: The quota has been exceeded.');
  assert.deepEqual((await state(page)).favoriteCodes, ['0041', '0042']);
  assert.equal(await page.textContent(`${cell('0043')} .unicode-star`), '☆');
  // removing with Delete and its confirmation
  await page.click(cell('0041'));
  await page.keyboard.press('Delete');
  await page.click('.modal-footer button:has-text("확인")');
  await waitUntil(page, async () => (await import('/src/statusBar.js')).getStatusSlot('alert').visible
    && document.querySelector('.modal-window') === null);
  assert.deepEqual((await state(page)).favoriteCodes, ['0041', '0042']);
  assert.equal(await page.textContent(`${cell('0041')} .unicode-star`), '★');
  assert.deepEqual(await stored(), ['0041', '0042']);

  // the storage takes writes again: the same star adds
  await refuse(false);
  await page.click(`${cell('0043')} .unicode-star`);
  assert.deepEqual((await state(page)).favoriteCodes, ['0041', '0042', '0043']);
  assert.deepEqual(await stored(), ['0041', '0042', '0043']);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

// A font file the user chose: broken, hostile (read whole or in part), or drawing every code point.
// Each gets its message or its codes, the favourites stay, and no task of the page runs long.
test('a chosen font that is no font, is crafted to be slow, or draws every code point', async () => {
  const MiB = 1048576;
  const dataUrl = (bytes) => `data:font/ttf;base64,${Buffer.from(bytes).toString('base64')}`;
  const cases = [
    { name: 'text named like a font', bytes: new TextEncoder().encode('Not a font, only text with a font name.\n'.repeat(40)), error: 'no character map in the font file' },
    { name: 'format 4 segments sharing one glyph array', bytes: sharedGlyphArrayFormat4(8 * MiB).bytes, count: 16375, last: '3FF6' },
    { name: 'faces overlapping one directory', bytes: overlappingFaces(MiB).bytes, count: 26, last: '005A', alert: '현재 폰트의 문자표가 손상되어 일부만 읽었습니다.' },
    { name: 'every code point', bytes: sfnt.font(sfnt.characterMap([sfnt.groupsTable(12, [[0, 0x10ffff, 1]])], [[3, 10, 0]])), count: 0x110000 - 2048 - 1, last: '10FFFF' },
  ];
  const settings = { version: 3, preferences: { defaultRendering: { fontSource: 'custom', fontPath: '/fonts/chosen.ttf', fontFileName: 'chosen.ttf' } } };
  for (const c of cases) {
    const init = `${fakeHostScript(pickerHostAnswer, `fake.settings = ${JSON.stringify(JSON.stringify(settings))}; fake.openAnswer = null; fake.saveAnswer = null;`)} localStorage.clear();`;
    const page = await b.openPage('/index.html', { init, viewport: { width: 1280, height: 860 } });
    await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 20000 });
    await page.evaluate((url) => {
      window.__fake.fontUrl = url;
      window.__longest = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.__longest = Math.max(window.__longest, entry.duration);
      }).observe({ entryTypes: ['longtask'] });
    }, dataUrl(c.bytes));
    await page.click('#editorText');
    await page.keyboard.press('Control+g');
    await page.waitForSelector('.unicode-window');
    await waitUntil(page, async () => !(await import('/src/unicodeDialog.js')).getUnicodeDialogState().loading, undefined, { timeout: 60000 });
    // the long-task entry of the reading is reported after the task; a frame later it is in
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    const st = await state(page);
    assert.ok(st.favoriteCodes.length > 0 && st.displayCount >= st.favoriteCodes.length, `${c.name}: favourites kept`);
    if (c.error) {
      assert.equal(st.supportedCount, 0, c.name);
      assert.equal(await slot(page, 'alert'), `현재 폰트의 글리프 목록을 읽을 수 없습니다: ${c.error}`);
    } else {
      assert.equal(st.supportedCount, c.count, c.name);
      await page.click('.unicode-grid');
      await page.keyboard.press('End');
      assert.equal((await state(page)).selectedCode, c.last, `${c.name}: the last code ends the grid`);
      if (c.alert) assert.equal(await slot(page, 'alert'), c.alert);
    }
    // 100 ms per MiB of the file, over a floor for a loaded machine; the reader that read every
    // segment as asked spent 22 s on the 8 MiB file, and a list of every code point written out
    // took 2 s.
    const longest = await page.evaluate(() => window.__longest);
    assert.ok(longest < 100 * (c.bytes.length / MiB) + 800, `${c.name}: a task of ${Math.round(longest)} ms`);
    assert.deepEqual(page.pageErrors, [], c.name);
    await page.context().close();
  }
});
