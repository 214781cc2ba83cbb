// The preferences window on the real page: tabs, apply/cancel/OK, defaults, previews, the colour
// table, the key dialog, font pickers, export, import, reset and user-data deletion.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, waitUntil } from '../harness/browser.mjs';
import { fakeHostScript } from '../harness/fakeHost.mjs';
import { holdFrames, releaseFrames } from '../harness/frameGate.mjs';

// A fake host: settings writes, dialogs and the font commands answer from `window.__fake`.
const fakeHost = fakeHostScript(async (command, args, fake) => {
  if (fake.fail[command]) throw fake.fail[command];
  switch (command) {
    case 'read_settings_json': return fake.settings;
    case 'write_settings_json': fake.settings = args.content; return true;
    case 'get_default_save_directory': return '/home/u/Documents';
    case 'export_settings_json_dialog': fake.exported = args.content; return fake.exportPath;
    case 'import_settings_json_dialog': return fake.importContent === null ? null : { path: '/tmp/in.json', content: fake.importContent };
    case 'list_system_fonts': if (fake.fontListHeld) await fake.fontListHeld.promise; return fake.fonts;
    case 'get_user_font_directory': return '/home/u/.fonts';
    case 'select_font_file_dialog': return fake.fontDialog;
    case 'cache_custom_font': return { path: `/cache/fonts/${args.path.split('/').pop().replace(/\.ttf$/, '')}_20260305_070809.ttf` };
    case 'file_exists': return true;
    case 'read_font_file_data_url': throw 'no data here';
    case 'take_pending_open_file_paths': return [];
    default: return null;
  }
}, `Object.assign(fake, {
  settings: null, importContent: null, exportPath: '/tmp/out.json', fail: {}, fontDialog: null,
  fonts: [{ family_name: 'Noto Sans', file_name: 'NotoSans.ttf', path: '/usr/share/fonts/NotoSans.ttf' }],
  fontListHeld: null,
});
if (new URLSearchParams(location.search).has('holdFontList')) {
  let release;
  fake.fontListHeld = { promise: new Promise((resolve) => { release = resolve; }), release: () => release() };
}`);

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b.close(); });

async function openApp({ host = false, holdFontList = false } = {}) {
  const page = await b.openPage(holdFontList ? '/index.html?holdFontList' : '/index.html', host ? { init: fakeHost } : {});
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 20000 });
  return page;
}

async function openPrefs(page) {
  await page.evaluate(async () => {
    const p = await import('/src/preferences.js');
    window.__prefsClosed = false;
    p.showPreferencesDialog(() => { window.__applied = (window.__applied || 0) + 1; }).then(() => { window.__prefsClosed = true; });
  });
  await page.waitForSelector('.pref-window');
  // the font pickers' lists came (or their failure)
  await page.waitForFunction(() => [...document.querySelectorAll('.pref-font-status')].every((el) => !el.textContent.endsWith('불러오는 중...')));
}

// Waits until the alert slot shows something (a failure the step before reported).
const alerted = (page) => waitUntil(page, async () => {
  const slot = (await import('/src/statusBar.js')).getStatusSlot('alert');
  return Boolean(slot && slot.visible !== false && slot.value);
});

const prefs = (page) => page.evaluate(async () => (await import('/src/preferences.js')).getPreferences());
// The message slot, or the alert slot where errors go.
const status = (page) => page.evaluate(async () => {
  const bar = await import('/src/statusBar.js');
  return bar.getStatusSlot('message')?.value || '';
});
const alertText = (page) => page.evaluate(async () => {
  const bar = await import('/src/statusBar.js');
  const slot = bar.getStatusSlot('alert');
  return slot && slot.visible !== false ? slot.value || '' : '';
});
const clearAlert = (page) => page.evaluate(async () => (await import('/src/statusBar.js')).setStatusSlot('alert', undefined, { visible: false }));
const isOpen = (page) => page.evaluate(() => !!document.querySelector('.pref-window'));
const applyDisabled = (page) => page.$eval('.pref-apply', (el) => el.disabled);
const tab = (page, id) => page.click(`.pref-tab-button[data-tab="${id}"]`);
const field = (page, label) => page.evaluateHandle((text) => {
  const row = Array.from(document.querySelectorAll('.pref-window .pref-row')).find((r) => r.querySelector('.pref-row-label').textContent === text);
  return row.querySelector('input:not([type=range]), select');
}, label);
async function fill(page, label, value) {
  const handle = await field(page, label);
  await handle.fill(value);
}
const footer = (page, text) => page.click(`.pref-footer button:text-is("${text}")`);
const modalButton = (page, text) => page.click(`.modal-layer:last-child .modal-footer button:has-text("${text}")`);

test('apply is enabled by a change of the active tab; cancel resets that tab or closes; OK applies all', async () => {
  const page = await openApp();
  await openPrefs(page);
  assert.equal(await applyDisabled(page), true);
  await fill(page, '실행취소 히스토리 횟수', '150');
  assert.equal(await applyDisabled(page), false);
  await fill(page, '실행취소 히스토리 횟수', '100');
  assert.equal(await applyDisabled(page), true, 'back to the applied reading');

  // a change in the active tab: cancel resets only it and stays open
  await fill(page, '실행취소 히스토리 횟수', '150');
  await footer(page, '취소');
  assert.equal(await isOpen(page), true);
  assert.equal(await (await field(page, '실행취소 히스토리 횟수')).inputValue(), '100');
  assert.match(await status(page), /일반 설정 변경 취소/);

  // a change only in another tab: cancel closes and drops it
  await tab(page, 'save');
  await fill(page, '새 문서 제목', 'Draft ');
  await tab(page, 'general');
  await footer(page, '취소');
  await page.waitForFunction(() => window.__prefsClosed === true);
  assert.equal((await prefs(page)).newDocumentBaseName, '새 문서 ');

  // emptied recent limit and a blank base name through OK
  await page.evaluate(async () => (await import('/src/preferences.js')).addRecentDocument('/docs/a.txt'));
  await openPrefs(page);
  await fill(page, '최근 문서 저장 갯수', '');
  await tab(page, 'save');
  await fill(page, '새 문서 제목', '   ');
  assert.match(await page.$eval('.pref-example', (el) => el.textContent), /^예시명 : 새 문서 01$/);
  await footer(page, '확인');
  await page.waitForFunction(() => window.__prefsClosed === true);
  const after = await prefs(page);
  assert.equal(after.recentLimit, 0);
  assert.equal(after.newDocumentBaseName, '새 문서 ');
  assert.deepEqual(await page.evaluate(async () => (await import('/src/preferences.js')).getRecentDocuments()), []);
  assert.match(await status(page), /환경설정 적용 완료/);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test('live previews are undone by closing; the layout mark moves; defaults of a tab after a confirmation', async () => {
  const page = await openApp();
  const size = () => page.evaluate(() => document.documentElement.style.getPropertyValue('--toolbar-font-size'));
  const before = await size();
  await openPrefs(page);
  await fill(page, '도구모음 글꼴 크기', '16');
  assert.equal(await size(), '16pt');
  const layout = await field(page, '기본 레이아웃');
  await layout.selectOption('vertical');
  const labels = await page.$$eval('.pref-window .pref-row select option', (os) => os.map((o) => o.textContent).filter((t) => t.includes('(기본값)')));
  assert.ok(labels.includes('하단 편집창 (기본값)') && !labels.includes('좌측 편집창 (기본값)'), labels.join());
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.__prefsClosed === true);
  assert.equal(await size(), before || '10pt');
  assert.equal((await prefs(page)).defaultLayoutMode, 'right-editor');

  await openPrefs(page);
  await tab(page, 'rendering');
  await fill(page, '기본 글꼴 크기', '50');
  assert.equal(await (await field(page, '기본 줄 간격 크기')).inputValue(), '54', 'the line height follows the size');
  await footer(page, '기본값');
  await page.waitForSelector('.modal-layer:last-child .confirm-message');
  assert.match(await page.$eval('.modal-layer:last-child .confirm-message', (el) => el.textContent), /^편집창 탭의 설정값만 기본값으로/);
  await modalButton(page, '확인');
  assert.equal(await (await field(page, '기본 글꼴 크기')).inputValue(), '25');
  assert.match(await status(page), /편집창 설정 기본값 불러옴/);
  assert.equal((await prefs(page)).defaultRendering.fontSizePt, 25, 'defaults store nothing');
  await page.context().close();
});

test('colour table: a cleared name stops OK on the colour tab; moves keep checks under function-key rows; F3 moves', async () => {
  const page = await openApp();
  await page.evaluate(async () => {
    const p = await import('/src/preferences.js');
    const { defaultColorLinks } = await import('/src/colorPalette.js');
    const links = defaultColorLinks();
    links[3].shortcutKey = 'F3';
    links[5].shortcutKey = 'F1';
    p.setPreferences({ colorLinks: links });
  });
  await openPrefs(page);
  await tab(page, 'color');
  const rowNames = () => page.$$eval('.pref-color-row .pref-color-name', (els) => els.map((e) => e.textContent));
  // tips show at once on entry and hide on leaving
  await page.hover('.pref-color-row:nth-child(1) .pref-color-swatch');
  assert.deepEqual(await page.$eval('.pref-instant-tooltip', (el) => [el.hidden, el.textContent]), [false, '색상 선택']);
  await page.hover('.pref-color-count');
  assert.equal(await page.$eval('.pref-instant-tooltip', (el) => el.hidden), true);
  const first = await rowNames();
  assert.deepEqual(first.slice(0, 2), ['진홍', '검정'], 'function-key rows first, by F number');
  // check the last row and move it to the top
  const rows = await page.$$('.pref-color-row .pref-color-check');
  await rows[rows.length - 1].check();
  await page.click('.pref-color-tools button:text-is("맨 위로")');
  const moved = await rowNames();
  assert.equal(moved[2], first[first.length - 1]);
  assert.equal(await page.$eval('.pref-color-row:nth-child(3) .pref-color-check', (el) => el.checked), true);

  // F3 to the third row: the row that had it loses it, both keep their keys
  await page.click('.pref-color-row:nth-child(3) .pref-color-key');
  await page.waitForSelector('.pref-key-capture');
  await page.keyboard.press('Control+q');
  assert.match(await page.$eval('.pref-key-status', (el) => el.textContent), /Ctrl\/Alt\/Meta 조합은 지정하지 않습니다/);
  await page.keyboard.press('F3');
  assert.equal(await page.$eval('.pref-key-cap', (el) => el.textContent), 'F3');
  await page.keyboard.press('y');
  await page.waitForFunction(() => !document.querySelector('.pref-key-capture'));
  await footer(page, '적용');
  const links = (await prefs(page)).colorLinks;
  const withF3 = links.filter((l) => l.shortcutKey === 'F3');
  assert.equal(withF3.length, 1);
  assert.equal(withF3[0].name, first[first.length - 1]);
  assert.equal(links.find((l) => l.name === '검정').code, 'ÿc6', 'the old holder keeps its code');

  // a blank name stops OK with the alert, on the colour tab
  await tab(page, 'general');
  await page.evaluate(() => { window.__nameRow = 4; });
  await tab(page, 'color');
  await page.click('.pref-color-row:nth-child(5) .pref-color-name');
  await page.waitForSelector('.modal-layer:last-child .modal-input');
  await page.fill('.modal-layer:last-child .modal-input', '   ');
  await page.keyboard.press('Enter');
  await tab(page, 'general');
  await footer(page, '확인');
  await page.waitForSelector('.modal-layer:last-child .confirm-message');
  assert.equal(await page.$eval('.modal-layer:last-child .confirm-message', (el) => el.textContent), '색상 이름은 공백일 수 없습니다.');
  await modalButton(page, '확인');
  assert.equal(await page.$eval('.pref-tab-button.selected', (el) => el.dataset.tab), 'color');
  assert.equal(await page.$eval('.pref-color-row:nth-child(5)', (el) => el.classList.contains('pref-color-row-invalid')), true);
  assert.equal(await isOpen(page), true);
  await page.context().close();
});

test('colour table: the name dialog replaces the shown name with what is typed, also when the first key comes before a frame', async () => {
  const page = await openApp();
  await openPrefs(page);
  await tab(page, 'color');
  // the page's animation frames held back until the first key is in
  await holdFrames(page);
  await page.click('.pref-color-row:nth-child(2) .pref-color-name');
  await page.waitForSelector('.modal-layer:last-child .modal-input');
  await page.keyboard.type('A');
  await releaseFrames(page);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.keyboard.type('B');
  assert.equal(await page.inputValue('.modal-layer:last-child .modal-input'), 'AB');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.querySelector('.modal-layer .modal-input'));
  assert.equal(await page.$eval('.pref-color-row:nth-child(2) .pref-color-name', (el) => el.textContent), 'AB');
  await page.context().close();
});

test('import refuses other files, restores an own export; reset all keeps the shown theme', async () => {
  const page = await openApp({ host: true });
  await page.evaluate(async () => (await import('/src/preferences.js')).setPreferences({ undoHistoryLimit: 150, themeMode: 'day' }));
  await openPrefs(page);
  await footer(page, '설정 내보내기..');
  await page.waitForFunction(() => !!window.__fake.exported);
  const exported = await page.evaluate(() => window.__fake.exported);
  assert.equal(JSON.parse(exported).preferences.undoHistoryLimit, 150);

  for (const content of ['{"version":2,"preferences":{}}', '[1]', '{"other":true}', '{broken']) {
    await clearAlert(page);
    await page.evaluate((text) => { window.__fake.importContent = text; }, content);
    await footer(page, '설정 가져오기..');
    await alerted(page);
    assert.match(await alertText(page), content.startsWith('{broken') ? /^설정 가져오기 실패: / : /^설정 가져오기 실패: 지원하지 않는 설정 파일입니다$/, content);
    assert.equal((await prefs(page)).undoHistoryLimit, 150, content);
  }

  const shownTheme = await page.evaluate(() => document.documentElement.dataset.theme);
  await page.evaluate(() => localStorage.setItem('Glossmith.unicodeGlyphs.v1', '{"defaultCode":"2605"}'));
  await footer(page, '초기화');
  await modalButton(page, '확인');
  await waitUntil(page, async () => (await import('/src/preferences.js')).getPreferences().undoHistoryLimit === 100);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), shownTheme);
  assert.equal(await page.evaluate(() => localStorage.getItem('Glossmith.unicodeGlyphs.v1')), null);
  assert.equal(await (await field(page, '실행취소 히스토리 횟수')).inputValue(), '100');
  assert.match(await status(page), /전체 설정 초기화 완료/);

  await page.evaluate((text) => { window.__fake.importContent = text; }, exported);
  await footer(page, '설정 가져오기..');
  await waitUntil(page, async () => (await import('/src/preferences.js')).getPreferences().undoHistoryLimit === 150);
  assert.equal((await prefs(page)).themeMode, 'day');
  assert.equal(await (await field(page, '실행취소 히스토리 횟수')).inputValue(), '150', 'forms refilled');
  assert.match(await status(page), /설정 가져오기 완료/);
  await page.context().close();
});

test('font pickers: an installed font keeps its path in system mode; a browsed file is cached; Escape closes the panel first', async () => {
  const page = await openApp({ host: true });
  await openPrefs(page);
  await tab(page, 'rendering');
  await page.click('.pref-font-pick >> nth=1');
  await page.waitForSelector('.pref-font-panel:not([hidden]) .pref-font-row');
  await page.keyboard.press('Escape');
  assert.equal(await page.$$eval('.pref-font-panel:not([hidden])', (els) => els.length), 0);
  assert.equal(await isOpen(page), true, 'the window stays open');

  await page.click('.pref-font-pick >> nth=1');
  await page.waitForSelector('.pref-font-panel:not([hidden]) .pref-font-row');
  await page.click('.pref-font-panel:not([hidden]) .pref-font-row:has-text("Noto Sans")');
  await footer(page, '적용');
  let p = await prefs(page);
  assert.equal(p.customFontSelectionMode, 'system');
  assert.equal(p.defaultRendering.fontSource, 'custom');
  assert.equal(p.defaultRendering.fontPath, '/usr/share/fonts/NotoSans.ttf');
  assert.equal(await page.evaluate(() => window.__fake.calls.filter((c) => c.command === 'cache_custom_font').length), 0);

  // in system mode the path row is off until "직접 경로 사용"
  const browse = '.pref-row:has(.pref-row-label:text-is("대표 글꼴 경로")) button';
  assert.equal(await page.$eval(browse, (el) => el.disabled), true);
  await page.click('.pref-row:has(.pref-row-label:text-is("대표 글꼴 선택")) button:text-is("직접 경로 사용")');
  await page.evaluate(() => { window.__fake.fontDialog = '/home/u/My.ttf'; });
  await page.click(browse);
  await page.waitForFunction(() => window.__fake.calls.some((c) => c.command === 'cache_custom_font'));
  // the field shows the copy's path once the copy answered
  await page.waitForFunction(() => [...document.querySelectorAll('.pref-window .pref-row')]
    .find((r) => r.querySelector('.pref-row-label').textContent === '대표 글꼴 경로').querySelector('input').value.startsWith('/cache/'));
  assert.equal(await (await field(page, '대표 글꼴 경로')).inputValue(), '/cache/fonts/My_20260305_070809.ttf');
  await footer(page, '적용');
  p = await prefs(page);
  assert.equal(p.defaultRendering.fontPath, '/cache/fonts/My_20260305_070809.ttf');
  assert.equal(p.customFontSelectionMode, 'path');

  // a failing copy on apply stops it
  await fill(page, '대표 글꼴 경로', '/elsewhere/Other.ttf');
  await page.evaluate(() => { window.__fake.fail.cache_custom_font = 'disk full'; });
  await footer(page, '적용');
  await alerted(page);
  assert.match(await alertText(page), /^사용자 글꼴 캐시 저장 실패: disk full/);
  assert.equal((await prefs(page)).defaultRendering.fontPath, '/cache/fonts/My_20260305_070809.ttf');
  await page.context().close();
});

test('font picker: a focus moved while the font list loads stays where the user put it', async () => {
  const page = await openApp({ host: true, holdFontList: true });
  await page.evaluate(async () => { (await import('/src/preferences.js')).showPreferencesDialog(() => {}); });
  await page.waitForSelector('.pref-window');
  await tab(page, 'rendering');
  await page.click('.pref-font-pick >> nth=0');
  const panel = '.pref-font-panel:not([hidden])';
  await page.waitForSelector(`${panel} .pref-font-search:focus`);
  assert.match(await page.$eval(`${panel}`, (el) => el.textContent), /글꼴 목록을 불러오는 중/, 'the list is still on its way');
  // inside the gap the user moves on from the search box, then the list arrives
  await page.keyboard.press('Tab');
  const movedTo = await page.evaluate(() => { document.activeElement.dataset.movedTo = '1'; return document.activeElement.className; });
  assert.doesNotMatch(movedTo, /pref-font-search/);
  await page.evaluate(() => window.__fake.fontListHeld.release());
  await page.waitForSelector(`${panel} .pref-font-row:has-text("Noto Sans")`);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.movedTo), '1', 'the focus stays where Tab put it');
  await page.context().close();
});

test('without the host: export downloads the settings, import is unsupported, user-data deletion asks twice then fails', async () => {
  const page = await openApp();
  await openPrefs(page);
  const [download] = await Promise.all([page.waitForEvent('download'), footer(page, '설정 내보내기..')]);
  assert.equal(download.suggestedFilename(), 'glsm_settings.json');
  await footer(page, '설정 가져오기..');
  assert.match(await status(page), /브라우저 실행에서는 설정 가져오기를 지원하지 않습니다/);
  await page.click('.pref-danger-button');
  await page.waitForSelector('.modal-layer:last-child .confirm-message');
  assert.match(await page.$eval('.modal-layer:last-child .modal-title-text', (el) => el.textContent), /사용자 데이터 삭제/);
  await modalButton(page, '확인');
  await page.waitForFunction(() => document.querySelector('.modal-layer:last-child .modal-title-text')?.textContent.includes('최종 확인'));
  await modalButton(page, '확인');
  await page.waitForFunction(() => document.querySelector('.modal-layer:last-child .confirm-message')?.textContent === '프로그램이 종료됩니다.');
  await modalButton(page, '확인');
  await alerted(page);
  assert.match(await alertText(page), /^사용자 데이터 삭제 실패: /);
  await page.context().close();
});

test('editor panel: typing a new size scales the line height from the values the edit began with', async () => {
  const page = await openApp();
  const lineHeight = async () => (await field(page, '기본 줄 간격 크기')).inputValue();
  await openPrefs(page);
  await tab(page, 'rendering');
  const size = await field(page, '기본 글꼴 크기');
  await size.click({ clickCount: 3 });
  assert.equal(await size.evaluate((el) => el.value.slice(el.selectionStart, el.selectionEnd)), '25', 'the size is selected');
  // 2 reads as 6 on its way to 22; the result does not build on that
  await page.keyboard.type('22');
  assert.equal(await lineHeight(), '23.8', '27 × 22 / 25, to one decimal');
  // a size back as it began gives the line height back; an emptied size reads as the base
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  assert.equal(await lineHeight(), '27');
  await page.keyboard.type('50');
  assert.equal(await lineHeight(), '54');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('22');
  // the next edit begins from the line height the last one left, kept through leaving its field
  await (await field(page, '기본 줄 간격 크기')).focus();
  await (await field(page, '기본 줄 간격 크기')).evaluate((el) => el.blur());
  assert.equal(await lineHeight(), '23.8');
  await size.click({ clickCount: 3 });
  await page.keyboard.type('44');
  assert.equal(await lineHeight(), '47.6', '23.8 × 44 / 22');
  await footer(page, '확인');
  await page.waitForFunction(() => window.__prefsClosed === true);
  const stored = (await prefs(page)).defaultRendering;
  assert.deepEqual([stored.fontSizePt, stored.lineHeightPt], [44, 47.6]);

  // the stored decimal shows as it is when the window opens again
  await openPrefs(page);
  await tab(page, 'rendering');
  assert.equal(await lineHeight(), '47.6');
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
