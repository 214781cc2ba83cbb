// State of the find tools that outlives their windows: search position, current hit, the texts
// last typed and the colours last chosen.
export const DEFAULT_COLOR_CONVERT_FROM = '\u00ffc0';
export const DEFAULT_COLOR_CONVERT_TO = '\u00ffcE';

export const session = {
  searchCursor: { editor: 0, code: 0 },
  activeMatch: null, // { target, documentId, start, end }
  replaceSignature: '',
  findWindow: null,
  controls: null, // the open find and replace window's elements
  activeFindTab: 'find',
  lastFindValue: '',
  lastReplaceValue: '',
  pendingTargetOverride: null,
  lastColorConvertFrom: DEFAULT_COLOR_CONVERT_FROM,
  lastColorConvertTo: DEFAULT_COLOR_CONVERT_TO,
  lastLineInput: '',
  gotoWindow: null,
};

export function clearReplaceState() {
  session.activeMatch = null;
  session.replaceSignature = '';
}
