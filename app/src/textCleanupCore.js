// Text clean-up pipeline. Minimal form: nothing is changed yet.
export function buildTextCleanupResult(text, options = {}) {
  const source = String(text ?? '').replace(/\r\n?/g, '\n');
  return { text: source, changed: false, stats: {}, options: { ...options } };
}

export function textCleanupSummary() {
  return '변경 없음';
}
