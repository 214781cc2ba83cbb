// The interface language in the page: switching translates the page and what is added later, and
// back; help and about windows; a walk through the menus, windows and dialogs in English.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startBrowser } from '../harness/browser.mjs';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
// Screenshots of the English walk, to look at after a run.
const shotDir = path.join(repoRoot, 'build', 'english-walk');

let b;
before(async () => {
  b = await startBrowser();
});
after(async () => {
  await b.close();
});

async function open() {
  const page = await b.openPage('/index.html', { viewport: { width: 1400, height: 900 } });
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 15000 });
  return page;
}

const setLanguage = (page, code) => page.evaluate(async (c) => (await import('/src/language.js')).setUiLanguage(c), code);
const settle = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));

// Texts and translated attributes of the page outside the status bar, dialogs and tool windows.
const snapshot = (page) => page.evaluate(async () => {
  const { TRANSLATED_ATTRIBUTES } = await import('/src/language.js');
  const out = [];
  const excluded = (el) => !!el.closest('#statusBar, #modalRoot, .floating-window');
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.nodeType === 1 ? node : node.parentElement;
    if (excluded(el)) continue;
    if (node.nodeType === 3) out.push(node.nodeValue);
    else for (const name of TRANSLATED_ATTRIBUTES) if (node.hasAttribute(name)) out.push(`${name}=${node.getAttribute(name)}`);
  }
  return out;
});

// Visible texts and translated attributes with Hangul, outside document texts, tabs, recent rows, file
// names and the language menu (which names 한국어 in every language). Elements that set their own texts
// per language (data-i18n-skip) are checked too.
const EXEMPT = 'script, style, textarea, code, pre, .document-tab, .document-tab-title, .recent-item-row, .recent-item-name, '
  + '.recent-item-path, .recent-open-button, .editor-file-name, .language-menu-group';
const visibleHangul = (page) => page.evaluate(async (exempt) => {
  const { TRANSLATED_ATTRIBUTES } = await import('/src/language.js');
  const hangul = /[\uAC00-\uD7A3]/;
  const visible = (el) => {
    const owner = el.closest('select') || el;
    if (!owner.getClientRects().length) return false;
    return getComputedStyle(owner).visibility !== 'hidden';
  };
  const found = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.nodeType === 1 ? node : node.parentElement;
    if (!el || el.closest(exempt) || !visible(el)) continue;
    if (node.nodeType === 3) {
      if (hangul.test(node.nodeValue)) found.add(node.nodeValue.trim());
    } else {
      for (const name of TRANSLATED_ATTRIBUTES) {
        const value = node.getAttribute(name);
        if (value && hangul.test(value)) found.add(`${name}=${value}`);
      }
    }
  }
  return [...found];
}, EXEMPT);

test('switching to English translates the page, later additions and changes, and switching back restores it', async () => {
  const page = await open();
  const korean = await snapshot(page);
  assert.equal(await setLanguage(page, 'EN'), 'en');
  const state = await page.evaluate(() => {
    const root = document.documentElement;
    const q = (s) => document.querySelector(s);
    return {
      lang: root.lang,
      data: root.dataset.uiLanguage,
      title: document.title,
      drop: root.style.getPropertyValue('--drop-open-text'),
      suffix: root.style.getPropertyValue('--large-mode-suffix'),
      fileMenu: q('[data-menu="file"] .menu-button').firstChild.nodeValue,
      save: q('[data-command="file:save"] .menu-command-label').textContent,
      tooltip: q('.tool-strip [data-command="file:save"]').dataset.tooltip,
      placeholder: q('#renderFontSearch').placeholder,
      checks: [...document.querySelectorAll('[data-language-code]')].map((el) => [el.dataset.languageCode, el.getAttribute('aria-checked'), el.classList.contains('current-language')]),
      languageMenu: q('[data-menu="language"] .menu-button').textContent,
    };
  });
  assert.deepEqual(state, {
    lang: 'en',
    data: 'en',
    title: 'Quillmark',
    drop: '"Drop File to Open"',
    suffix: '"  (Large-File Mode)"',
    fileMenu: 'File(',
    save: 'Save',
    tooltip: 'Save Ctrl+S',
    placeholder: 'Search Fonts',
    checks: [['en', 'true', true], ['ko', 'false', false]],
    languageMenu: 'Language(L)',
  });
  assert.equal((await page.evaluate(async () => (await import('/src/preferences.js')).getPreferences().uiLanguage)), 'en');

  // nodes added later, a text changed by a module, skipped elements
  await page.evaluate(() => {
    const box = document.createElement('div');
    box.id = 'laterBox';
    box.innerHTML = '<span id="later">  저장  </span><span id="laterTip" title="열기"></span>'
      + '<span id="skipped" data-i18n-skip>저장</span><span class="document-tab-title">저장</span>';
    document.querySelector('.tool-strip').appendChild(box);
  });
  await settle(page);
  const later = () => page.evaluate(() => ({
    later: document.getElementById('later').firstChild.nodeValue,
    tip: document.getElementById('laterTip').title,
    skipped: document.getElementById('skipped').textContent,
    tab: document.querySelector('#laterBox .document-tab-title').textContent,
  }));
  assert.deepEqual(await later(), { later: '  Save  ', tip: 'Open', skipped: '저장', tab: '저장' });
  await page.evaluate(() => {
    document.getElementById('later').firstChild.nodeValue = '열기';
    document.getElementById('laterTip').title = '복사';
  });
  await settle(page);
  assert.deepEqual(await later(), { later: 'Open', tip: 'Copy', skipped: '저장', tab: '저장' });
  await page.evaluate(() => document.getElementById('editorText').setRangeText('저장', 0, 0, 'end'));
  assert.equal(await page.evaluate(() => document.getElementById('editorText').value.startsWith('저장')), true);

  assert.equal(await setLanguage(page, 'de'), 'ko');
  assert.deepEqual(await later(), { later: '열기', tip: '복사', skipped: '저장', tab: '저장' });
  await page.evaluate(() => document.getElementById('laterBox').remove());
  assert.deepEqual(await snapshot(page), korean);
  assert.equal(await page.evaluate(() => document.title), '퀼마크');
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test('a failed English load leaves the page Korean', async () => {
  const page = await b.openPage('/index.html', {
    init: () => {
      const realFetch = window.fetch;
      window.fetch = (url, options) => (String(url).includes('English.lng') ? Promise.resolve(new Response('', { status: 503 })) : realFetch(url, options));
    },
  });
  await page.waitForFunction(() => document.documentElement.dataset.pageReady === 'true', null, { timeout: 15000 });
  const error = await page.evaluate(async () => (await import('/src/language.js')).setUiLanguage('en').then(() => null, (e) => e.message));
  assert.equal(error, 'language asset load failed: en (503)');
  assert.deepEqual(await page.evaluate(() => [document.documentElement.lang, document.querySelector('[data-menu="file"] .menu-button').firstChild.nodeValue]), ['ko', '파일(']);
  await page.context().close();
});

test('help window: key caps and sections, re-rendered when the language changes while it is open', async () => {
  const page = await open();
  page.evaluate(async () => { (await import('/src/menuBar.js')).runCommand('info:help'); });
  await page.waitForSelector('.help-modal-window .help-section');
  const read = () => page.evaluate(() => {
    const body = document.querySelector('.help-dialog-body');
    return {
      sections: body.querySelectorAll('section.help-section').length,
      first: body.querySelector('h3').textContent,
      kbd: [...body.querySelectorAll('kbd')].slice(0, 2).map((k) => k.textContent),
      title: document.querySelector('.help-modal-window .modal-title-text').textContent,
    };
  });
  assert.deepEqual(await read(), { sections: 26, first: '퀼마크 소개', kbd: ['Enter', 'Ctrl'], title: '도움말' });
  await setLanguage(page, 'en');
  assert.deepEqual(await read(), { sections: 26, first: 'What Quillmark does', kbd: ['Enter', 'Ctrl'], title: 'Help' });
  await page.screenshot({ path: path.join(shotDir, 'help-en.png') });
  await page.click('.help-modal-window .modal-footer button');
  await page.waitForSelector('.help-modal-window', { state: 'detached' });
  assert.equal(await setLanguage(page, 'ko'), 'ko');
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test('help rendering: marks become elements, markup in the text stays text, an empty help says so', async () => {
  const page = await open();
  const rendered = await page.evaluate(async () => {
    const { renderHelpMarkup } = await import('/src/infoDialog.js');
    const box = document.createElement('div');
    renderHelpMarkup(box, '# <i>T</i>\n- [Ctrl]+[S], [Ctrl+S], **b** and `<b>x</b>`');
    const empty = renderHelpMarkup(document.createElement('div'), '<!-- nothing -->\n// here');
    return { html: box.innerHTML, empty: empty.innerHTML };
  });
  assert.equal(rendered.html, '<section class="help-section"><h3>&lt;i&gt;T&lt;/i&gt;</h3><ul><li><kbd>Ctrl</kbd>+<kbd>S</kbd>, [Ctrl+S], <b>b</b> and <code>&lt;b&gt;x&lt;/b&gt;</code></li></ul></section>');
  assert.equal(rendered.empty, '<section class="help-section"><h3>도움말</h3><p>도움말 내용이 없습니다.</p></section>');
  await page.context().close();
});

test('about window: the program\'s own terms, the developer-mode switch and badge', async () => {
  const page = await open();
  const openAbout = async () => {
    page.evaluate(async () => { (await import('/src/menuBar.js')).runCommand('info:about'); });
    await page.waitForSelector('#developerModeToggle');
  };
  const read = () => page.evaluate(() => {
    const badge = document.getElementById('versionBadge');
    return {
      checked: document.getElementById('developerModeToggle')?.checked,
      badge: badge.textContent,
      badgeClass: badge.classList.contains('developer-mode-badge'),
      label: badge.getAttribute('aria-label'),
      root: document.documentElement.dataset.developerMode,
      body: document.body.classList.contains('developer-mode-active'),
    };
  });
  await openAbout();
  const about = await page.evaluate(() => ({
    title: document.querySelector('.about-title').textContent,
    notice: [...document.querySelectorAll('.about-notice p')].map((p) => p.textContent),
    noticeLabel: document.querySelector('.about-notice').getAttribute('aria-label'),
    links: document.querySelectorAll('.modal-window a').length,
  }));
  assert.equal(about.title, '글로스미스 v1.1.1');
  assert.equal(about.notice.length, 4);
  assert.match(about.notice[1], /MIT 라이선스/);
  assert.equal(about.noticeLabel, '이용 및 배포 안내');
  assert.equal(about.links, 0);
  assert.deepEqual(await read(), { checked: false, badge: 'v1.1.1', badgeClass: false, label: '버전 정보', root: 'false', body: false });

  await page.click('#developerModeToggle');
  assert.deepEqual(await read(), { checked: true, badge: 'v1.1.1 [개발자모드]', badgeClass: true, label: '버전 정보, 개발자모드 켜짐', root: 'true', body: true });
  await setLanguage(page, 'en');
  const english = await page.evaluate(() => ({
    title: document.querySelector('.about-title').textContent,
    notice: [...document.querySelectorAll('.about-notice p')].map((p) => p.textContent),
    toggle: document.querySelector('.about-developer-toggle span').textContent,
    badge: document.getElementById('versionBadge').textContent,
  }));
  assert.deepEqual(english, {
    title: 'Glossmith v1.1.1',
    notice: [
      'This program is a free, unofficial fan-made tool. It is not affiliated with, approved or sponsored by the game\'s publisher.',
      'The program\'s code is released under the MIT License: anyone may use, copy, modify and distribute it, commercially too, provided the copyright notice and the license text are kept.',
      'The program is provided as is, without warranty of any kind.',
      'The built-in fonts come under their own license (SIL Open Font License), whose text ships with them.',
    ],
    toggle: 'Developer Mode',
    badge: 'v1.1.1 [Developer Mode]',
  });
  await page.screenshot({ path: path.join(shotDir, 'about-en.png') });
  await page.keyboard.press('Escape');
  await page.waitForSelector('#developerModeToggle', { state: 'detached' });
  await openAbout();
  assert.equal((await read()).checked, true, 'the switch shows the current state');
  await page.click('#developerModeToggle');
  assert.deepEqual(await read(), { checked: false, badge: 'v1.1.1', badgeClass: false, label: 'About', root: 'false', body: false });
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

// Commands that open a dialog or a tool window; those not built yet open nothing and are passed over.
const WINDOW_COMMANDS = [
  'info:help', 'info:about', 'settings:preferences', 'find:find', 'find:replace', 'find:colorConvert', 'find:gotoLine',
  'edit:textCleanup', 'edit:jsonKeyExtract', 'insert:unicodeDialog', 'edit:restoreTabs', 'app:exit', 'file:close',
];

test('English walk: menus, context menu, dialogs, tool windows and preference panels show no Hangul', async () => {
  fs.mkdirSync(shotDir, { recursive: true });
  const page = await open();
  // a document with unsaved changes, so that closing it asks
  await page.click('#editorText');
  await page.keyboard.type('walk');
  // the colour layer shows the typed text in a later frame: the snapshot waits for it
  await page.waitForFunction(() => document.querySelector('.editor-color-layer-inner').textContent.replace(/\u200b/g, '')
    === document.getElementById('editorText').value);
  const korean = await snapshot(page);
  await setLanguage(page, 'en');
  const leftovers = {};
  const check = async (name) => {
    await settle(page);
    await page.screenshot({ path: path.join(shotDir, `${name.replace(/[^a-z0-9]+/gi, '-')}.png`) });
    const found = await visibleHangul(page);
    if (found.length) leftovers[name] = found;
  };
  await check('main window');

  for (const group of await page.$$eval('#menuBar .menu-group[data-menu]', (els) => els.map((el) => el.dataset.menu))) {
    await page.click(`.menu-group[data-menu="${group}"] .menu-button`);
    await check(`menu ${group}`);
    await page.keyboard.press('Escape');
  }

  for (const [name, selector] of [['editor context menu', '#editorText'], ['code view context menu', '#codeText'], ['tab menu', '.document-tab']]) {
    await page.click(selector, { button: 'right' });
    await check(name);
    await page.keyboard.press('Escape');
  }

  for (const id of WINDOW_COMMANDS) {
    // the command is done, or it opened the window it waits on
    await page.evaluate(async (command) => {
      window.__commandDone = false;
      (await import('/src/menuBar.js')).runCommand(command).then(() => { window.__commandDone = true; });
    }, id);
    await page.waitForFunction(() => window.__commandDone || document.querySelector('.modal-layer, .floating-window'));
    await settle(page);
    const opened = await page.evaluate(() => (document.querySelector('.modal-layer') ? 'modal' : document.querySelector('.floating-window') ? 'floating' : null));
    if (!opened) {
      await check(`${id} status`);
      continue;
    }
    await check(id);
    if (id === 'settings:preferences') {
      const tabs = await page.$$('.modal-window [role="tab"]');
      for (const [index, tab] of tabs.entries()) {
        await tab.click();
        await check(`${id} panel ${index + 1}`);
      }
    }
    if (opened === 'modal') {
      // close every dialog the command opened (the close question of an unsaved document, then any follow-up)
      for (let i = 0; i < 3 && (await page.$('.modal-layer')); i += 1) {
        const layer = await page.$('.modal-layer:last-child');
        await page.click('.modal-layer:last-child .modal-close-button');
        // the dialog is gone, and a follow-up it leads to is open
        await layer.waitForElementState('hidden');
        await settle(page);
      }
    } else {
      await page.keyboard.press('Escape');
      await page.evaluate(async () => {
        const fw = await import('/src/floatingWindow.js');
        const win = fw.getOpenFloatingWindow();
        if (win) fw.closeFloatingWindow(win);
      });
    }
  }
  assert.deepEqual(leftovers, {}, `Hangul left in English (screenshots in ${shotDir}):\n${JSON.stringify(leftovers, null, 1)}`);

  await setLanguage(page, 'ko');
  assert.deepEqual(await snapshot(page), korean, 'switching back restores every Korean text');
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test('document text stays as written in English: colour layer, find results, hit marker', async () => {
  const page = await open();
  await setLanguage(page, 'en');
  await page.click('#editorText');
  await page.keyboard.insertText('저장');
  await page.keyboard.press('Control+F');
  await page.waitForSelector('.find-replace-window');
  await page.fill('.fr-find-input', '저장');
  await page.click('.fr-find-all');
  await page.click('.fr-result-row');
  await settle(page);
  const shown = await page.evaluate(() => ({
    layer: document.querySelector('.editor-color-layer').textContent,
    snippet: document.querySelector('.fr-result-snippet').textContent,
    marker: document.querySelector('.find-marker-mirror')?.textContent.replace(/\u200b/g, ''),
  }));
  assert.deepEqual(shown, { layer: '저장', snippet: '저장', marker: '저장' });
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
