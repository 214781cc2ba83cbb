// Help and about windows. The help window renders the active language table's help text, written in
// a small line-based markup: "# " headings, "- " list items, paragraphs of plain lines, comments
// ("<!-- ... -->" and "//" lines), and inline `code`, **bold** and [Key] caps.
import { APP_ABOUT_TITLE } from './version.js';
import * as modal from './modal.js';
import { getLocalizedHelpText, getUiLanguage } from './language.js';
import { isDeveloperModeEnabled, setDeveloperModeEnabled } from './developerMode.js';
import { translateRuntimeUiText } from './uiLanguageRuntime.js';

const FALLBACK_HELP = {
  ko: ['# 도움말', '', '- 도움말을 불러오지 못했습니다.', '- 프로그램을 다시 실행하거나 Korean.lng 포함 여부를 확인하세요.'].join('\n'),
  en: ['# Help', '', '- Help could not be loaded.', '- Restart the program or verify that English.lng is included in the build.'].join('\n'),
};

export const ABOUT_NOTICE_PARAGRAPHS = Object.freeze([
  '이 프로그램은 무료로 제공되는 비공식 팬 제작 도구이며, 게임의 퍼블리셔와 관련이 없고 그 승인이나 후원을 받지 않았습니다.',
  '프로그램의 코드는 MIT 라이선스로 배포됩니다. 저작권 표시와 라이선스 문구를 유지하면 누구나 상업적 용도를 포함해 자유롭게 사용, 복제, 수정, 배포할 수 있습니다.',
  '이 프로그램은 어떠한 보증도 없이 있는 그대로 제공됩니다.',
  '내장 글꼴은 각자의 라이선스(SIL Open Font License)를 따르며, 라이선스 문서가 함께 제공됩니다.',
]);

const KEY_TOKEN = /^(?:ctrl|alt|shift|enter|esc|tab|space|pageup|pagedown|home|end|delete|backspace|[a-z0-9]|f[1-9]|f1[0-2])$/i;

export function isHelpKeyToken(text) {
  return KEY_TOKEN.test(String(text));
}

// ---------------------------------------------------------------------------------------------
// Inline marks: [{ type: 'text' | 'code' | 'kbd', text } | { type: 'b', children }]

function keyMarks(text) {
  const out = [];
  const pattern = /\[([^\]\n]{1,24})\]/g;
  let last = 0;
  let match;
  while ((match = pattern.exec(text))) {
    const key = match[1].trim();
    if (!isHelpKeyToken(key)) continue;
    if (match.index > last) out.push({ type: 'text', text: text.slice(last, match.index) });
    out.push({ type: 'kbd', text: key });
    last = pattern.lastIndex;
  }
  if (last < text.length) out.push({ type: 'text', text: text.slice(last) });
  return out;
}

function boldAndKeyMarks(text) {
  const out = [];
  const pattern = /\*\*([^*\n]+)\*\*/g;
  let last = 0;
  let match;
  while ((match = pattern.exec(text))) {
    out.push(...keyMarks(text.slice(last, match.index)));
    out.push({ type: 'b', children: keyMarks(match[1]) });
    last = pattern.lastIndex;
  }
  out.push(...keyMarks(text.slice(last)));
  return out;
}

export function parseHelpInline(text) {
  const source = String(text);
  const out = [];
  const pattern = /`([^`\n]+)`/g;
  let last = 0;
  let match;
  while ((match = pattern.exec(source))) {
    out.push(...boldAndKeyMarks(source.slice(last, match.index)));
    out.push({ type: 'code', text: match[1] });
    last = pattern.lastIndex;
  }
  out.push(...boldAndKeyMarks(source.slice(last)));
  // neighbouring plain texts become one
  return out.reduce((merged, part) => {
    const previous = merged[merged.length - 1];
    if (part.type === 'text' && previous && previous.type === 'text') previous.text += part.text;
    else if (part.type !== 'text' || part.text !== '') merged.push(part);
    return merged;
  }, []);
}

// ---------------------------------------------------------------------------------------------
// Blocks: [{ heading: inline | null, blocks: [{ type: 'ul', items: [inline] } | { type: 'p', content: inline }] }]

function withoutComments(lines) {
  const kept = [];
  let inComment = false;
  for (const line of lines) {
    const trimmed = line.trim();
    if (inComment) {
      if (trimmed.includes('-->')) inComment = false;
      continue;
    }
    if (trimmed.startsWith('<!--')) {
      if (!trimmed.includes('-->')) inComment = true;
      continue;
    }
    if (trimmed.startsWith('//')) continue;
    kept.push(trimmed);
  }
  return kept;
}

export function parseHelpMarkup(text) {
  const lines = withoutComments(String(text ?? '').replace(/^\uFEFF/, '').split(/\r?\n/));
  const sections = [];
  let section = null;
  let list = null;
  let paragraph = [];
  const openSection = () => {
    if (!section) {
      section = { heading: null, blocks: [] };
      sections.push(section);
    }
    return section;
  };
  const emitParagraph = () => {
    if (!paragraph.length) return;
    openSection().blocks.push({ type: 'p', content: parseHelpInline(paragraph.join(' ')) });
    paragraph = [];
  };
  for (const line of lines) {
    if (line === '') {
      emitParagraph();
      list = null;
    } else if (line.startsWith('# ')) {
      emitParagraph();
      list = null;
      section = { heading: parseHelpInline(line.slice(2).trim()), blocks: [] };
      sections.push(section);
    } else if (line.startsWith('- ')) {
      emitParagraph();
      openSection();
      if (!list) {
        list = { type: 'ul', items: [] };
        section.blocks.push(list);
      }
      list.items.push(parseHelpInline(line.slice(2).trim()));
    } else {
      // A plain line right after list items starts a paragraph below the list.
      list = null;
      paragraph.push(line);
    }
  }
  emitParagraph();
  return sections;
}

// ---------------------------------------------------------------------------------------------
// Rendering (all text goes in as text nodes)

function appendInline(parent, parts) {
  for (const part of parts) {
    if (part.type === 'text') parent.appendChild(document.createTextNode(part.text));
    else if (part.type === 'b') appendInline(parent.appendChild(document.createElement('b')), part.children);
    else parent.appendChild(document.createElement(part.type)).textContent = part.text;
  }
}

export function renderHelpMarkup(container, text) {
  let sections = parseHelpMarkup(text);
  if (!sections.length) {
    sections = [{
      heading: [{ type: 'text', text: translateRuntimeUiText('도움말') }],
      blocks: [{ type: 'p', content: [{ type: 'text', text: translateRuntimeUiText('도움말 내용이 없습니다.') }] }],
    }];
  }
  container.replaceChildren();
  for (const section of sections) {
    const el = container.appendChild(document.createElement('section'));
    el.className = 'help-section';
    if (section.heading) appendInline(el.appendChild(document.createElement('h3')), section.heading);
    for (const block of section.blocks) {
      if (block.type === 'p') {
        appendInline(el.appendChild(document.createElement('p')), block.content);
      } else {
        const ul = el.appendChild(document.createElement('ul'));
        for (const item of block.items) appendInline(ul.appendChild(document.createElement('li')), item);
      }
    }
  }
  return container;
}

export function currentHelpText() {
  const text = getLocalizedHelpText();
  if (text && text.trim()) return text;
  return FALLBACK_HELP[getUiLanguage() === 'en' ? 'en' : 'ko'];
}

export async function showHelpDialog() {
  const body = document.createElement('div');
  body.className = 'help-dialog-body';
  // Each language has its own help text; the page translator leaves it alone.
  body.setAttribute('data-i18n-skip', '');
  renderHelpMarkup(body, currentHelpText());
  const rerender = () => renderHelpMarkup(body, currentHelpText());
  document.addEventListener('glossmith:language-changed', rerender);
  try {
    return await modal.showModal({
      title: '도움말',
      body,
      buttons: [{ text: '닫기', value: 'ok', default: true }],
      windowClass: 'help-modal-window',
    });
  } finally {
    document.removeEventListener('glossmith:language-changed', rerender);
  }
}

export async function showVersionDialog() {
  const body = document.createElement('div');
  body.className = 'about-box';
  const title = body.appendChild(document.createElement('div'));
  title.className = 'about-title';
  title.textContent = APP_ABOUT_TITLE;

  const toggleRow = body.appendChild(document.createElement('label'));
  toggleRow.className = 'about-developer-toggle';
  const toggle = toggleRow.appendChild(document.createElement('input'));
  toggle.type = 'checkbox';
  toggle.id = 'developerModeToggle';
  toggle.checked = isDeveloperModeEnabled();
  toggle.addEventListener('change', () => {
    toggle.checked = setDeveloperModeEnabled(toggle.checked);
  });
  toggleRow.appendChild(document.createElement('span')).textContent = '개발자 모드';

  const notice = body.appendChild(document.createElement('div'));
  notice.className = 'about-notice';
  notice.setAttribute('aria-label', '이용 및 배포 안내');
  for (const paragraph of ABOUT_NOTICE_PARAGRAPHS) notice.appendChild(document.createElement('p')).textContent = paragraph;

  return modal.showModal({ title: '버전 정보', body, buttons: [{ text: '확인', value: 'ok', default: true }] });
}
