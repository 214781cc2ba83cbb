// Focusable elements and a Tab trap for containers.

const FOCUSABLE_SELECTOR = 'button, a[href], input, select, textarea, [tabindex]';
const NATIVE_FOCUSABLE = new Set(['BUTTON', 'A', 'INPUT', 'SELECT', 'TEXTAREA']);

export function isVisibleElement(element) {
  if (!element || element.nodeType !== 1 || !element.isConnected) return false;
  const view = element.ownerDocument && element.ownerDocument.defaultView;
  if (!view) return false;
  const style = view.getComputedStyle(element);
  if (style.display === 'none' || style.visibility === 'hidden' || style.visibility === 'collapse') return false;
  if (element.getClientRects().length === 0) return false;
  if (element.offsetParent === null && style.position !== 'fixed' && element !== element.ownerDocument.body) {
    return false;
  }
  return true;
}

function isCandidate(element) {
  if (element.getAttribute('data-tab-skip') === 'true') return false;
  if (NATIVE_FOCUSABLE.has(element.tagName)) {
    if (element.tagName === 'A' && !element.hasAttribute('href') && !element.hasAttribute('tabindex')) return false;
    if (element.disabled) return false;
    if (element.tagName === 'INPUT' && element.type === 'hidden') return false;
    return true;
  }
  const tabIndex = element.getAttribute('tabindex');
  return tabIndex !== null && Number(tabIndex) !== -1;
}

export function focusableElements(root) {
  if (!root || typeof root.querySelectorAll !== 'function') return [];
  return Array.from(root.querySelectorAll(FOCUSABLE_SELECTOR)).filter(
    (element) => isCandidate(element) && isVisibleElement(element),
  );
}

export function focusElement(element) {
  if (!element || typeof element.focus !== 'function') return false;
  try {
    element.focus({ preventScroll: true });
  } catch {
    element.focus();
  }
  return element.ownerDocument.activeElement === element;
}

// Returns true when it handled the key.
export function trapTabInside(root, event, { fallbackFocus } = {}) {
  if (!root || !event || event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return false;
  const list = focusableElements(root);
  event.preventDefault();
  if (!list.length) {
    focusElement(fallbackFocus || root);
    return true;
  }
  const active = root.ownerDocument.activeElement;
  const index = list.indexOf(active);
  let next;
  if (event.shiftKey) next = index <= 0 ? list[list.length - 1] : list[index - 1];
  else next = index === -1 || index === list.length - 1 ? list[0] : list[index + 1];
  focusElement(next);
  return true;
}

// The header (title and close button) and body shared by dialogs and tool windows. `content` is a
// node, or markup that the caller built itself; outside text must come in as a node.
export function buildTitledFrame({ prefix, title, content, closeClass = `${prefix}-close` }) {
  const header = document.createElement('div');
  header.className = `${prefix}-header`;
  const titleText = document.createElement('span');
  titleText.className = `${prefix}-title-text`;
  titleText.textContent = String(title);
  const closeButton = document.createElement('button');
  closeButton.type = 'button';
  closeButton.className = closeClass;
  closeButton.textContent = '×';
  closeButton.setAttribute('aria-label', '닫기');
  closeButton.dataset.tooltip = '닫기';
  header.append(titleText, closeButton);
  const body = document.createElement('div');
  body.className = `${prefix}-body`;
  if (content && typeof content === 'object' && content.nodeType) body.appendChild(content);
  else if (content !== undefined && content !== null && content !== '') body.innerHTML = String(content);
  return { header, titleText, closeButton, body };
}
