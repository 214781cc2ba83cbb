#pragma once
// One recovery file: the text of an unsaved document and what the page needs to bring it back.
//
//   GLSM-RECOVERY 1 LF
//   {"info":{...},"key":"...","savedAt":<ms>,"textBytes":<n>} LF
//   <n bytes of UTF-8 text>
//
// The header counts the text's bytes, so a file cut short (a full disk, a copy stopped halfway) is
// told apart from a whole one instead of bringing back part of a document.

#include <string>
#include <string_view>
#include <variant>

namespace glsm::core {

struct RecoveryRecord {
  std::string key;      // the page's name for the document, see isRecoveryKey
  std::string info;     // a compact JSON object from the page (path, name, caret, ...)
  long long savedAtMs = 0;
  std::string text;     // UTF-8
};

// 1 to 100 of the characters A-Z a-z 0-9 "-" "_": safe as a file name on every system.
bool isRecoveryKey(std::string_view key);

// "<key>.rec"; a file name of that form gives its key back, any other name nothing.
std::string recoveryFileName(std::string_view key);
std::string recoveryKeyOfFileName(std::string_view fileName);

std::string encodeRecoveryRecord(const RecoveryRecord& record);

// The record, or why the bytes are not a whole one.
std::variant<RecoveryRecord, std::string> decodeRecoveryRecord(std::string_view bytes);

}  // namespace glsm::core
