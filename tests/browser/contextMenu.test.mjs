// Pane context menus, the tab-restore field's input menu, and formatted-text paste in the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { openViewsPage, loadDocument, readViews, waitUntil } from './viewsPage.mjs';

let b;
before(async () => {
  b = await startBrowser();
});
after(async () => {
  await b.close();
});

async function open(options) {
  const page = await openViewsPage(b, '/index.html', options);
  await page.evaluate(() => {
    window.__reasons = [];
    window.addEventListener('glsm-document-view-synced', (event) => window.__reasons.push(event.detail.reason));
  });
  return page;
}

// What the open menu shows: label, disabled flag and check mark of every item, in order.
const menuItems = (page) => page.evaluate(() => {
  const menu = document.getElementById('contextMenu');
  if (!menu || menu.hidden) return null;
  return Array.from(menu.children).map((el) => {
    if (el.classList.contains('context-separator')) return '-';
    const label = el.querySelector('.context-command-label, .context-check-label').textContent;
    const mark = el.querySelector('.context-check-mark');
    return `${el.disabled ? 'x' : 'o'} ${label}${mark ? ` [${mark.textContent}]` : ''}`;
  });
});
const enabledLabels = async (page) => (await menuItems(page)).filter((s) => s.startsWith('o ')).map((s) => s.slice(2).replace(/ \[.*\]$/, ''));

async function selectIn(page, id, start, end) {
  await page.evaluate(({ target, from, to }) => {
    const el = document.getElementById(target);
    el.focus();
    el.setSelectionRange(from, to);
  }, { target: id, from: start, to: end });
}

const menuShown = (page) => page.waitForFunction(() => {
  const menu = document.getElementById('contextMenu');
  return Boolean(menu && !menu.hidden);
});

async function rightClick(page, selector, position) {
  await page.click(selector, { button: 'right', position });
  await menuShown(page);
}

// Waits for two frames of the page: what an event handled before scheduled has run.
const frames = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

test('pane menu: the code view with a selection, the editor view with a tool window, outside the views', async () => {
  const page = await open();
  await loadDocument(page, 'ÿc1red text\nsecond');
  await selectIn(page, 'codeText', 0, 5);
  await rightClick(page, '#codeText', { x: 40, y: 10 });
  assert.deepEqual(await enabledLabels(page), ['모든 0 너비 문자(U+2060) 삭제', '잘라내기', '복사', '텍스트로 붙여넣기', '모두 선택']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'codeText');

  await page.keyboard.press('Escape');
  assert.equal(await menuItems(page), null, 'Escape closes the menu');

  await page.evaluate(async () => {
    const { createFloatingWindow } = await import('/src/floatingWindow.js');
    const content = document.createElement('div');
    content.textContent = 'tool';
    window.__tool = createFloatingWindow({ title: 'tool', content, width: 300, height: 200 });
  });
  await selectIn(page, 'editorText', 0, 3);
  await rightClick(page, '#editorText', { x: 40, y: 10 });
  assert.deepEqual(await enabledLabels(page), ['"0 너비 문자" 입력 (기본값)', '잘라내기', '복사', '텍스트로 붙여넣기', '모두 선택']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'editorText');
  await page.mouse.click(5, 5);
  assert.equal(await menuItems(page), null, 'a press outside closes the menu');
  await page.evaluate(async () => {
    const { closeFloatingWindow } = await import('/src/floatingWindow.js');
    closeFloatingWindow(window.__tool);
  });

  // no menu at all on a toolbar or the status bar, and the browser's menu is suppressed there
  for (const selector of ['#statusBar', '.menu-bar']) {
    const prevented = await page.evaluate((sel) => {
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 10, clientY: 10 });
      document.querySelector(sel).dispatchEvent(event);
      return event.defaultPrevented;
    }, selector);
    assert.equal(prevented, true, selector);
    assert.equal(await menuItems(page), null, selector);
  }
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test('pane menu: editor items run on the view, the colour switch flips, the default character shows itself', async () => {
  const page = await open();
  await loadDocument(page, 'abc');
  await page.evaluate(async () => {
    const store = await import('/src/unicodeStore.js');
    store.saveGlyphSettings({ favoriteCodes: ['2605'], defaultCode: '2605' });
  });
  await selectIn(page, 'editorText', 1, 1);
  await rightClick(page, '#editorText', { x: 40, y: 10 });
  const items = await menuItems(page);
  assert.equal(items[0], 'o "★" 입력 (기본값)');
  assert.equal(items[1], 'o 0 너비 문자(U+2060) 입력');
  assert.ok(items.includes('x 잘라내기') && items.includes('x 일반 붙여넣기는 단축키(Ctrl+V)로만 이용'));
  const before = await page.evaluate(async () => (await import('/src/preferences.js')).getPreferences().newInputDefaultColor);
  assert.ok(items.includes(`o 새 입력 시 기본 색상 [${before ? '✓' : ''}]`));

  await page.click('#contextMenu button[data-action="insertDefaultGlyph"]');
  await page.waitForFunction(() => document.getElementById('editorText').value.includes('★'));
  assert.equal((await readViews(page)).editor.replace('★', ''), 'abc', 'the default character went into the view');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'editorText');

  await rightClick(page, '#editorText', { x: 40, y: 10 });
  await page.click('#contextMenu button[data-action="toggleNewInputDefaultColor"]');
  const after = await page.evaluate(async () => (await import('/src/preferences.js')).getPreferences().newInputDefaultColor);
  assert.equal(after, !before);
  await rightClick(page, '#editorText', { x: 40, y: 10 });
  assert.ok((await menuItems(page)).includes(`o 새 입력 시 기본 색상 [${after ? '✓' : ''}]`));
  await page.click('#contextMenu button[data-action="selectAll"]');
  const selection = await page.$eval('#editorText', (el) => [el.selectionStart, el.selectionEnd, document.activeElement === el]);
  assert.deepEqual(selection, [0, 4, true]);
  await page.context().close();
});

test('pane menu near the bottom right corner stays whole inside the window; none while a dialog is open', async () => {
  const page = await open({ viewport: { width: 900, height: 600 } });
  await loadDocument(page, 'x');
  const box = await page.$eval('#editorText', (el) => { const r = el.getBoundingClientRect(); return { right: r.right, bottom: r.bottom }; });
  await page.mouse.click(box.right - 20, box.bottom - 6, { button: 'right' });
  await menuShown(page);
  const rect = await page.$eval('#contextMenu', (el) => { const r = el.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; });
  assert.ok(rect.right <= 900 - 4 + 0.5 && rect.bottom <= 600 - 4 + 0.5 && rect.left >= 0 && rect.top >= 0, JSON.stringify(rect));
  await page.keyboard.press('Escape');

  await page.evaluate(async () => {
    const { showAlertModal } = await import('/src/modal.js');
    void showAlertModal('blocking');
  });
  await page.evaluate(() => {
    document.getElementById('editorText').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 30, clientY: 30 }));
  });
  await frames(page);
  assert.equal(await menuItems(page), null);
  await page.context().close();
});

test('input menu of the tab-restore field: ÿ at the caret, the dialog notices, a press in the dialog closes it', async () => {
  const page = await open();
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.evaluate(async () => {
    const { showModal } = await import('/src/modal.js');
    const body = document.createElement('div');
    const input = document.createElement('input');
    input.className = 'tab-restore-custom-input';
    input.value = 'abcd';
    const note = document.createElement('span');
    note.className = 'probe-note';
    note.textContent = 'note';
    body.append(input, note);
    window.__inputs = 0;
    input.addEventListener('input', () => { window.__inputs += 1; });
    void showModal({ title: 'restore', body, buttons: [{ text: '확인', value: 'ok', default: true }] });
    // the dialog is placed again in its first frame
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    input.focus();
    input.setSelectionRange(2, 2);
  });
  await rightClick(page, '.tab-restore-custom-input', { x: 10, y: 5 });
  assert.deepEqual(await menuItems(page), ['o 색상기호(ÿ) 입력', '-', 'x 잘라내기', 'x 복사', 'o 붙여넣기', 'o 텍스트로 붙여넣기', 'o 모두 선택']);
  const caret = await page.$eval('.tab-restore-custom-input', (el) => el.selectionStart);
  await page.click('#contextMenu button[data-action="insertColorPrefix"]');
  const state = await page.evaluate(() => {
    const input = document.querySelector('.tab-restore-custom-input');
    return { value: input.value, caret: input.selectionStart, focused: document.activeElement === input, inputs: window.__inputs };
  });
  assert.deepEqual(state, { value: `${'abcd'.slice(0, caret)}ÿ${'abcd'.slice(caret)}`, caret: caret + 1, focused: true, inputs: 1 });

  await page.evaluate(() => navigator.clipboard.writeText('PASTED'));
  await page.$eval('.tab-restore-custom-input', (el) => { el.value = 'abcd'; });
  await page.evaluate(() => document.querySelector('.tab-restore-custom-input').setSelectionRange(0, 2));
  // a right click inside the selection keeps it
  await rightClick(page, '.tab-restore-custom-input', { x: 6, y: 5 });
  assert.equal((await menuItems(page))[2], 'o 잘라내기');
  await page.click('#contextMenu button[data-action="fieldPaste"]');
  // the clipboard answers later
  await page.waitForFunction(() => document.querySelector('.tab-restore-custom-input').value !== 'abcd');
  assert.equal(await page.$eval('.tab-restore-custom-input', (el) => el.value), 'PASTEDcd');

  await rightClick(page, '.tab-restore-custom-input', { x: 10, y: 5 });
  assert.notEqual(await menuItems(page), null);
  await page.click('.probe-note');
  assert.equal(await menuItems(page), null, 'a press elsewhere in the dialog closes the input menu');
  await page.context().close();
});

const pasteInto = (page, id, plain, html) => page.evaluate(({ target, text, markup }) => {
  const dt = new DataTransfer();
  dt.setData('text/plain', text);
  if (markup) dt.setData('text/html', markup);
  document.getElementById(target).dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
}, { target: id, text: plain, markup: html });

// Waits until a paste reached both views: the editor view shows `text` and the code view followed.
const pasted = (page, text) => waitUntil(page, async (want) => {
  const { state } = await import('/src/state.js');
  return document.getElementById('editorText').value === want && document.getElementById('codeText').value === state.rawCode;
}, text);

test('formatted text: the HTML walk maps colours and blocks, and nothing in it runs', async () => {
  const page = await open();
  const results = await page.evaluate(async () => {
    const { htmlToD2rRawFragment } = await import('/src/externalColorPaste.js');
    const frag = (html, plainText = '') => htmlToD2rRawFragment(html, { plainText });
    return {
      redThenPlain: frag('<span style="color:#ff0000">A</span>B'),
      paragraphs: frag('<p>one</p><p>two</p>').rawFragment,
      breaks: frag('a<br><br>b<br><br>').rawFragment,
      skipped: frag('x<style>p{}</style><script>1</script><noscript>n</noscript><svg><text>s</text></svg><img alt="i">').rawFragment,
      font: frag('<font color="red">f</font><font color="red" style="color: #01ff01">g</font>').rawFragment,
      attrText: frag('<span style="font-weight:bold; COLOR: rgb(255, 0, 0)">q</span>').rawFragment,
      fill: frag('<span style="color:red; -webkit-text-fill-color: lime">w</span>').rawFragment,
      halfBlue: frag('<span style="color: rgba(0, 0, 255, 0.5)">h</span>').rawFragment,
      dark: frag('<span style="color: rgb(30, 30, 30)">d</span>'),
      unreadable: frag('<span style="color: nonsense">u</span>'),
      blocksInBlocks: frag('<div><div>x</div></div><div>y</div>').rawFragment,
      emptyHtml: frag('<p></p>', 'plain\ntext'),
    };
  });
  assert.deepEqual(results.redThenPlain, { rawFragment: 'ÿcVAÿc0B', text: 'AB', hadHtml: true, hadMappedColor: true, mappedColorCount: 1 });
  assert.equal(results.paragraphs, 'ÿc0one\\ntwo');
  assert.equal(results.breaks, 'ÿc0a\\n\\nb');
  assert.equal(results.skipped, 'ÿc0x');
  assert.equal(results.font, 'ÿcVfÿc2g');
  assert.equal(results.attrText, 'ÿcVq');
  assert.equal(results.fill, 'ÿc2w');
  assert.equal(results.halfBlue, 'ÿc3h');
  assert.equal(results.dark.rawFragment, 'ÿc0d');
  assert.equal(results.dark.mappedColorCount, 1);
  assert.equal(results.unreadable.hadMappedColor, false);
  assert.equal(results.blocksInBlocks, 'ÿc0x\\ny');
  assert.deepEqual(results.emptyHtml, { rawFragment: 'plain\\ntext', text: 'plain\ntext', hadHtml: true, hadMappedColor: false, mappedColorCount: 0 });

  await loadDocument(page, '');
  await page.evaluate(() => document.getElementById('editorText').focus());
  await pasteInto(page, 'editorText', 'x', '<img src=x onerror="window.__ran=1"><script>window.__ran=2</script><b onclick="window.__ran=3">bold</b>');
  await pasted(page, 'bold');
  // an image of the pasted markup, had it been made, would have failed to load by the time one made here did
  await page.evaluate(() => new Promise((resolve) => {
    const probe = new Image();
    probe.onerror = resolve;
    probe.onload = resolve;
    probe.src = 'x';
  }));
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.equal(await page.evaluate(() => document.querySelectorAll('img[src="x"], b[onclick]').length), 0);
  assert.equal((await readViews(page)).editor, 'bold');
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test('formatted text: source white space reads as the HTML renders it, kept in pre and white-space: pre*', async () => {
  const page = await open();
  const got = await page.evaluate(async () => {
    const { htmlToD2rRawFragment } = await import('/src/externalColorPaste.js');
    const cases = [
      '<p>one</p>\n<p>two</p>',
      '<p>one\ntwo</p>',
      '<table>\n  <tr>\n    <td>a</td>\n    <td>b</td>\n  </tr>\n  <tr>\n    <td>c</td>\n    <td>d</td>\n  </tr>\n</table>\n',
      '<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>',
      '<b>a </b> <i> b</i>\t\n',
      'a&nbsp;&nbsp;b &nbsp;c',
      'line <br>\n   next',
      '<pre>  a\n  b </pre>',
      '<span style="white-space: pre-wrap">x  y\n</span>z',
      '<div style="white-space:pre-line">  a  b \n  c</div>',
      '<html><body>\r\n<!--StartFragment--><span style="color:red">A</span>\r\n<span>B</span><!--EndFragment-->\r\n</body></html>',
    ];
    return cases.map((html) => {
      const { rawFragment, text } = htmlToD2rRawFragment(html, { plainText: 'plain' });
      return [rawFragment, text];
    });
  });
  assert.deepEqual(got, [
    ['ÿc0one\\ntwo', 'one\ntwo'],
    ['ÿc0one two', 'one two'],
    ['ÿc0a\\nb\\nc\\nd', 'a\nb\nc\nd'],
    ['ÿc0a\\nb\\nc\\nd', 'a\nb\nc\nd'],
    ['ÿc0a b', 'a b'],
    ['ÿc0a\u00a0\u00a0b \u00a0c', 'a\u00a0\u00a0b \u00a0c'],
    ['ÿc0line\\nnext', 'line\nnext'],
    ['ÿc0  a\\n  b ', '  a\n  b '],
    ['ÿc0x  y\\nz', 'x  y\nz'],
    ['ÿc0a b\\nc', 'a b\nc'],
    ['ÿcVAÿc0 B', 'A B'],
  ]);
  await page.context().close();
});

test('formatted text pastes into both views with its colours, and as plain text with the switch off', async () => {
  const page = await open();
  await loadDocument(page, '');
  await page.evaluate(() => document.getElementById('editorText').focus());
  await pasteInto(page, 'editorText', 'AB', '<span style="color:#ff0000">A</span>B');
  await pasted(page, 'AB');
  let v = await readViews(page);
  assert.equal(v.editor, 'AB');
  assert.match(v.raw, /^ÿcVAÿc0B$/);
  assert.equal(await page.evaluate(() => window.__reasons[window.__reasons.length - 1]), '외부 색상 근사 붙여넣기');

  await loadDocument(page, 'x');
  await page.evaluate(() => { const c = document.getElementById('codeText'); c.focus(); c.setSelectionRange(1, 1); });
  await pasteInto(page, 'codeText', 'one\ntwo', '<p>one</p><p>two</p>');
  await pasted(page, 'xone\ntwo');
  v = await readViews(page);
  assert.equal(v.editor, 'xone\ntwo');
  assert.equal(await page.evaluate(() => window.__reasons[window.__reasons.length - 1]), '붙여넣기');

  await page.click('.gls-external-color-paste-option input');
  await loadDocument(page, '');
  await page.evaluate(() => document.getElementById('editorText').focus());
  await pasteInto(page, 'editorText', 'ÿc1A\nB', '<span style="color:#00ff00">A</span><br>B');
  await pasted(page, 'A\nB');
  v = await readViews(page);
  assert.equal(v.raw, 'ÿc1A\\nB', 'plain text with its colour code');
  await page.context().close();
});
