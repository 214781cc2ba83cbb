// Reopening the documents that were open at the last exit.

import { isHostAvailable, readFileAtPath } from '../fileApi.js';
import { getOpenDocumentPaths } from '../preferences.js';
import { createOrActivateDocumentFromPath, listDocuments } from '../state.js';
import { activateDocumentInViews, refreshStatus, setDocumentContent } from '../syncViews.js';
import { isPristineTab } from './documentNames.js';
import { openPathFor, prepareOpenedText, renderingArgs } from './openSave.js';
import { hasTxtExtension } from './paths.js';
import { renderRecentDocuments } from './recent.js';
import { countText, persistOpenDocuments, rememberRecent, safePreferences, warnReplacedBytes, watchLargeModeOn } from './support.js';

export async function restoreOpenDocumentSession() {
  const prefs = safePreferences();
  if (prefs.restoreOpenDocuments === false || !isHostAvailable()) {
    refreshStatus();
    return 0;
  }
  let paths;
  try {
    paths = (getOpenDocumentPaths() || []).filter(hasTxtExtension);
  } catch {
    paths = [];
  }
  const reportLargeMode = watchLargeModeOn();
  let restored = 0;
  for (const path of paths) {
    let opened;
    try {
      opened = await readFileAtPath(path);
    } catch (error) {
      console.warn('reopen skipped', path, error);
      continue;
    }
    const prepared = prepareOpenedText(opened && opened.content, prefs);
    const filePath = (opened && opened.path) || path;
    if (isPristineTab()) {
      setDocumentContent(prepared.content, { path: filePath, dirty: false, source: 'session', ...renderingArgs(prepared) });
      restored += 1;
    } else {
      const result = createOrActivateDocumentFromPath({ path: openPathFor(filePath), content: prepared.content, dirty: false, ...renderingArgs(prepared) });
      if (result.created) restored += 1;
    }
    warnReplacedBytes(opened);
    rememberRecent(filePath);
  }
  const message = restored > 0 ? `저장된 문서 ${countText(restored)}개 복원` : '';
  if (restored > 0) {
    const docs = listDocuments();
    const first = docs.find((doc) => doc.currentFilePath === paths[0]) || docs[0];
    activateDocumentInViews(first.id, message);
    persistOpenDocuments();
  }
  renderRecentDocuments();
  if (message && reportLargeMode(message)) refreshStatus();
  else refreshStatus(message || undefined);
  return restored;
}

