import { CODE_LABEL, EDITOR_LABEL } from './constants.js';
import { viewOf, setActiveView } from './viewState.js';
import { refreshStatus } from './status.js';

// `withStatus`: true draws the status at once; 'after-paint' after the frame that shows what came
// before (a key's release comes before that frame when keys follow fast, one key still down as the
// next goes down, and the key's own input asked for the same drawing after that frame).
export function becomeActiveView(el, withStatus) {
  const view = viewOf(el);
  setActiveView(view);
  if (!withStatus) return;
  refreshStatus(view === 'code' ? CODE_LABEL : EDITOR_LABEL, { afterPaint: withStatus === 'after-paint' });
}
