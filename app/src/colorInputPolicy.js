// Colour input policy: whether new input gets the default colour, and the U+2060 fallback font.

const FALLBACK_FONT_FAMILY = 'GLS Embedded Fallback';

export const DEFAULT_COLOR_INPUT_POLICY = Object.freeze({
  newInputDefaultColor: false,
  zeroWidthFallbackEnabled: true,
  zeroWidthFallbackFontFamily: FALLBACK_FONT_FAMILY,
  zeroWidthFallbackFontSizePt: 20,
  zeroWidthFallbackLineHeightPt: 24,
});

let policy = { ...DEFAULT_COLOR_INPUT_POLICY };

function clampPoints(value, min, max, fallback) {
  if (typeof value === 'boolean' || value === null || value === undefined) return fallback;
  if (typeof value === 'string' && value.trim() === '') return fallback;
  const n = Number(value);
  if (!Number.isFinite(n)) return fallback;
  return Math.round(Math.min(max, Math.max(min, n)) * 10) / 10;
}

export function normalizeColorInputPolicy(value) {
  const source = value && typeof value === 'object' ? value : {};
  const family = typeof source.zeroWidthFallbackFontFamily === 'string' ? source.zeroWidthFallbackFontFamily.trim() : '';
  return {
    newInputDefaultColor: source.newInputDefaultColor === true,
    zeroWidthFallbackEnabled: source.zeroWidthFallbackEnabled !== false,
    zeroWidthFallbackFontFamily: family || FALLBACK_FONT_FAMILY,
    zeroWidthFallbackFontSizePt: clampPoints(source.zeroWidthFallbackFontSizePt, 6, 999, 20),
    zeroWidthFallbackLineHeightPt: clampPoints(source.zeroWidthFallbackLineHeightPt, 6, 2000, 24),
  };
}

// "My Font, 'Other'" -> "'My Font', 'Other'"
export function cssFamilyList(familyText) {
  return String(familyText ?? '')
    .split(',')
    .map((name) => name.trim())
    .filter(Boolean)
    .map((name) => {
      const first = name[0];
      const last = name[name.length - 1];
      if (name.length >= 2 && (first === "'" || first === '"') && (last === "'" || last === '"')) return name;
      return `'${name.replace(/'/g, "\\'")}'`;
    })
    .join(', ');
}

export function getColorInputPolicy() {
  return { ...policy };
}

export function setColorInputPolicy(value) {
  policy = normalizeColorInputPolicy(value);
  if (typeof document !== 'undefined' && document.documentElement) {
    const root = document.documentElement;
    root.dataset.zeroWidthFallback = policy.zeroWidthFallbackEnabled ? 'on' : 'off';
    root.style.setProperty('--zero-width-fallback-font-family', cssFamilyList(policy.zeroWidthFallbackFontFamily));
    root.style.setProperty('--zero-width-fallback-font-size', `${policy.zeroWidthFallbackFontSizePt}pt`);
    root.style.setProperty('--zero-width-fallback-line-height', `${policy.zeroWidthFallbackLineHeightPt}pt`);
  }
  try {
    if (typeof window !== 'undefined' && typeof CustomEvent === 'function') {
      window.dispatchEvent(new CustomEvent('glsm-color-input-policy-changed', { detail: { ...policy } }));
    }
  } catch {
    // a failing listener must not break the settings load
  }
  return { ...policy };
}
