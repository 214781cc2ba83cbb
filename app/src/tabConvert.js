// Conversion of tab characters into filler runs and back. Minimal form: nothing is converted yet.
export async function convertTabsToFillersAsync(rawCode) {
  return { rawCode: String(rawCode ?? ''), converted: 0, changed: false };
}

export function restoreTabFillers(rawCode) {
  return { rawCode: String(rawCode ?? ''), restored: 0, changed: false, replacement: '\t' };
}
