import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import * as status from '../../app/src/statusBar.js';
import * as runtime from '../../app/src/uiLanguageRuntime.js';
import { createFakeClock } from '../harness/fakeClock.mjs';

let clock;

beforeEach(() => {
  clock = createFakeClock(1_000_000);
  status.setStatusBarClock(clock);
  status.initStatusBar();
});

afterEach(() => {
  status.initStatusBar(); // clears pending slot timers while the fake clock is installed
  status.setStatusBarClock(null);
  runtime.setRuntimeUiLanguage('ko');
});

const value = (id) => status.getStatusSlot(id)?.value;
const visible = (id) => status.getStatusSlot(id)?.visible;

test('standard slots start as registered', () => {
  assert.deepEqual(
    ['mode', 'length', 'cursor', 'message', 'codeMessage', 'alert'].map((id) => [id, value(id), visible(id)]),
    [
      ['mode', '', false],
      ['length', '0자 / 1행', true],
      ['cursor', '편집창', true],
      ['message', '준비됨', true],
      ['codeMessage', '준비됨', true],
      ['alert', '', false],
    ],
  );
});

test('equal informational texts within 700 ms show once; errors always show', () => {
  const shown = [];
  const record = () => shown.push(status.getStatusSlot('message').value);
  status.setStatusMessage('저장 완료');
  record();
  status.setStatusMessage('');
  clock.tick(300);
  status.setStatusMessage('저장 완료'); // 300 ms after it was shown: dropped
  record();
  assert.deepEqual(shown, ['저장 완료', '준비됨']);

  clock.tick(500); // 800 ms since it was shown
  status.setStatusMessage('저장 완료');
  assert.equal(value('message'), '저장 완료');

  status.setErrorMessage('실패');
  status.setStatusSlot('alert', '', { visible: false });
  status.setErrorMessage('실패');
  assert.equal(value('alert'), '실패');
  assert.equal(visible('alert'), true);
});

test('a repeated text faster than 700 ms shows at most once per 700 ms', () => {
  let count = 0;
  for (let i = 0; i < 10; i += 1) {
    status.setStatusMessage('');
    status.setStatusMessage('반복');
    if (value('message') === '반복') count += 1;
    clock.tick(200);
  }
  // shown at 0, 800, 1600 ms
  assert.equal(count, 3);
});

test('forced texts skip the suppression and leave the memory alone', () => {
  status.setStatusMessage('같은 글');
  status.setStatusMessage('');
  status.setStatusMessage('같은 글', { force: true });
  assert.equal(value('message'), '같은 글');
  status.setStatusMessage('');
  status.setStatusMessage('같은 글');
  assert.equal(value('message'), '준비됨');
});

test('noise texts are dropped and caret words go to the cursor slot', () => {
  for (const text of ['수정', 'Tab 이동은 비활성화됨', '창 비율 조절 중', '창 비율 조절 중 (42%)']) {
    status.setStatusMessage(text);
    assert.equal(value('message'), '준비됨', text);
  }
  status.setStatusMessage('코드창 수정');
  assert.equal(value('cursor'), '코드창');
  assert.equal(value('message'), '준비됨');
});

test('a sticky error stays until the next user action; a plain warning expires', () => {
  status.setErrorMessage('저장 실패: 디스크 가득 참');
  clock.tick(5000);
  assert.equal(visible('alert'), true);
  assert.equal(status.getStatusSlot('alert').label, '오류');
  status.beginUserAction();
  assert.equal(visible('alert'), false);

  status.setStatusMessage('주의할 것', { type: 'warning' });
  assert.equal(visible('alert'), true);
  clock.tick(1499);
  assert.equal(visible('alert'), true);
  clock.tick(2);
  assert.equal(visible('alert'), false);
});

test('a later non-sticky warning replaces a sticky error and expires', () => {
  status.setErrorMessage('오류 1');
  status.setStatusMessage('경고', { type: 'warning', timeout: 1000 });
  assert.equal(value('alert'), '경고');
  clock.tick(1001);
  assert.equal(visible('alert'), false);
  status.setErrorMessage('오류 2');
  status.beginUserAction();
  assert.equal(visible('alert'), false);
});

test('a standing error ends with the next success; a plain message leaves it standing', () => {
  status.setErrorMessage('최근 문서 열기 실패: 없음');
  status.setStatusMessage('글리프 목록 준비 중...');
  assert.equal(visible('alert'), true, 'a plain message is no success');
  status.setStatusMessage('저장 완료', { type: 'success' });
  assert.equal(visible('alert'), false);
  assert.equal(value('message'), '저장 완료');
  status.setErrorMessage('오류 3');
  status.endStandingAlert();
  assert.equal(visible('alert'), false);
});

test('a lasting alert outlives keys and successes, comes back after passing alerts, and goes only when ended', () => {
  status.setLastingAlert('disk', '복구 파일을 쓰지 못했습니다: 가득 참');
  const shown = () => (visible('alert') ? value('alert') : null);
  assert.equal(shown(), '복구 파일을 쓰지 못했습니다: 가득 참');
  assert.equal(status.getStatusSlot('alert').label, '주의');
  const steps = [
    ['a key', () => status.beginUserAction(), '복구 파일을 쓰지 못했습니다: 가득 참'],
    ['a success', () => status.setStatusMessage('저장 완료', { type: 'success' }), '복구 파일을 쓰지 못했습니다: 가득 참'],
    ['a passing warning', () => status.setStatusMessage('경고', { type: 'warning', timeout: 1000 }), '경고'],
    ['its end', () => clock.tick(1001), '복구 파일을 쓰지 못했습니다: 가득 참'],
    ['a standing error', () => status.setErrorMessage('저장 실패'), '저장 실패'],
    ['the key that ends it', () => status.beginUserAction(), '복구 파일을 쓰지 못했습니다: 가득 참'],
    ['a second condition', () => status.setLastingAlert('other', '다른 상태'), '다른 상태'],
    ['that one over', () => status.endLastingAlert('other'), '복구 파일을 쓰지 못했습니다: 가득 참'],
    ['a passing warning again', () => status.setStatusMessage('경고 2', { type: 'warning', timeout: 1000 }), '경고 2'],
    ['the condition over meanwhile', () => status.endLastingAlert('disk'), '경고 2'],
    ['the warning\'s end', () => clock.tick(1001), null],
    ['a key', () => status.beginUserAction(), null],
  ];
  for (const [what, step, wanted] of steps) {
    step();
    assert.equal(shown(), wanted, what);
  }
});

test('message timeouts: default 1.5 s, 0 keeps the text, labels by type', () => {
  status.setStatusMessage('완료됨', { type: 'success' });
  assert.equal(status.getStatusSlot('message').label, '완료');
  clock.tick(1501);
  assert.equal(value('message'), '준비됨');
  assert.equal(status.getStatusSlot('message').label, '편집창');

  status.setStatusMessage('오래 남음', { timeout: 0 });
  assert.equal(status.getStatusSlot('message').label, '작업');
  clock.tick(60_000);
  assert.equal(value('message'), '오래 남음');
  status.setStatusMessage('다음');
  assert.equal(value('message'), '다음');
});

test('cursor locations are normalised', () => {
  const cases = [
    ['code', '코드창'], ['코드창 수정', '코드창'], ['editor', '편집창'], ['편집창 수정', '편집창'],
    ['menu', '메뉴바'], ['메뉴바', '메뉴바'], ['', '편집창'], ['찾기 창', '찾기 창'],
  ];
  for (const [input, expected] of cases) {
    status.setCursorLocation(input);
    assert.equal(value('cursor'), expected, input);
  }
});

test('code status message', () => {
  status.setCodeStatusMessage('  일시 정지  ', { type: 'warning', detail: '대용량' });
  const slot = status.getStatusSlot('codeMessage');
  assert.equal(slot.value, '일시 정지');
  assert.equal(slot.tone, 'warning');
  assert.equal(slot.detail, '대용량');
  assert.equal(slot.order, 45);
  status.setCodeStatusMessage();
  assert.equal(value('codeMessage'), '준비됨');
  assert.equal(status.getStatusSlot('codeMessage').type, 'info');
});

test('document length uses hints in large mode, grouping with commas', () => {
  status.setDocumentStatus({ length: 1234, text: 'a\nb\\nc\n' });
  assert.equal(value('length'), '1,234자 / 3행');
  status.setDocumentStatus({ length: 1234567, text: 'x\ny', fastLarge: true, lineCount: 56000 });
  assert.equal(value('length'), '1,234,567자 / 56,000행');
  status.setDocumentStatus({ length: 0, fastLarge: true, lineCount: 0 });
  assert.equal(value('length'), '0자 / 1행');
});

test('setStatusSlot reports no change for an equal slot and builds new slots from defaults', () => {
  assert.equal(status.setStatusSlot('length', '0자 / 1행'), false);
  assert.equal(status.setStatusSlot('custom', '값'), true);
  assert.deepEqual(status.getStatusSlot('custom'), {
    label: '', value: '값', order: 100, visible: true, type: 'info', tone: '', detail: '', className: '',
  });
});

test('runtime translation hook', () => {
  assert.equal(runtime.getRuntimeUiLanguage(), 'ko');
  assert.equal(runtime.translateRuntimeUiText('저장'), '저장');
  assert.equal(runtime.translateRuntimeUiText(undefined), '');
  runtime.setRuntimeUiLanguage('en', (text) => (text === '저장' ? 'Save' : text));
  assert.equal(runtime.getRuntimeUiLanguage(), 'en');
  assert.equal(runtime.translateRuntimeUiText('저장'), 'Save');
  runtime.setRuntimeUiLanguage('de', 'not a function');
  assert.equal(runtime.getRuntimeUiLanguage(), 'ko');
  assert.equal(runtime.translateRuntimeUiText('저장'), '저장');
});
