// Layouts, splitter, themes and toolbar folds of the main page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { startBrowser } from '../harness/browser.mjs';

const SHOTS = process.env.GLSM_SHOT_DIR || '';
let b;
before(async () => {
  b = await startBrowser();
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
});
after(async () => {
  await b.close();
});

async function open(viewport = { width: 1200, height: 760 }) {
  const page = await b.openPage('/index.html', { viewport });
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 15000 });
  return page;
}

async function shot(page, name) {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png` });
}

function boxes(page) {
  return page.evaluate(() => {
    const rect = (sel) => {
      const el = document.querySelector(sel);
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return r.width && r.height ? { x: r.x, y: r.y, w: r.width, h: r.height } : null;
    };
    return {
      code: rect('.code-pane'),
      editor: rect('.editor-pane'),
      splitter: rect('#splitter'),
      codeStatus: rect('#codeStatusPane'),
      editorStatus: rect('#editorStatusPane'),
      area: rect('#splitLayout'),
    };
  });
}

async function statusText(page) {
  return page.evaluate(async () => (await import('/src/statusBar.js')).getStatusSlot('message')?.value);
}

async function chooseLayout(page, mode) {
  await page.click('.menu-group[data-menu="view"] > .menu-button');
  await page.click(`.menu-command[data-command="layout:${mode}"]`);
}

async function prefs(page) {
  return page.evaluate(async () => (await import('/src/preferences.js')).getPreferences());
}

test('the six layouts place the panes, the splitter and the status parts', async () => {
  const page = await open();
  // start layout: the default, editor left and code right
  let box = await boxes(page);
  assert.ok(box.editor.x < box.splitter.x && box.splitter.x < box.code.x, 'right-editor order');
  assert.equal(Math.round(box.splitter.w), 7);
  assert.ok(Math.abs(box.code.w - box.area.w * 0.3) < 2, `code share ${box.code.w}`);
  assert.ok(box.editorStatus.x < box.codeStatus.x);
  await shot(page, 'layout-right-editor');

  const cases = [
    ['split', (x) => x.code.x < x.splitter.x && x.splitter.x < x.editor.x && x.codeStatus.x < x.editorStatus.x],
    ['bottom-code', (x) => x.editor.y < x.splitter.y && x.splitter.y < x.code.y && Math.round(x.splitter.h) === 7
      && x.editorStatus.x < x.codeStatus.x && Math.abs(x.editorStatus.w - x.codeStatus.w) < 2],
    ['vertical', (x) => x.code.y < x.splitter.y && x.splitter.y < x.editor.y && x.codeStatus.x < x.editorStatus.x],
    ['editor-only', (x) => x.editor && !x.code && !x.splitter && x.editorStatus && !x.codeStatus],
    ['code-only', (x) => x.code && !x.editor && !x.splitter && x.codeStatus && !x.editorStatus],
  ];
  for (const [mode, check] of cases) {
    await chooseLayout(page, mode);
    box = await boxes(page);
    assert.ok(check(box), `${mode}: ${JSON.stringify(box)}`);
    const marks = await page.evaluate(() => ({
      select: document.getElementById('layoutModeSelect').value,
      current: document.querySelector('.current-layout-mode')?.dataset.layoutMode,
      orientation: document.getElementById('splitter').getAttribute('aria-orientation'),
    }));
    assert.equal(marks.select, mode);
    assert.equal(marks.current, mode);
    assert.equal(marks.orientation, mode === 'split' ? 'vertical' : 'horizontal');
    await shot(page, `layout-${mode}`);
  }
  // the single-pane splitter ignores double-clicks; the layout is never stored
  const before = await prefs(page);
  assert.equal(before.defaultLayoutMode, 'right-editor');
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true');
  box = await boxes(page);
  assert.ok(box.editor.x < box.code.x, 'after reload the default layout is back');
  await page.context().close();
});

test('the layout select and the default button switch and announce', async () => {
  const page = await open();
  const labels = await page.$$eval('#layoutModeSelect option', (options) => options.map((o) => o.textContent));
  assert.deepEqual(labels, ['좌측 편집창 (기본값)', '우측 편집창', '상단 편집창', '하단 편집창', '편집창만', '코드창만']);
  const menuLabels = await page.$$eval('.layout-menu-command .menu-command-label', (els) => els.map((e) => e.textContent));
  assert.deepEqual(menuLabels, ['좌측 편집창으로 보기 (현재 기본값)', '우측 편집창으로 보기', '상단 편집창으로 보기',
    '하단 편집창으로 보기', '편집창만 보기', '코드창만 보기']);
  await page.selectOption('#layoutModeSelect', 'vertical');
  assert.equal(await statusText(page), '레이아웃: 하단 편집창');
  await page.click('#layoutDefaultButton');
  assert.equal(await statusText(page), '기본값 레이아웃으로 전환: 좌측 편집창');
  assert.equal(await page.$eval('#layoutModeSelect', (s) => s.value), 'right-editor');
  await page.context().close();
});

async function splitterCenter(page) {
  const r = await page.$eval('#splitter', (el) => {
    const box = el.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  });
  return r;
}

function sideShare(page) {
  return page.evaluate(() => document.documentElement.style.getPropertyValue('--left-pane-width'));
}

test('a 1 px drag writes nothing; 2 px starts; only the finished drag is stored', async () => {
  const page = await open();
  const start = await prefs(page);
  const shareBefore = await sideShare(page);
  const c = await splitterCenter(page);

  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(c.x + 1, c.y);
  await page.mouse.up();
  assert.equal(await sideShare(page), shareBefore);
  assert.deepEqual(await prefs(page), start);

  // right-editor: dragging to the right narrows the code view on the right
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(c.x + 2, c.y);
  assert.equal(await page.evaluate(() => document.body.classList.contains('dragging-splitter')), true);
  await page.mouse.move(c.x + 120, c.y);
  const during = parseFloat(await sideShare(page));
  assert.ok(during < 30, `share ${during}`);
  assert.deepEqual(await prefs(page), start, 'nothing stored during the drag');
  await page.mouse.up();
  assert.equal(await statusText(page), '창 비율 조절 완료');
  const end = await prefs(page);
  assert.equal(end.leftPanePercent, Math.round(during * 10) / 10);
  const changed = Object.keys(end).filter((key) => JSON.stringify(end[key]) !== JSON.stringify(start[key]));
  assert.deepEqual(changed, ['leftPanePercent']);
  assert.equal(await page.evaluate(() => document.body.classList.contains('dragging-splitter')), false);

  // split: dragging to the right widens the code view on the left
  await chooseLayout(page, 'split');
  const c2 = await splitterCenter(page);
  await page.mouse.move(c2.x, c2.y);
  await page.mouse.down();
  await page.mouse.move(c2.x + 100, c2.y);
  await page.mouse.up();
  assert.ok(parseFloat(await sideShare(page)) > during);

  // a cancelled drag writes nothing and leaves the share where it was dragged
  const beforeCancel = await prefs(page);
  const c3 = await splitterCenter(page);
  await page.mouse.move(c3.x, c3.y);
  await page.mouse.down();
  await page.mouse.move(c3.x - 60, c3.y);
  const dragged = await sideShare(page);
  await page.$eval('#splitter', (el) => el.dispatchEvent(new PointerEvent('pointercancel', { pointerId: 1, bubbles: true })));
  assert.equal(await statusText(page), '창 비율 조절 취소');
  await page.mouse.up();
  assert.deepEqual(await prefs(page), beforeCancel);
  assert.equal(await sideShare(page), dragged);

  // double-click resets to the default and stores it
  await page.dblclick('#splitter');
  assert.equal(await sideShare(page), '30.0%');
  assert.equal((await prefs(page)).leftPanePercent, 30);
  assert.equal(await statusText(page), '좌우 창 비율 기본값으로 초기화');
  await page.context().close();
});

test('stacked drags write their own share', async () => {
  const page = await open();
  for (const [mode, key, variable, expectBigger] of [
    ['vertical', 'verticalCodePercent', '--vertical-code-height', true],
    ['bottom-code', 'bottomCodePercent', '--bottom-code-height', false],
  ]) {
    await chooseLayout(page, mode);
    const start = await prefs(page);
    const c = await splitterCenter(page);
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    await page.mouse.move(c.x, c.y + 60);
    await page.mouse.up();
    const share = parseFloat(await page.evaluate((v) => document.documentElement.style.getPropertyValue(v), variable));
    assert.equal(expectBigger, share > 20, `${mode} ${share}`);
    const end = await prefs(page);
    const changed = Object.keys(end).filter((k) => JSON.stringify(end[k]) !== JSON.stringify(start[k]));
    assert.deepEqual(changed, [key]);
  }
  await page.context().close();
});

for (const [width, low, high] of [[800, '18.4%', '71.6%'], [1000, '15.0%', '77.3%']]) {
  test(`the side share clamps at ${width} px`, async () => {
    const page = await open({ width, height: 700 });
    assert.equal(Math.round(await page.$eval('#splitLayout', (el) => el.getBoundingClientRect().width)), width);
    const c = await splitterCenter(page);
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    await page.mouse.move(width - 2, c.y);
    await page.mouse.up();
    assert.equal(await sideShare(page), low);
    const c2 = await splitterCenter(page);
    await page.mouse.move(c2.x, c2.y);
    await page.mouse.down();
    await page.mouse.move(1, c2.y);
    await page.mouse.up();
    assert.equal(await sideShare(page), high);
    assert.equal((await prefs(page)).leftPanePercent, parseFloat(high));
    await page.context().close();
  });
}

test('the side share is re-clamped when the window narrows, without storing it', async () => {
  const page = await open({ width: 1200, height: 700 });
  const c = await splitterCenter(page);
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(1, c.y);
  await page.mouse.up();
  assert.equal(await sideShare(page), '80.0%');
  await page.setViewportSize({ width: 800, height: 700 });
  await page.waitForFunction(() => document.documentElement.style.getPropertyValue('--left-pane-width') === '71.6%');
  assert.equal((await prefs(page)).leftPanePercent, 80);
  // Growing again gives back the share the user asked for, not the narrow window's clamp.
  await page.setViewportSize({ width: 1200, height: 700 });
  await page.waitForFunction(() => document.documentElement.style.getPropertyValue('--left-pane-width') === '80.0%');
  await page.context().close();
});

test('a page that starts in a tiny view keeps the default share once the view grows', async () => {
  const page = await open({ width: 120, height: 700 });
  await page.setViewportSize({ width: 1200, height: 700 });
  await page.waitForFunction(() => document.documentElement.style.getPropertyValue('--left-pane-width') === '30.0%');
  await page.context().close();
});

test('both themes apply their tokens', async () => {
  const page = await open();
  const token = () => page.evaluate(() => {
    const s = getComputedStyle(document.documentElement);
    return { bg: s.getPropertyValue('--bg').trim(), editor: getComputedStyle(document.querySelector('.editor-with-lines')).backgroundColor,
      menu: getComputedStyle(document.getElementById('menuBar')).backgroundColor };
  });
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
  assert.deepEqual(await token(), { bg: '#101114', editor: 'rgb(7, 8, 10)', menu: 'rgb(10, 10, 10)' });
  await shot(page, 'theme-dark');
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'day'));
  assert.deepEqual(await token(), { bg: '#dfe3ea', editor: 'rgb(68, 68, 79)', menu: 'rgb(247, 252, 255)' });
  await shot(page, 'theme-day');
  await page.evaluate(() => document.documentElement.removeAttribute('data-theme'));
  assert.equal((await token()).bg, '#101114', 'no attribute means dark');
  await page.context().close();
});

test('folding the toolbars hides their rows and survives a reload', async () => {
  const page = await open();
  const layout = () => page.evaluate(() => {
    const shown = (sel) => {
      const el = document.querySelector(sel);
      return !!el && el.getClientRects().length > 0;
    };
    const buttons = Array.from(document.querySelectorAll('.gls-toolbar-fold-button'));
    return {
      tools: shown('.tool-strip'),
      render: shown('.render-strip'),
      colors: shown('.color-strip'),
      options: shown('.color-option-strip'),
      labels: buttons.map((button) => button.textContent),
      expanded: buttons.map((button) => button.getAttribute('aria-expanded')),
      areaTop: Math.round(document.getElementById('splitLayout').getBoundingClientRect().top),
      afterLanguage: document.querySelector('.language-menu-group').nextElementSibling?.className,
    };
  });
  let state = await layout();
  assert.deepEqual(state.labels, ['도구 ▾', '색상 ▾']);
  assert.equal(state.afterLanguage, 'gls-toolbar-fold-controls');
  assert.ok(state.tools && state.render);
  await page.click('.gls-toolbar-fold-button[data-fold-kind="tools"]');
  assert.equal(await statusText(page), '도구 영역 접힘');
  state = await layout();
  assert.ok(!state.tools && !state.render);
  await page.click('.gls-toolbar-fold-button[data-fold-kind="colors"]');
  state = await layout();
  assert.ok(!state.colors && !state.options);
  assert.deepEqual(state.labels, ['도구 ▸', '색상 ▸']);
  assert.deepEqual(state.expanded, ['false', 'false']);
  assert.equal(state.areaTop, 30, 'only the menu bar above the document area');
  await shot(page, 'folds-collapsed');
  assert.equal(await page.evaluate(() => localStorage.getItem('Glossmith.ui.toolbarFold.v1')), '{"tools":true,"colors":true}');
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true');
  state = await layout();
  assert.ok(!state.tools && !state.render && !state.colors && !state.options);
  assert.equal(state.areaTop, 30);
  await page.click('.gls-toolbar-fold-button[data-fold-kind="tools"]');
  assert.equal(await statusText(page), '도구 영역 펼침');
  assert.equal(await page.evaluate(() => localStorage.getItem('Glossmith.ui.toolbarFold.v1')), '{"tools":false,"colors":true}');
  // the buttons follow the interface language
  await page.evaluate(async () => (await import('/src/preferences.js')).setPreferences({ uiLanguage: 'en' }));
  state = await layout();
  assert.deepEqual(state.labels, ['Tools ▾', 'Colors ▸']);
  await page.context().close();
});

test('a broken fold record opens with both rows shown', async () => {
  const page = await b.openPage('/index.html', {
    init: () => localStorage.setItem('Glossmith.ui.toolbarFold.v1', '{"tools":"yes"'),
  });
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true');
  const collapsed = await page.evaluate(() => document.getElementById('app').className);
  assert.ok(!collapsed.includes('collapsed'));
  await page.context().close();
});

test('the formatted-paste switch stands before the scroll-sync switch and stores its state', async () => {
  const page = await open();
  const order = await page.evaluate(() => {
    const label = document.querySelector('.gls-external-color-paste-option');
    return {
      next: label.nextElementSibling.className,
      afterNext: label.nextElementSibling.nextElementSibling.contains(document.getElementById('scrollSyncToggle')),
      text: label.textContent,
      checked: label.querySelector('input').checked,
    };
  });
  assert.deepEqual(order, { next: 'tool-separator gls-external-color-paste-separator', afterNext: true,
    text: '색상 있는 문자열 보존해서 붙여넣기', checked: true });
  await page.click('.gls-external-color-paste-option input');
  assert.equal(await statusText(page), '색상 문자열 보존 붙여넣기 OFF');
  assert.equal(await page.evaluate(() => localStorage.getItem('Glossmith.ui.externalColorPastePreserve.v1')), 'off');
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true');
  assert.equal(await page.$eval('.gls-external-color-paste-option input', (el) => el.checked), false);
  await page.context().close();
});

test('the scroll-sync switch drives the page flag', async () => {
  const page = await open();
  const flag = () => page.evaluate(async () => (await import('/src/state.js')).state.scrollSyncEnabled);
  assert.equal(await flag(), true);
  await page.click('#scrollSyncToggle');
  assert.equal(await flag(), false);
  assert.equal(await statusText(page), '스크롤 동기화 OFF');
  await page.click('#scrollSyncToggle');
  assert.equal(await statusText(page), '스크롤 동기화 ON');
  await page.context().close();
});
