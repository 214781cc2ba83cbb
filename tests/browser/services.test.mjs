import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';

let b;

before(async () => {
  b = await startBrowser();
});

after(async () => {
  await b.close();
});

async function openFixture(viewport) {
  const page = await b.openPage('/__fixtures/services.html', viewport ? { viewport } : {});
  await page.waitForFunction(() => window.svcReady === true);
  return page;
}

// Opens a dialog without waiting; its answer lands in window.__answer.
function openDialog(page, fn, arg) {
  return page.evaluate(
    ([source, a]) => {
      window.__answer = undefined;
      window.__done = false;
      // eslint-disable-next-line no-new-func
      const open = new Function('svc', 'arg', `return (${source})(svc, arg);`);
      Promise.resolve(open(window.svc, a)).then((value) => {
        window.__answer = value;
        window.__done = true;
      });
    },
    [fn.toString(), arg],
  );
}

const answer = (page) => page.waitForFunction(() => window.__done === true).then(() => page.evaluate(() => window.__answer));

test('dialog shortcut letters: 예/아니오/취소 get y/n/c, other triples get none', async () => {
  const page = await openFixture();
  await openDialog(page, (svc) =>
    svc.modal.showModal({
      title: '저장 확인..',
      body: '<p>바꾸시겠습니까?</p>',
      buttons: [{ text: '예', value: 'yes', default: true }, { text: '아니오', value: 'no' }, { text: '취소', value: 'cancel' }],
    }),
  );
  const keys = await page.$$eval('.modal-footer button', (els) => els.map((e) => [e.textContent, e.dataset.shortcutKey]));
  assert.deepEqual(keys, [['예(Y)', 'y'], ['아니오(N)', 'n'], ['취소(C)', 'c']]);
  assert.equal(await page.textContent('.modal-title-text'), '저장 확인');
  assert.equal(await page.$eval('.modal-footer u', (u) => u.textContent), 'Y');
  await page.keyboard.press('n');
  assert.equal(await answer(page), 'no');
  assert.equal(await page.$('.modal-layer'), null);

  await openDialog(page, (svc) =>
    svc.modal.showModal({
      title: '세 점...',
      buttons: [{ text: '저장', value: 's' }, { text: '저장 안 함', value: 'd' }, { text: '취소', value: 'c' }],
    }),
  );
  const none = await page.$$eval('.modal-footer button', (els) => els.map((e) => e.dataset.shortcutKey || ''));
  assert.deepEqual(none, ['', '', '']);
  assert.equal(await page.textContent('.modal-title-text'), '세 점.');
  await page.keyboard.press('c');
  assert.equal(await page.evaluate(() => window.__answer), undefined, 'no inferred letter, nothing pressed');
  await page.keyboard.press('Escape');
  assert.equal(await answer(page), 'cancel');
  assert.deepEqual(page.pageErrors, []);
});

test('input dialog: typing letters, Alt+N, Enter in the field and on the cancel button', async () => {
  const page = await openFixture();
  await openDialog(page, (svc) => svc.modal.showInputModal({ title: '이름', label: '새 이름', defaultValue: 'abc' }));
  await page.waitForSelector('.modal-input');
  const selected = await page.evaluate(() => {
    const input = document.activeElement;
    return [input.className, input.selectionStart, input.selectionEnd];
  });
  assert.deepEqual(selected, ['modal-input', 0, 3]);
  await page.keyboard.press('n');
  await page.keyboard.press('y');
  assert.equal(await page.inputValue('.modal-input'), 'ny');
  await page.keyboard.press('Enter');
  assert.equal(await answer(page), 'ny');

  await openDialog(page, (svc) => svc.modal.showInputModal({ title: '이름', defaultValue: 'x' }));
  await page.waitForSelector('.modal-input');
  await page.keyboard.press('Alt+N');
  assert.equal(await answer(page), null);

  await openDialog(page, (svc) => svc.modal.showInputModal({ title: '이름', defaultValue: 'x' }));
  await page.waitForSelector('.modal-input');
  await page.keyboard.press('Tab'); // 확인
  await page.keyboard.press('Tab'); // 취소
  assert.equal(await page.evaluate(() => document.activeElement.dataset.modalValue), 'cancel');
  await page.keyboard.press('Enter');
  assert.equal(await answer(page), null);
});

test('Escape, arrows and clicks beside a dialog', async () => {
  const page = await openFixture();
  await openDialog(page, (svc) =>
    svc.modal.showModal({ title: '고정', body: '닫기 불가', allowEsc: false, buttons: [{ text: '확인', value: 'ok' }, { text: '취소', value: 'cancel' }] }),
  );
  await page.waitForSelector('.modal-window');
  const playsBefore = await page.evaluate(() => window.__soundPlays);
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('.modal-window', (w) => w.classList.contains('modal-blink')), true);
  assert.equal(await page.evaluate(() => window.__answer), undefined);
  assert.equal(await page.evaluate(() => window.__soundPlays), playsBefore + 1);

  // no default button and focus on the close button: Right starts at the first footer button, wrapping
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.modalValue), 'ok');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.modalValue), 'cancel');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.modalValue), 'ok');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.modalValue), 'cancel');

  await page.evaluate(() => document.querySelector('.modal-window').classList.remove('modal-blink'));
  await page.mouse.click(5, 5);
  assert.equal(await page.$eval('.modal-window', (w) => w.classList.contains('modal-blink')), true);
  assert.equal(await page.evaluate(() => window.__soundPlays), playsBefore + 2);
  assert.equal(await page.evaluate(() => window.__answer), undefined);
  await page.keyboard.press('Space');
  assert.equal(await answer(page), 'cancel');
});

test('stacked dialogs: keys go to the top one, focus returns down the stack and then outside', async () => {
  const page = await openFixture();
  await page.focus('#outsideButton');
  await page.evaluate(() => {
    window.__first = undefined;
    window.svc.modal.showConfirmModal('첫째').then((v) => (window.__first = v));
  });
  await openDialog(page, (svc) => svc.modal.showAlertModal('둘째'));
  assert.equal(await page.$$eval('.modal-layer', (l) => l.length), 2);
  assert.equal(await page.evaluate(() => window.svc.modal.hasBlockingModal()), true);
  // focus cannot leave the top dialog
  await page.evaluate(() => document.getElementById('codeText').focus());
  assert.equal(await page.evaluate(() => !!document.activeElement.closest('.modal-layer[data-modal-id]') && document.activeElement.closest('.modal-layer') === document.querySelectorAll('.modal-layer')[1]), true);
  await page.keyboard.press('y');
  await answer(page);
  assert.equal(await page.evaluate(() => window.__first), undefined, 'the lower dialog is still open');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.defaultButton), 'true');
  assert.equal(await page.evaluate(() => document.activeElement.closest('.confirm-message, .modal-window').textContent.includes('첫째')), true);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__first !== undefined);
  assert.equal(await page.evaluate(() => window.__first), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'outsideButton');
  assert.equal(await page.evaluate(() => document.getElementById('modalRoot').hidden), true);
  assert.equal(await page.evaluate(() => window.svc.modal.hasBlockingModal()), false);
});

test('message texts are shown as text, never as markup', async () => {
  const page = await openFixture();
  await openDialog(page, (svc) => svc.modal.showAlertModal('<img src=x onerror="window.__pwned=1">파일.txt'));
  await page.waitForSelector('.confirm-message');
  assert.equal(await page.textContent('.confirm-message'), '<img src=x onerror="window.__pwned=1">파일.txt');
  assert.equal(await page.$('.confirm-message img'), null);
  await page.keyboard.press('Enter');
  await answer(page);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
});

test('a window wider than the page stays inside it', async () => {
  const page = await openFixture({ width: 800, height: 600 });
  await openDialog(page, (svc) => {
    const body = document.createElement('div');
    body.style.width = '2000px';
    body.style.height = '50px';
    return svc.modal.showModal({ title: '넓음', body, windowClass: 'wide-test' });
  });
  await page.waitForSelector('.modal-window');
  // the window is placed again in its first frame
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const box = await page.$eval('.modal-window', (w) => w.getBoundingClientRect().toJSON());
  assert.ok(box.left >= 0 && box.right <= 800, JSON.stringify(box));
  // dragging by the header keeps it inside
  const header = await page.$eval('.modal-header', (h) => h.getBoundingClientRect().toJSON());
  await page.mouse.move(header.left + header.width - 60, header.top + 10);
  await page.mouse.down();
  await page.mouse.move(-300, -300, { steps: 4 });
  await page.mouse.up();
  const moved = await page.$eval('.modal-window', (w) => w.getBoundingClientRect().toJSON());
  assert.equal(Math.round(moved.left), 0);
  assert.equal(Math.round(moved.top), 0);
  await page.keyboard.press('Escape');
  await answer(page);
});

test('host-dialog guard covers the page and passes the failure on', async () => {
  const page = await openFixture();
  await page.evaluate(() => {
    window.__clicked = 0;
    document.getElementById('outsideButton').addEventListener('click', () => (window.__clicked += 1));
    window.__release = null;
    window.__guarded = window.svc.guard
      .withNativeDialogGuard(() => new Promise((resolve, reject) => (window.__release = { resolve, reject })))
      .then((v) => ({ ok: v }), (e) => ({ failed: String(e) }));
  });
  assert.equal(await page.isVisible('.native-dialog-guard'), true);
  assert.equal(await page.textContent('.native-dialog-guard-message'), '탐색기 창을 먼저 닫아주세요.');
  const plays = await page.evaluate(() => window.__soundPlays);
  const button = await page.$eval('#outsideButton', (el) => el.getBoundingClientRect().toJSON());
  await page.mouse.click(button.left + 5, button.top + 5);
  assert.equal(await page.evaluate(() => window.__clicked), 0);
  assert.equal(await page.evaluate(() => window.__soundPlays), plays + 1);
  await page.evaluate(() => window.__release.reject('dialog failed'));
  assert.deepEqual(await page.evaluate(() => window.__guarded), { failed: 'dialog failed' });
  assert.equal(await page.isVisible('.native-dialog-guard'), false);
  assert.deepEqual(await page.evaluate(() => window.svc.guard.withNativeDialogGuard(async () => 'C:\\x.txt')), 'C:\\x.txt');
});

test('progress overlay: clamping, percent, one at a time, focus back', async () => {
  const page = await openFixture();
  await page.focus('#toolInput');
  const result = await page.evaluate(() => {
    const handle = window.svc.progress.showProgressOverlay({ title: '탭 구현' });
    const read = () => [
      document.querySelector('.operation-progress-detail').textContent,
      document.querySelector('.operation-progress-bar-inner').style.width,
    ];
    const out = { start: read(), active: document.body.classList.contains('operation-progress-active') };
    handle.setProgress({ done: 5, total: 0 });
    out.over = read();
    handle.setProgress({ done: 1, total: 3, message: '진행 중' });
    out.third = read();
    out.message = document.querySelector('.operation-progress-message').textContent;
    handle.setProgress({ done: 1500, total: 3000, detail: '' });
    out.grouped = read();
    out.focus = document.activeElement.className;
    const second = window.svc.progress.showProgressOverlay();
    out.layers = document.querySelectorAll('.operation-progress-layer').length;
    handle.setProgress({ done: 3, total: 3 });
    out.afterReplaced = read();
    second.close();
    out.closed = [document.querySelector('.operation-progress-layer').hidden, document.body.classList.contains('operation-progress-active')];
    return out;
  });
  assert.deepEqual(result.start, ['0 / 1 (0%)', '0%']);
  assert.equal(result.active, true);
  assert.deepEqual(result.over, ['1 / 1 (100%)', '100%']);
  assert.deepEqual(result.third, ['1 / 3 (33%)', '33%']);
  assert.equal(result.message, '진행 중');
  assert.deepEqual(result.grouped, ['1,500 / 3,000 (50%)', '50%']);
  assert.equal(result.focus, 'operation-progress-layer');
  assert.equal(result.layers, 1);
  assert.deepEqual(result.afterReplaced, ['0 / 1 (0%)', '0%'], 'a closed handle does nothing');
  assert.deepEqual(result.closed, [true, false]);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'toolInput');
});

test('digit field refuses letters and cleans pastes', async () => {
  const page = await openFixture();
  await page.evaluate(() => window.svc.inputFilter.attachDigitInput(document.getElementById('digits'), { maxLength: 6 }));
  const hintText = await page.$eval('.input-inline-hint', (h) => h.textContent);
  assert.equal(hintText, '⚠ 숫자만 입력할 수 있습니다.');
  assert.equal(await page.$eval('.input-inline-hint', (h) => h.previousElementSibling.className), 'input-unit-row');
  await page.click('#digits');
  await page.keyboard.type('12a');
  assert.equal(await page.inputValue('#digits'), '12');
  assert.equal(await page.$eval('.input-inline-hint', (h) => h.classList.contains('visible')), true);
  await page.keyboard.type('3');
  assert.equal(await page.$eval('.input-inline-hint', (h) => h.classList.contains('visible')), false);
  assert.equal(await page.$eval('#digits', (i) => [i.type, i.inputMode, i.maxLength, i.autocomplete]).then(String), 'text,numeric,6,off');

  await page.$eval('#digits', (input) => {
    input.value = '12ab3';
    input.setSelectionRange(5, 5);
    input.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste', data: null, bubbles: true }));
  });
  assert.equal(await page.inputValue('#digits'), '123');
  assert.equal(await page.$eval('.input-inline-hint', (h) => h.classList.contains('visible')), true);
  await page.focus('#toolInput');
  assert.equal(await page.$eval('.input-inline-hint', (h) => h.classList.contains('visible')), false);

  const sanitized = await page.evaluate(() => {
    const input = document.createElement('input');
    input.value = 'x9y';
    document.body.appendChild(input);
    window.svc.inputFilter.attachDigitInput(input, { allowEmpty: false });
    const first = input.value;
    input.value = 'abc';
    input.dispatchEvent(new Event('input'));
    return [first, input.value, window.svc.inputFilter.sanitizeDigits('a1b2c3d4', 3)];
  });
  assert.deepEqual(sanitized, ['9', '0', '123']);
});

test('one tool window at a time; Escape, Tab and focus return', async () => {
  const page = await openFixture();
  await page.click('#codeText');
  await page.evaluate(() => {
    document.body.dataset.lastDocumentFocus = 'code';
    const content = document.createElement('div');
    content.innerHTML = '<input id="fwFirst"><button id="fwLast">찾기</button>';
    window.__closed = 0;
    window.__fw = window.svc.floating.createFloatingWindow({ title: '찾기/바꾸기', width: 500, height: 320, content, onClose: () => (window.__closed += 1) });
  });
  assert.equal(await page.evaluate(() => document.activeElement === window.__fw), true);
  const plays = await page.evaluate(() => window.__soundPlays);
  const second = await page.evaluate(() => window.svc.floating.createFloatingWindow({ title: '유니코드' }));
  assert.equal(second, null);
  assert.equal(await page.$$eval('.floating-window', (w) => w.length), 1);
  assert.equal(await page.evaluate(() => window.__soundPlays), plays + 1);
  assert.equal(await page.$eval('.floating-window', (w) => w.classList.contains('floating-blink')), true);
  assert.equal(await page.evaluate(() => window.svc.focus.getFocusLayer()), 'floating-window');

  // Tab from the code view enters the window at its first control; Shift+Tab at its last
  await page.focus('#codeText');
  await page.evaluate(() => window.svc.floating.setFloatingWindowInactive(true));
  assert.equal(await page.$eval('.floating-window', (w) => getComputedStyle(w).opacity), '0.4');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fwFirst');
  await page.focus('#codeText');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.className), 'floating-close');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.className), 'floating-opacity-slider');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fwLast');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fwFirst', 'wraps from the last to the first');
  assert.equal(await page.$eval('.floating-window', (w) => w.classList.contains('floating-inactive')), false);

  // opacity slider and inactive opacity
  await page.$eval('.floating-opacity-slider', (s) => {
    s.value = '50';
    s.dispatchEvent(new Event('input'));
  });
  assert.equal(await page.$eval('.floating-window', (w) => getComputedStyle(w).opacity), '0.5');
  assert.deepEqual(
    await page.evaluate(() => [0.05, 'abc', 2, 0.55].map((v) => window.svc.floating.setFloatingInactiveOpacity(v))),
    [0.1, 0.4, 1, 0.55],
  );
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--inactive-floating-opacity').trim()), '0.55');

  // Escape in the document pane closes the window; focus returns to the code view
  await page.focus('#codeText');
  await page.keyboard.press('Escape');
  assert.equal(await page.$$eval('.floating-window', (w) => w.length), 0);
  assert.equal(await page.evaluate(() => window.__closed), 1);
  await page.waitForFunction(() => document.activeElement.id === 'codeText');
  assert.equal(await page.evaluate(() => window.svc.floating.hasFloatingWindow()), false);
  assert.equal(await page.evaluate(() => window.svc.floating.pokeActiveFloatingWindow()), false);
});

test('Escape closes a find history list before the window', async () => {
  const page = await openFixture();
  await page.evaluate(() => {
    const content = document.createElement('div');
    content.innerHTML = '<div class="fr-combo"><input id="findField" value="abc"><div class="fr-history-popup">기록</div></div>';
    window.svc.floating.createFloatingWindow({ title: '찾기', content, opacityControl: false });
  });
  assert.equal(await page.$('.floating-header-opacity'), null);
  await page.focus('#codeText');
  await page.keyboard.press('Escape');
  assert.equal(await page.$$eval('.floating-window', (w) => w.length), 1);
  assert.equal(await page.$eval('.fr-history-popup', (p) => p.hidden), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'findField');
  await page.keyboard.press('Escape');
  assert.equal(await page.$$eval('.floating-window', (w) => w.length), 0);
});

test('a tool window wider than the page starts at 12 and is pulled to 0; focusing under a dialog is refused', async () => {
  const page = await openFixture({ width: 800, height: 600 });
  const left = await page.evaluate(() => {
    const win = window.svc.floating.createFloatingWindow({ title: '넓은 창', width: 900, height: null });
    return win.style.left;
  });
  assert.equal(left, '0px');
  await openDialog(page, (svc) => svc.modal.showAlertModal('막음'));
  await page.waitForSelector('.modal-window');
  assert.equal(await page.evaluate(() => window.svc.focus.getFocusLayer(document.getElementById('codeText'))), 'modal');
  assert.equal(await page.evaluate(() => window.svc.floating.focusFloatingWindow(document.querySelector('.floating-window'))), false);
  assert.equal(await page.evaluate(() => !!document.activeElement.closest('.modal-layer')), true);
  // Escape belongs to the dialog, not to the tool window
  await page.keyboard.press('Escape');
  await answer(page);
  assert.equal(await page.$$eval('.floating-window', (w) => w.length), 1);
});

test('focus layers and shortcut yielding', async () => {
  const page = await openFixture();
  const layers = await page.evaluate(() => {
    const f = window.svc.focus;
    const el = (id) => document.getElementById(id);
    return {
      code: f.getFocusLayer(el('codeText')),
      editor: f.getFocusLayer(el('editorText')),
      menu: f.getFocusLayer(el('fileMenuButton')),
      tool: f.getFocusLayer(el('toolInput')),
      digits: f.getFocusLayer(el('digits')),
      status: f.getFocusLayer(el('statusSlots')),
      body: f.getFocusLayer(document.body),
      yieldMenu: f.shouldYieldGlobalShortcutToFocusLayer({ target: el('fileMenuButton') }),
      yieldCode: f.shouldYieldGlobalShortcutToFocusLayer({ target: el('codeText') }),
      modal: f.isModalLayerActive(),
    };
  });
  assert.deepEqual(layers, {
    code: 'code-editor',
    editor: 'preview-editor',
    menu: 'menu-bar',
    tool: 'toolbar-input',
    digits: 'toolbar-input',
    status: 'toolbar-input',
    body: 'document-body',
    yieldMenu: true,
    yieldCode: false,
    modal: false,
  });
});

test('status bar draws its slots in order into the two boxes', async () => {
  const page = await openFixture();
  const drawn = await page.evaluate(() => {
    const s = window.svc.statusBar;
    s.initStatusBar();
    s.setStatusSlot('mode', '대용량', { visible: true });
    s.setStatusMessage('열기 완료', { type: 'success' });
    s.setErrorMessage('<b>실패</b>');
    s.setCodeStatusMessage('일시 정지', { type: 'warning', detail: '편집창에서 수정' });
    s.setDocumentStatus({ fileName: 'a.txt', hasPath: true, dirty: false, length: 12, text: 'a\u2060b\tc' });
    const slots = (id) =>
      Array.from(document.getElementById(id).children).map((el) => [el.dataset.slot, el.dataset.type, el.textContent]);
    return {
      editor: slots('statusSlots'),
      code: slots('codeStatusSlots'),
      codeTone: document.querySelector('[data-slot="codeMessage"]').dataset.tone,
      info: document.getElementById('editorFileStatus').textContent,
      infoClasses: Array.from(document.getElementById('editorFileStatus').children).map((c) => c.className),
      slotted: document.getElementById('statusBar').classList.contains('status-bar-slotted'),
      oldMessage: [document.getElementById('statusMessage').hidden, document.getElementById('statusMessage').textContent],
      markup: document.querySelector('[data-slot="alert"] b') !== null,
    };
  });
  assert.deepEqual(drawn.editor, [
    ['mode', 'mode', '모드:대용량'],
    ['length', 'document', '문서:12자 / 1행'],
    ['cursor', 'cursor', '커서:편집창'],
    ['message', 'success', '완료:열기 완료'],
    ['alert', 'error', '오류:<b>실패</b>'],
  ]);
  assert.deepEqual(drawn.code, [['codeMessage', 'warning', '코드창:일시 정지·편집창에서 수정']]);
  assert.equal(drawn.codeTone, 'warning');
  assert.equal(drawn.info, '(a.txt, 저장됨 / U+2060 삽입되어 있음 / 탭 삽입되어 있음)');
  assert.deepEqual(drawn.infoClasses, ['editor-file-name', 'zero-width-state has-zero-width', 'tab-state has-tab']);
  assert.equal(drawn.slotted, true);
  assert.deepEqual(drawn.oldMessage, [true, '']);
  assert.equal(drawn.markup, false);

  const unsaved = await page.evaluate(() => {
    const s = window.svc.statusBar;
    s.setDocumentStatus({ fileName: '새 문서 01', hasPath: false, dirty: true, length: 3, text: 'abc', fastLarge: true, lineCount: 5, hasTab: true });
    s.beginUserAction();
    return [document.getElementById('editorFileStatus').textContent, document.querySelector('[data-slot="alert"]'), document.querySelector('[data-slot="length"]').textContent];
  });
  assert.deepEqual(unsaved, ['(저장되지 않음* / U+2060 삽입되어있지 않음 / 탭 삽입되어 있음)', null, '문서:3자 / 5행']);
});
