// The preferences window's whole-record actions: export, import, reset all and deleting the
// program's user data.
import * as host from '../fileApi.js';
import { withNativeDialogGuard } from '../nativeDialogGuard.js';
import { setStatusMessage, setErrorMessage, beginUserAction } from '../statusBar.js';
import { showConfirmModal, showAlertModal } from '../modal.js';
import {
  getPreferences, getSettingsRecord, snapshotJson, persistSettings, normalizeSettings, makeDefaultSettings,
  adoptSettingsRecord, resolveSystemDefaultSaveDirectory, SETTINGS_VERSION, SETTINGS_STORAGE_KEY,
  LEGACY_PREFERENCES_KEY, LEGACY_RECENT_DOCUMENTS_KEY, LEGACY_SEARCH_HISTORY_KEY,
} from './store.js';
import { UNICODE_GLYPH_STORAGE_KEY } from '../unicodeStore.js';

export function resetStorageKeys() {
  return [LEGACY_PREFERENCES_KEY, LEGACY_RECENT_DOCUMENTS_KEY, LEGACY_SEARCH_HISTORY_KEY, SETTINGS_STORAGE_KEY, UNICODE_GLYPH_STORAGE_KEY];
}
export const UNSUPPORTED_SETTINGS_FILE = '지원하지 않는 설정 파일입니다';

function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

// An imported text must be a settings record of this program: a JSON object of the current version.
export function parseImportedSettings(text) {
  const parsed = JSON.parse(String(text ?? ''));
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed) || parsed.version !== SETTINGS_VERSION) {
    throw new Error(UNSUPPORTED_SETTINGS_FILE);
  }
  return normalizeSettings(parsed);
}

export async function exportSettings() {
  try {
    await persistSettings();
    const text = snapshotJson(getSettingsRecord());
    if (host.isHostAvailable()) {
      const path = await withNativeDialogGuard(() => host.exportSettingsJsonDialog(text, getPreferences().defaultSaveDirectory));
      setStatusMessage(path ? '설정 내보내기 완료' : '설정 내보내기 취소');
      return !!path;
    }
    const blob = new Blob([text], { type: 'application/json;charset=utf-8' });
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = 'glsm_settings.json';
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
    setStatusMessage('설정 JSON 다운로드 완료');
    return true;
  } catch (error) {
    setErrorMessage(`설정 내보내기 실패: ${errorText(error)}`);
    return false;
  }
}

// Answers true when a record was imported; the window then refills its forms.
export async function importSettings() {
  if (!host.isHostAvailable()) {
    setStatusMessage('브라우저 실행에서는 설정 가져오기를 지원하지 않습니다.');
    return false;
  }
  // A new import is a new action: the error of an earlier attempt does not outlive it.
  beginUserAction();
  try {
    const content = await withNativeDialogGuard(() => host.importSettingsJsonDialog(getPreferences().defaultSaveDirectory));
    if (content === null || content === undefined) {
      setStatusMessage('설정 가져오기 취소');
      return false;
    }
    const record = parseImportedSettings(content);
    await adoptSettingsRecord(record);
    setStatusMessage('설정 가져오기 완료');
    return true;
  } catch (error) {
    setErrorMessage(`설정 가져오기 실패: ${errorText(error)}`);
    return false;
  }
}

export async function resetAllSettings() {
  const ok = await showConfirmModal(
    '컴퓨터에 저장된 환경설정, 최근 문서 목록, 검색 기록, 유니코드 글리프 목록을 기본값으로 되돌립니다. 이 작업은 현재 설정 파일을 기본값으로 덮어씁니다. 진행하시겠습니까?',
    { title: '전체 설정 초기화' },
  );
  if (!ok) return false;
  for (const key of resetStorageKeys()) {
    try {
      globalThis.localStorage.removeItem(key);
    } catch {
      // nothing stored there
    }
  }
  const defaults = makeDefaultSettings();
  const folder = await resolveSystemDefaultSaveDirectory();
  if (folder) defaults.preferences.defaultSaveDirectory = folder;
  await adoptSettingsRecord(defaults);
  return true;
}

export async function deleteUserData() {
  const first = await showConfirmModal([
    '프로그램이 만든 사용자 데이터를 삭제합니다.',
    '이 작업은 환경설정, 최근 파일 목록, 검색기록, 사용자 색상 연결, 사용자 지정 폰트 캐시 등 프로그램이 저장한 데이터를 제거합니다.',
    '실행 파일, 사용자가 편집한 txt 문서, 사용자가 원래 가지고 있던 폰트 파일은 삭제하지 않습니다. 확인을 누르면 한 번 더 확인한 뒤 프로그램이 종료됩니다.',
    '계속하시겠습니까?',
  ].join('\n\n'), { title: '사용자 데이터 삭제' });
  if (!first) return false;
  const second = await showConfirmModal('정말 프로그램이 만든 사용자 데이터를 삭제하시겠습니까?\n\n이 작업은 되돌릴 수 없습니다.', { title: '최종 확인' });
  if (!second) return false;
  await showAlertModal('프로그램이 종료됩니다.', { title: '사용자 데이터 삭제' });
  for (const store of ['localStorage', 'sessionStorage']) {
    try {
      globalThis[store].clear();
    } catch {
      // storage already gone
    }
  }
  try {
    await host.cleanupUserDataAndExit();
    return true;
  } catch (error) {
    setErrorMessage(`사용자 데이터 삭제 실패: ${errorText(error)}`);
    return false;
  }
}
