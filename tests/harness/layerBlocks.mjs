// The colour layer's line blocks across one action: which blocks were added, removed or kept, which
// kept ones saw a change (their index among the blocks after it), and what the layer shows then:
// each block's class and text, each painted unit with its colour, the editor's text and the raw code.
// `settle` waits until the layer took the action (its frames). The whole text's blocks stand in
// chunks of lines: a chunk counts as the blocks it holds.
export async function layerBlocksAcross(page, act, settle) {
  await page.evaluate(() => {
    const inner = document.querySelector('.editor-color-layer-inner');
    const isChunk = (el) => el.classList.contains('editor-color-chunk');
    window.__layerItems = () => [...inner.children].flatMap((el) => (isChunk(el) ? [...el.children] : [el]));
    window.__blocksBefore = window.__layerItems();
    window.__touched = new Set();
    window.__blockObserver = new MutationObserver((list) => {
      for (const record of list) {
        if (record.target === inner || (record.target.nodeType === 1 && isChunk(record.target))) continue;
        let node = record.target;
        while (node && node.parentNode !== inner && !(node.parentNode && isChunk(node.parentNode))) node = node.parentNode;
        if (node) window.__touched.add(node);
      }
    });
    window.__blockObserver.observe(inner, { childList: true, subtree: true, characterData: true });
  });
  await act();
  await settle();
  return page.evaluate(async () => {
    window.__blockObserver.disconnect();
    const before = window.__blocksBefore;
    const after = window.__layerItems();
    const kept = after.filter((el) => before.includes(el));
    return {
      added: after.length - kept.length,
      removed: before.length - kept.length,
      kept: kept.length,
      touched: kept.filter((el) => window.__touched.has(el)).map((el) => after.indexOf(el)),
      blocks: after.map((el) => [el.className, el.textContent]),
      units: after.flatMap((el) => [...el.children].flatMap((span) => [...span.textContent].map((ch) => [ch, span.style.color]))),
      editor: document.getElementById('editorText').value,
      raw: (await import('/src/state.js')).state.rawCode,
    };
  });
}
