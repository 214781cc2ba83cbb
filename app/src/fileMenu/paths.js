// File paths: the .txt test, folder and file name of a path, ordering and de-duplication.

export const TXT_SUFFIX = /\.txt$/i;

export function hasTxtExtension(path) {
  return TXT_SUFFIX.test(String(path ?? ''));
}

export function folderOfPath(path) {
  const trimmed = String(path).replace(/[\\/]+$/, '');
  const cut = Math.max(trimmed.lastIndexOf('\\'), trimmed.lastIndexOf('/'));
  if (cut <= 0) return String(path);
  return trimmed.slice(0, cut).replace(/[\\/]+$/, '') || String(path);
}

export function fileNameOfPath(path) {
  const parts = String(path).split(/[\\/]/).filter(Boolean);
  return parts.length ? parts[parts.length - 1] : String(path);
}

const fileNameCollator = typeof Intl !== 'undefined'
  ? new Intl.Collator('ko', { numeric: true, sensitivity: 'base' })
  : null;

export function compareByFileName(a, b) {
  const cmp = (x, y) => (fileNameCollator ? fileNameCollator.compare(x, y) : x < y ? -1 : x > y ? 1 : 0);
  return cmp(fileNameOfPath(a), fileNameOfPath(b)) || cmp(a, b);
}

export function uniqueTxtPaths(paths) {
  const seen = new Set();
  const out = [];
  for (const value of paths || []) {
    const path = String(value ?? '').trim();
    if (!path || !hasTxtExtension(path)) continue;
    const key = path.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(path);
  }
  return out.sort(compareByFileName);
}

