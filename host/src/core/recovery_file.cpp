/*
 * Converts a recovery record to the bytes of its file and back, and a key to its file name and
 * back. The decoder checks the first line, the header, the fields, the byte count and the encoding
 * in that order and answers the first reason that fails. isRecoveryKey guards keys taken from file
 * names as well as keys taken from headers.
 */
#include "core/recovery_file.hpp"

#include <nlohmann/json.hpp>

#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "core/utf8_text.hpp"

namespace glsm::core {

namespace {

// The line feed is part of the mark, so a first line that goes on after the 1 does not match.
constexpr std::string_view kMagic = "GLSM-RECOVERY 1\n";
constexpr std::string_view kExtension = ".rec";

}  // namespace

bool isRecoveryKey(std::string_view key) {
  if (key.empty() || key.size() > 100) return false;
  for (const char c : key) {
    // No dot or slash passes, so a key cannot point outside the folder or form a hidden name.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string recoveryFileName(std::string_view key) { return std::string(key) + std::string(kExtension); }

std::string recoveryKeyOfFileName(std::string_view name) {
  // A bare .rec is refused as well, since it would leave an empty key; doc-1.rec gives doc-1.
  if (name.size() <= kExtension.size() || name.substr(name.size() - kExtension.size()) != kExtension) return {};
  const std::string_view key = name.substr(0, name.size() - kExtension.size());
  return isRecoveryKey(key) ? std::string(key) : std::string();
}

std::string encodeRecoveryRecord(const RecoveryRecord& record) {
  nlohmann::json header = nlohmann::json::object();
  auto info = readStrictJson(record.info);
  header["info"] = std::holds_alternative<nlohmann::json>(info) ? std::get<nlohmann::json>(info) : nlohmann::json::object();
  header["key"] = record.key;
  header["savedAt"] = record.savedAtMs;
  // Bytes, not characters: é counts as 2.
  header["textBytes"] = record.text.size();
  std::string out(kMagic);
  out += writeCompactJson(header);
  // JSON escapes line feeds inside strings, so the decoder can take the first one as the header's
  // end whatever the text holds.
  out += '\n';
  out.reserve(out.size() + record.text.size());
  out += record.text;
  return out;
}

std::variant<RecoveryRecord, std::string> decodeRecoveryRecord(std::string_view bytes) {
  if (bytes.substr(0, kMagic.size()) != kMagic) return std::string("not a recovery file");
  bytes.remove_prefix(kMagic.size());
  const auto lineEnd = bytes.find('\n');
  if (lineEnd == std::string_view::npos) return std::string("the header is cut short");
  auto parsed = readStrictJson(bytes.substr(0, lineEnd));
  if (auto* error = std::get_if<JsonReadError>(&parsed)) return "the header does not read: " + error->message();
  const auto& header = std::get<nlohmann::json>(parsed);
  const auto field = [&](const char* name) -> const nlohmann::json* {
    auto it = header.is_object() ? header.find(name) : header.end();
    return header.is_object() && it != header.end() ? &*it : nullptr;
  };
  const auto* key = field("key");
  const auto* info = field("info");
  const auto* savedAt = field("savedAt");
  const auto* textBytes = field("textBytes");
  // The null tests come before the type tests that read through the pointers. A negative textBytes
  // is refused here, a negative savedAt is not.
  if (!key || !key->is_string() || !isRecoveryKey(key->get_ref<const std::string&>()) || !info || !info->is_object() ||
      !savedAt || !savedAt->is_number_integer() || !textBytes || !textBytes->is_number_unsigned()) {
    return std::string("the header lacks its fields");
  }
  const std::string_view text = bytes.substr(lineEnd + 1);
  // Extra bytes are refused like missing ones.
  if (text.size() != textBytes->get<std::uint64_t>()) {
    return "the text holds " + std::to_string(text.size()) + " bytes instead of " +
           std::to_string(textBytes->get<std::uint64_t>());
  }
  if (!isValidUtf8(text)) return std::string("the text is not UTF-8");
  RecoveryRecord record;
  record.key = key->get<std::string>();
  record.info = writeCompactJson(*info);
  record.savedAtMs = savedAt->get<long long>();
  record.text = std::string(text);
  return record;
}

}  // namespace glsm::core
