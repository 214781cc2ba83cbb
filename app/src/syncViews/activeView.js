import { CODE_LABEL, EDITOR_LABEL } from './constants.js';
import { viewOf, setActiveView } from './viewState.js';
import { refreshStatus } from './status.js';

export function becomeActiveView(el, withStatus) {
  const view = viewOf(el);
  setActiveView(view);
  if (withStatus) refreshStatus(view === 'code' ? CODE_LABEL : EDITOR_LABEL);
}
