// Find hits far from the view's start: a code-target hit in a code view whose lines are joined by
// `\n` literals is brought into view and marked, in both wrap states; result rows whose hit has
// moved or gone mark nothing and say so.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../harness/browser.mjs';
import { openViewsPage, loadDocument, readViews, focusEditorAt } from './viewsPage.mjs';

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
    await page.waitForTimeout(250);
    assert.match(await message(page), /코드창에서 다음 찾음/);
    const scroll = await page.evaluate(() => { const code = document.getElementById('codeText'); return [code.scrollTop, code.scrollLeft]; });
    assert.ok(wrapped ? scroll[0] > 0 : scroll[1] > 0, `the code view moved to the hit (${scroll}), wrapped: ${wrapped}`);
    assert.deepEqual(await markerInView(page, 'codeText'), [true], `one box in view, wrapped: ${wrapped}`);
  }
  assert.deepEqual(page.pageErrors, []);
});
