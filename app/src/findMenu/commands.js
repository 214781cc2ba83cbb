// Find next, find all, replace and replace all: the engine applied to the open documents.
import * as views from '../syncViews.js';
import * as store from '../state.js';
import * as prefs from '../preferences.js';
import { setStatusMessage, formatCount } from '../statusBar.js';
import { showAlertModal, showConfirmModal } from '../modal.js';
import { rawCodeToVisibleText, primeRawIndexWithVisibleText, primeRawIndex } from '../rawCodeModel.js';
import { getRuntimeUiLanguage } from '../uiLanguageRuntime.js';
import { localizeSystemGeneratedNewDocumentName } from '../documentName.js';
import {
  normalizeInputForTarget, normalizeTarget, getMatches, pickNextMatch, cursorAfterMatch, nextAcrossAllTabs,
  optionsSignature, planReplaceOne, replaceAllInCodeText, replaceAllInRawCode, splitsSurrogatePair, patchEditorHit,
} from './engine.js';
import { session, clearReplaceState } from './session.js';
import { showRange, clearMirrorOverlay, viewOf } from './marker.js';
import { renderResults, renderAllTabResults, resetResultPanel } from './results.js';

const PAUSED_CODE_REPLACE_WARNING = '코드창 보류 중에는 코드창 기준으로 바꿀 수 없습니다.';
const NO_FIND_HITS = '찾는 문자열이 없습니다.';
const NO_REPLACE_HITS = '바꿀 문자열이 없습니다.';

// ---- options and texts ----

export function readFindOptions() {
  const c = session.controls;
  if (!c) return null;
  const target = normalizeTarget(c.targetCode.checked ? 'code' : 'editor');
  return {
    target,
    findText: c.findInput.value,
    replaceText: c.replaceInput.value,
    pattern: normalizeInputForTarget(c.findInput.value, target),
    replacement: normalizeInputForTarget(c.replaceInput.value, target),
    wildcard: c.wildcard.checked,
    caseSensitive: c.caseSensitive.checked,
    backwards: c.backwards.checked,
    wrap: c.wrap.checked,
    allTabs: c.allTabs.checked,
  };
}

function focusFindInput() {
  const c = session.controls;
  if (c && c.findInput.isConnected) c.findInput.focus({ preventScroll: true });
}

function focusReplaceInput() {
  const c = session.controls;
  if (c && c.replaceInput.isConnected) c.replaceInput.focus({ preventScroll: true });
}

function alertThenFocus(message, title) {
  return showAlertModal(message, { title }).then(focusFindInput, focusFindInput);
}

function activeDocument() {
  return store.getActiveDocument();
}

// Searched text of the active document as single-document mode reads it.
function activeSearchedText(target) {
  if (target === 'code') {
    // hits and replacements are worked out on this text: keys the code view has not taken yet count
    views.bringCodeViewInStep();
    const code = views.getCodeTextArea();
    return code ? String(code.value ?? '') : '';
  }
  return rawCodeToVisibleText(activeDocument().documentText);
}

function documentSearchedText(doc, target) {
  return target === 'code' ? doc.documentText : rawCodeToVisibleText(doc.documentText);
}

export function tabLabel(doc, position) {
  const english = getRuntimeUiLanguage() === 'en';
  let name = doc && doc.currentFileName ? String(doc.currentFileName).trim() : '';
  if (name && doc.systemGeneratedName && !doc.currentFilePath) {
    name = localizeSystemGeneratedNewDocumentName(name, english ? 'en' : 'ko');
  }
  if (name) return name;
  return `${english ? 'Tab ' : '탭 '}${position + 1}`;
}

function beginCommand(options, { withReplace = false } = {}) {
  if (!options) return false;
  if (!options.pattern) {
    setStatusMessage('찾을 문자열을 입력하세요');
    focusFindInput();
    return false;
  }
  prefs.addSearchHistory(options.findText);
  if (withReplace) prefs.addSearchHistory(options.replaceText);
  return true;
}

function documentsAndActive() {
  const docs = store.listDocuments();
  const activeId = activeDocument().id;
  return { docs, activeIndex: docs.findIndex((doc) => doc.id === activeId) };
}

// hits of every document, computed at most once per command
function allTabsMatcher(docs, options) {
  const cache = new Map();
  return (index) => {
    if (!cache.has(index)) {
      const text = documentSearchedText(docs[index], options.target);
      cache.set(index, { text, matches: getMatches(text, options.pattern, options) });
    }
    return cache.get(index);
  };
}

// The documents that hold hits, in tab order, with their texts and hits.
function hitsOfEveryTab(options) {
  const { docs } = documentsAndActive();
  const of = allTabsMatcher(docs, options);
  const groups = [];
  let total = 0;
  docs.forEach((doc, i) => {
    const { text, matches } = of(i);
    if (!matches.length) return;
    groups.push({ document: doc, position: i, label: tabLabel(doc, i), text, matches });
    total += matches.length;
  });
  return { groups, total };
}

function activate(documentId, message) {
  if (activeDocument().id === documentId) return false;
  return views.activateDocumentInViews(documentId, message);
}

const BOUNDARY_TEXTS = {
  document: { forwards: '문서의 끝까지 찾았습니다.', backwards: '문서의 처음까지 찾았습니다.' },
  allTabs: { forwards: '모든 탭의 끝까지 찾았습니다.', backwards: '모든 탭의 처음까지 찾았습니다.' },
};

function boundaryAlert(options, allTabs) {
  const texts = BOUNDARY_TEXTS[allTabs ? 'allTabs' : 'document'];
  return [options.backwards ? texts.backwards : texts.forwards, options.backwards ? '이전 찾기' : '다음 찾기'];
}

const FOUND_STATUS = {
  editor: { forwards: '편집창에서 다음 찾음', backwards: '편집창에서 이전 찾음' },
  code: { forwards: '코드창에서 다음 찾음', backwards: '코드창에서 이전 찾음' },
};

function markPreview(target, documentId, match, backwards, message) {
  session.activeMatch = { target, documentId, start: match.start, end: match.end };
  session.searchCursor[target] = cursorAfterMatch(match, backwards, true);
  showRange(target, match.start, match.end, message, 'replace-next');
}

export function resetCursorForTarget(target) {
  const view = viewOf(normalizeTarget(target));
  session.searchCursor[normalizeTarget(target)] = view && typeof view.selectionEnd === 'number' ? view.selectionEnd : 0;
  clearReplaceState();
}

// ---- find next ----

export async function findNext() {
  const options = readFindOptions();
  if (!beginCommand(options)) return false;
  const { target } = options;
  if (options.allTabs) {
    const { docs, activeIndex } = documentsAndActive();
    const of = allTabsMatcher(docs, options);
    const found = nextAcrossAllTabs(docs.length, activeIndex, session.searchCursor[target], options, (i) => of(i).matches);
    if (!found) {
      const any = docs.some((doc, i) => of(i).matches.length > 0);
      if (!any) await alertThenFocus(NO_FIND_HITS, '찾기');
      else await alertThenFocus(...boundaryAlert(options, true));
      return false;
    }
    const doc = docs[found.index];
    activate(doc.id, '모든 탭 찾기: 문서 탭 이동');
    session.searchCursor[target] = cursorAfterMatch(found.match, options.backwards);
    session.activeMatch = { target, documentId: doc.id, start: found.match.start, end: found.match.end };
    const label = tabLabel(doc, found.index);
    const status = options.backwards ? `모든 탭 이전 찾음: ${label}` : `모든 탭 다음 찾음: ${label}`;
    showRange(target, found.match.start, found.match.end, status, 'find-current');
    resetResultPanel();
    return true;
  }
  const matches = getMatches(activeSearchedText(target), options.pattern, options);
  if (!matches.length) {
    await alertThenFocus(NO_FIND_HITS, '찾기');
    return false;
  }
  const match = pickNextMatch(matches, session.searchCursor[target], options);
  if (!match) {
    await alertThenFocus(...boundaryAlert(options, false));
    return false;
  }
  session.searchCursor[target] = cursorAfterMatch(match, options.backwards);
  session.activeMatch = { target, documentId: activeDocument().id, start: match.start, end: match.end };
  const status = FOUND_STATUS[target][options.backwards ? 'backwards' : 'forwards'];
  showRange(target, match.start, match.end, status, 'find-current');
  resetResultPanel();
  return true;
}

// ---- find all ----

export async function findAll() {
  const options = readFindOptions();
  if (!beginCommand(options)) return false;
  const { target } = options;
  const noHits = session.activeFindTab === 'replace' ? [NO_REPLACE_HITS, '바꾸기'] : [NO_FIND_HITS, '찾기'];
  if (options.allTabs) {
    const { groups, total } = hitsOfEveryTab(options);
    renderAllTabResults(groups, total, {
      target,
      backwards: options.backwards,
      activate: (id) => activate(id, ''),
    });
    if (!total) {
      await alertThenFocus(...noHits);
      return false;
    }
    setStatusMessage(`모든 탭 모두 찾기: ${formatCount(total)}개 / ${formatCount(groups.length)}개 탭`);
    return true;
  }
  const text = activeSearchedText(target);
  const matches = getMatches(text, options.pattern, options);
  renderResults(matches, { text, target, backwards: options.backwards, documentId: activeDocument().id });
  if (!matches.length) {
    await alertThenFocus(...noHits);
    return false;
  }
  setStatusMessage(`모두 찾기: ${formatCount(matches.length)}개`);
  return true;
}

// ---- replace ----

function currentHit(matches, target, documentId) {
  const current = session.activeMatch;
  if (!current || current.target !== target) return null;
  if (documentId !== undefined && current.documentId !== documentId) return null;
  return matches.find((m) => m.start === current.start && m.end === current.end) || null;
}

function applySignature(options) {
  const signature = optionsSignature(options);
  if (session.replaceSignature && session.replaceSignature !== signature) session.activeMatch = null;
  session.replaceSignature = signature;
}

// Puts the replacement of one hit into the active document; returns the plan with its label.
function applyReplacement(text, matches, match, options) {
  const plan = planReplaceOne({
    text, matches, match, replacement: options.replacement, options,
    computeMatches: (t) => getMatches(t, options.pattern, options),
  });
  const label = plan.deleted ? '삭제 완료' : '바꾸기 완료';
  if (options.target === 'editor') {
    const raw = patchEditorHit(activeDocument().documentText, match, plan.rawFragment);
    views.applyDocumentTextAction(raw, { label, actionType: 'replace-one-editor-raw' });
  } else {
    views.applyDocumentTextAction(plan.newText, { label, actionType: 'replace-one' });
  }
  return { ...plan, label };
}

function previewSkippingSplitHit(matches, hit, options) {
  // a hit that splits a surrogate pair stays; the next one is previewed instead
  const cursor = options.backwards ? hit.start : hit.end;
  const next = pickNextMatch(matches.filter((m) => m !== hit), cursor, options);
  if (!next) {
    clearReplaceState();
    clearMirrorOverlay();
    setStatusMessage('글자를 반으로 가르는 대상은 바꾸지 않습니다.');
    return false;
  }
  markPreview(options.target, activeDocument().id, next, options.backwards, '바꿀 대상 표시');
  focusReplaceInput();
  return true;
}

function replaceOneSingle(options) {
  const { target } = options;
  const text = activeSearchedText(target);
  const matches = getMatches(text, options.pattern, options);
  if (!matches.length) {
    alertThenFocus(NO_REPLACE_HITS, '바꾸기');
    return false;
  }
  applySignature(options);
  const hit = currentHit(matches, target);
  const documentId = activeDocument().id;
  if (!hit) {
    const next = pickNextMatch(matches, session.searchCursor[target], options);
    if (!next) {
      alertThenFocus(...boundaryAlert(options, false));
      return false;
    }
    markPreview(target, documentId, next, options.backwards, '바꿀 대상 표시');
    focusReplaceInput();
    return true;
  }
  if (splitsSurrogatePair(text, hit)) return previewSkippingSplitHit(matches, hit, options);
  const plan = applyReplacement(text, matches, hit, options);
  if (plan.next) {
    markPreview(target, documentId, plan.next, options.backwards, plan.deleted ? '삭제 완료: 다음 대상 표시' : '바꾸기 완료: 다음 대상 표시');
  } else {
    clearReplaceState();
    clearMirrorOverlay();
    session.searchCursor[target] = plan.cursorAfter;
    setStatusMessage(plan.deleted ? '삭제 완료: 다음 대상 없음' : '바꾸기 완료: 다음 대상 없음');
  }
  focusReplaceInput();
  return true;
}

function replaceOneAcrossAllTabs(options) {
  const { target } = options;
  applySignature(options);
  const documentId = activeDocument().id;
  const text = activeSearchedText(target);
  const matches = getMatches(text, options.pattern, options);
  let hit = currentHit(matches, target, documentId);
  if (hit && splitsSurrogatePair(text, hit)) {
    // a hit that splits a surrogate pair stays; the search goes on past it
    session.searchCursor[target] = options.backwards ? hit.start : hit.end;
    session.activeMatch = null;
    hit = null;
  }
  const paused = target === 'code' && views.isCodePaneDisplayPaused();
  const previewNext = (cursor, moveStatus, shownStatus) => {
    const of = allTabsMatcher(store.listDocuments(), options);
    const list = store.listDocuments();
    const index = list.findIndex((doc) => doc.id === activeDocument().id);
    const found = nextAcrossAllTabs(list.length, index, cursor, options, (i) => of(i).matches);
    return { found, list, of, moveStatus, shownStatus };
  };
  if (!hit) {
    if (paused && session.activeMatch && session.activeMatch.target === 'code'
      && session.activeMatch.documentId === documentId) {
      setStatusMessage(PAUSED_CODE_REPLACE_WARNING, { type: 'warning', force: true });
      focusReplaceInput();
      return false;
    }
    const { found, list, of } = previewNext(session.searchCursor[target]);
    if (!found) {
      const any = list.some((doc, i) => of(i).matches.length > 0);
      if (!any) alertThenFocus(NO_REPLACE_HITS, '바꾸기');
      else alertThenFocus(...boundaryAlert(options, true));
      return false;
    }
    const doc = list[found.index];
    activate(doc.id, '모든 탭 바꾸기 대상 이동');
    markPreview(target, doc.id, found.match, options.backwards, `바꿀 대상 표시: ${tabLabel(doc, found.index)}`);
    focusReplaceInput();
    return true;
  }
  const plan = applyReplacement(text, matches, hit, options);
  session.searchCursor[target] = plan.cursorAfter;
  session.activeMatch = null;
  const { found, list } = previewNext(plan.cursorAfter);
  if (found) {
    const doc = list[found.index];
    activate(doc.id, '모든 탭 다음 바꾸기 대상 이동');
    markPreview(target, doc.id, found.match, options.backwards, plan.deleted ? '삭제 완료: 다음 대상 표시' : '바꾸기 완료: 다음 대상 표시');
  } else {
    session.replaceSignature = '';
    clearMirrorOverlay();
    setStatusMessage(plan.deleted ? '삭제 완료: 모든 탭에 다음 대상 없음' : '바꾸기 완료: 모든 탭에 다음 대상 없음');
  }
  focusReplaceInput();
  return true;
}

export function replaceOne() {
  const options = readFindOptions();
  if (!beginCommand(options, { withReplace: true })) return false;
  const done = options.allTabs ? replaceOneAcrossAllTabs(options) : replaceOneSingle(options);
  resetResultPanel();
  return done;
}

// ---- replace all ----

function replacedRawCode(doc, text, matches, options) {
  if (options.target === 'editor') {
    const result = replaceAllInRawCode(doc.documentText, matches, options.replacement, options.wildcard);
    return {
      raw: result.rawCode, replaced: result.replaced, skipped: result.skipped, change: result.change,
      newVisibleText: result.newVisibleText, newIndex: result.newIndex,
    };
  }
  const result = replaceAllInCodeText(text, matches, options.replacement, options.wildcard);
  return { raw: result.text, replaced: result.replaced, skipped: result.skipped };
}

const REPLACE_ALL_OUTDATED = '문서가 바뀌어 모두 바꾸기를 하지 않았습니다';
const REPLACE_ALL_TABS_OUTDATED = '문서가 바뀌어 모든 탭 모두 바꾸기를 하지 않았습니다';

const stampOf = (doc) => ({ documentId: doc.id, changeCounter: doc.changeCounter });
const sameStamp = (doc, stamp) => doc.id === stamp.documentId && doc.changeCounter === stamp.changeCounter;

function replaceAllLabel(replaced, skipped) {
  const n = formatCount(replaced);
  return skipped ? `모두 바꾸기 완료: ${n}개 (${formatCount(skipped)}개 건너뜀)` : `모두 바꾸기 완료: ${n}개`;
}

function allTabsDocumentLabel(replaced, skipped) {
  const n = formatCount(replaced);
  return skipped ? `모든 탭 모두 바꾸기: ${n}개 (${formatCount(skipped)}개 건너뜀)` : `모든 탭 모두 바꾸기: ${n}개`;
}

function allTabsDoneStatus(replaced, docs, skipped) {
  const n = formatCount(replaced);
  const d = formatCount(docs);
  return skipped
    ? `모든 탭 모두 바꾸기 완료: ${n}개 / ${d}개 탭 (${formatCount(skipped)}개 건너뜀)`
    : `모든 탭 모두 바꾸기 완료: ${n}개 / ${d}개 탭`;
}

export async function replaceAll() {
  const options = readFindOptions();
  if (!beginCommand(options, { withReplace: true })) return false;
  const { target } = options;
  const actionType = target === 'editor' ? 'replace-all-editor-raw' : 'replace-all';
  if (options.allTabs) return replaceAllAcrossAllTabs(options, actionType);
  const text = activeSearchedText(target);
  const matches = getMatches(text, options.pattern, options);
  if (!matches.length) {
    await alertThenFocus(NO_REPLACE_HITS, '바꾸기');
    return false;
  }
  // the hits belong to this document as it stands now: a change while the question is open (a
  // reload from disk, say) would put them in the wrong places
  const asked = stampOf(activeDocument());
  const ok = await showConfirmModal(`${formatCount(matches.length)}개 항목을 모두 바꾸겠습니까?`, { title: '모두 바꾸기' });
  if (!ok) {
    setStatusMessage('모두 바꾸기 취소');
    return false;
  }
  const doc = activeDocument();
  if (!sameStamp(doc, asked)) {
    setStatusMessage(REPLACE_ALL_OUTDATED);
    return false;
  }
  const {
    raw, replaced, skipped, change, newVisibleText, newIndex,
  } = replacedRawCode(doc, text, matches, options);
  // the shown document's new index follows from the old one and the hits (its visible text at
  // least, when the checkpoints must be read from the new text)
  if (newVisibleText && raw !== doc.documentText) {
    const index = newIndex();
    if (index) primeRawIndex(index);
    else primeRawIndexWithVisibleText(raw, newVisibleText());
  }
  views.applyDocumentTextAction(raw, { label: replaceAllLabel(replaced, skipped), actionType, change });
  const first = matches.find((m) => !splitsSurrogatePair(text, m)) || matches[0];
  const { visible } = planReplaceOne({
    text, matches, match: first, replacement: options.replacement, options: { ...options, wrap: false, backwards: false },
    computeMatches: () => [],
  });
  session.searchCursor[target] = first.start + visible.length;
  clearReplaceState();
  clearMirrorOverlay();
  resetResultPanel();
  return true;
}

async function replaceAllAcrossAllTabs(options, actionType) {
  const { target } = options;
  const { groups: withHits, total } = hitsOfEveryTab(options);
  if (!total) {
    await alertThenFocus(NO_REPLACE_HITS, '바꾸기');
    return false;
  }
  const question = `${formatCount(total)}개 항목을 ${formatCount(withHits.length)}개 탭에서 모두 바꾸겠습니까?`;
  const asked = withHits.map(({ document: doc }) => stampOf(doc));
  if (!(await showConfirmModal(question, { title: '모든 탭 모두 바꾸기' }))) {
    setStatusMessage('모든 탭 모두 바꾸기 취소');
    return false;
  }
  // a tab closed meanwhile is passed over below; one changed meanwhile stops the whole command
  if (withHits.some(({ document: doc }, i) => store.listDocuments().includes(doc) && !sameStamp(doc, asked[i]))) {
    setStatusMessage(REPLACE_ALL_TABS_OUTDATED);
    return false;
  }
  const startId = activeDocument().id;
  let changedDocs = 0;
  let replacedTotal = 0;
  let skippedTotal = 0;
  for (const { document: doc, text, matches } of withHits) {
    if (!store.listDocuments().includes(doc)) continue;
    const { raw, replaced, skipped, change } = replacedRawCode(doc, text, matches, options);
    skippedTotal += skipped;
    if (raw === doc.documentText) continue;
    activate(doc.id, '');
    const label = allTabsDocumentLabel(replaced, skipped);
    if (views.applyDocumentTextAction(raw, { label, actionType, change })) {
      changedDocs += 1;
      replacedTotal += replaced;
    }
  }
  if (store.listDocuments().some((doc) => doc.id === startId)) activate(startId, '');
  session.searchCursor[target] = 0;
  clearReplaceState();
  clearMirrorOverlay();
  resetResultPanel();
  setStatusMessage(allTabsDoneStatus(replacedTotal, changedDocs, skippedTotal));
  return true;
}
