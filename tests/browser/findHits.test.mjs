// Find hits far from the view's start: a code-target hit in a code view whose lines are joined by
// `\n` literals is brought into view and marked, in both wrap states; result rows whose hit has
// moved or gone mark nothing and say so.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { openViewsPage, loadDocument, readViews, focusEditorAt, waitUntil, waitFrames } from './viewsPage.mjs';

let b;
before(async () => {
  b = await startBrowser();
});
after(async () => {
  await b.close();
});

async function openFind(page) {
  await page.keyboard.press('Control+F');
  await page.waitForSelector('.find-replace-window');
}

const message = (page) => page.evaluate(async () => ((await import('/src/statusBar.js')).getStatusSlot('message') || {}).value || '');

// The marker's boxes, and whether each lies inside the view's visible box.
async function markerInView(page, id) {
  return page.evaluate((viewId) => {
    const view = document.getElementById(viewId);
    const r = view.getBoundingClientRect();
    return Array.from(document.querySelectorAll('.find-marker-box')).map((box) => {
      const q = box.getBoundingClientRect();
      return q.top >= r.top - 1 && q.bottom <= r.bottom + 1 && q.left >= r.left - 1 && q.right <= r.right + 1 && q.width > 0;
    });
  }, id);
}

test('a code-target hit in a one-line code view is scrolled into view and marked, wrapped or not', async () => {
  const page = await openViewsPage(b);
  const raw = Array.from({ length: 200 }, (_, i) => `row ${i} of the strings`).join('\\n');
  await loadDocument(page, raw);
  await focusEditorAt(page, 0);
  await openFind(page);
  await page.click('.find-replace-window label:has-text("코드창 기준") input');
  for (const wrapped of [true, false]) {
    if (!wrapped) await page.evaluate(() => document.getElementById('codeWrapToggle').click());
    await page.evaluate(() => { const code = document.getElementById('codeText'); code.scrollTop = 0; code.scrollLeft = 0; });
    await page.fill('.fr-find-input', wrapped ? 'row 190' : 'row 170');
    await page.keyboard.press('Enter');
    // the hit was found, the code view scrolled to it and marked it
    await waitUntil(page, async (wrap) => {
      const { value } = (await import('/src/statusBar.js')).getStatusSlot('message') || {};
      const code = document.getElementById('codeText');
      return /코드창에서 다음 찾음/.test(value || '') && (wrap ? code.scrollTop : code.scrollLeft) > 0
        && document.querySelector('.find-marker-box') !== null;
    }, wrapped);
    await waitFrames(page, 2);
    assert.match(await message(page), /코드창에서 다음 찾음/);
    const scroll = await page.evaluate(() => { const code = document.getElementById('codeText'); return [code.scrollTop, code.scrollLeft]; });
    assert.ok(wrapped ? scroll[0] > 0 : scroll[1] > 0, `the code view moved to the hit (${scroll}), wrapped: ${wrapped}`);
    assert.deepEqual(await markerInView(page, 'codeText'), [true], `one box in view, wrapped: ${wrapped}`);
  }
  assert.deepEqual(page.pageErrors, []);
});

test('result rows whose hit has moved or gone mark nothing, move nothing and say so', async () => {
  const page = await openViewsPage(b);
  const GONE = '결과 위치의 문자열이 바뀌었거나 없어졌습니다';
  const boxes = () => page.$$eval('.find-marker-box', (list) => list.length);
  const clickRow = async (n) => {
    await page.click(`.fr-result-row >> nth=${n}`);
    // the pick is handled in the click; its marker is drawn within the frames after it
    await waitFrames(page, 2);
  };
  await loadDocument(page, 'foo bar foo');
  await focusEditorAt(page, 0);
  await openFind(page);
  await page.fill('.fr-find-input', 'foo');
  await page.click('.fr-find-all');
  await clickRow(1);
  assert.equal(await boxes(), 1, 'a row of an unchanged document marks its hit');
  // typed in front of both hits: their offsets hold other text now
  await focusEditorAt(page, 0);
  await page.keyboard.type('ZZ');
  for (const row of [1, 0]) {
    await clickRow(row);
    assert.deepEqual([await boxes(), await message(page)], [0, GONE], `row ${row + 1} after typing`);
    assert.deepEqual((await readViews(page)).editorSelection, [2, 2], 'the caret stays');
  }
  // another document active: the rows belong to the first one
  await page.evaluate(async () => {
    await (await import('/src/syncViews.js')).flushDocumentInputUndoState();
    (await import('/src/fileMenu.js')).newFile();
  });
  await loadDocument(page, 'foo bar foo');
  await clickRow(1);
  assert.deepEqual([await boxes(), await message(page)], [0, GONE], 'a row of another document');

  // all tabs: the hit's document closed
  await page.click('.find-replace-window label:has-text("모든 탭 전체") input');
  await page.click('.fr-find-all');
  const rows = await page.$$eval('.fr-result-row', (list) => list.map((row) => row.textContent));
  assert.equal(rows.length, 4, rows.join(' / '));
  await page.evaluate(async () => {
    const store = await import('/src/state.js');
    const views = await import('/src/syncViews.js');
    const [first, second] = store.listDocuments();
    views.activateDocumentInViews(first.id);
    store.closeDocument(second.id);
    views.activateDocumentInViews(first.id);
  });
  const before = await readViews(page);
  await clickRow(3);
  assert.deepEqual([await boxes(), await message(page)], [0, GONE], 'a row of a closed tab');
  assert.deepEqual((await readViews(page)).editorSelection, before.editorSelection);
  assert.deepEqual(page.pageErrors, []);
});
