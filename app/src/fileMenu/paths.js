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

// How this system compares file names: exactly where a.txt and A.txt are two files, without regard
// to letter case where the file system folds it (Windows). The host interface may name its platform;
// otherwise the engine's platform string decides.
export function fileNameRuleFor(platform) {
  return /^win/i.test(String(platform ?? '').trim()) ? 'caseless' : 'exact';
}

export function currentFileNameRule() {
  const host = typeof window !== 'undefined' ? window.glsmHost : undefined;
  if (host && typeof host.platform === 'string' && host.platform) return fileNameRuleFor(host.platform);
  const nav = typeof navigator !== 'undefined' ? navigator : undefined;
  return fileNameRuleFor(nav && typeof nav.platform === 'string' ? nav.platform : '');
}

// The key under which two paths name the same file.
export function pathIdentityKey(path, rule = currentFileNameRule()) {
  const text = String(path ?? '');
  return rule === 'caseless' ? text.toLowerCase() : text;
}

export function samePath(a, b, rule = currentFileNameRule()) {
  if (a === null || a === undefined || b === null || b === undefined) return false;
  return pathIdentityKey(a, rule) === pathIdentityKey(b, rule);
}

export function uniqueTxtPaths(paths, rule = currentFileNameRule()) {
  const seen = new Set();
  const out = [];
  for (const value of paths || []) {
    const path = String(value ?? '').trim();
    if (!path || !hasTxtExtension(path)) continue;
    const key = pathIdentityKey(path, rule);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(path);
  }
  return out.sort(compareByFileName);
}
