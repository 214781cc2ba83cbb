// The colour layer's line blocks across one action: which blocks were added, removed or kept, which
// kept ones saw a change (their index among the blocks after it), and what the layer shows then:
// each block's class and text, each painted unit with its colour, the editor's text and the raw code.
// `settle` waits until the layer took the action (its frames).
export async function layerBlocksAcross(page, act, settle) {
  await page.evaluate(() => {
    const inner = document.querySelector('.editor-color-layer-inner');
    window.__blocksBefore = [...inner.children];
    window.__touched = new Set();
    window.__blockObserver = new MutationObserver((list) => {
      for (const record of list) {
        let node = record.target;
        while (node && node.parentNode !== inner) node = node.parentNode;
        if (node && record.target !== inner) window.__touched.add(node);
      }
    });
    window.__blockObserver.observe(inner, { childList: true, subtree: true, characterData: true });
  });
  await act();
  await settle();
  return page.evaluate(async () => {
    const inner = document.querySelector('.editor-color-layer-inner');
    window.__blockObserver.disconnect();
    const before = window.__blocksBefore;
    const after = [...inner.children];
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
