// The Explorer entry for .txt files: a shell verb under the current user's classes.
#include <windows.h>

#include "platform/registry.hpp"
#include "platform/registry_text.hpp"
#include "platform/shell_entry.hpp"
#include "platform/system_error.hpp"

namespace glsm::platform {

namespace {

// Answers the running program's path as UTF-8 at index 0, or the system's error text at index 1.
// Both alternatives have the same type, so callers must tell them apart by index.
std::variant<std::string, std::string> executablePathText() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // A result equal to the buffer size means the path was cut off. With MAX_PATH at 260, a path
    // of 300 characters first answers 260, the buffer doubles to 520, and the second call answers
    // 300, which fits.
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::variant<std::string, std::string>(std::in_place_index<1>,
                                                                    systemErrorText(static_cast<int>(::GetLastError())));
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::variant<std::string, std::string>(
          std::in_place_index<0>, registry::utf16ToUtf8Lossy(std::u16string(buffer.begin(), buffer.end())));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

// Answers the resulting state at index 0, or the error text at index 1. Enabling writes the values
// one after another and stops at the first failure; values written before it stay.
std::variant<bool, std::string> setShellEntryEnabled(bool enabled, std::string_view label, std::string_view iconPng) {
  (void)iconPng;  // Explorer takes the icon from the executable
  if (enabled) {
    auto exe = executablePathText();
    if (exe.index() == 1) return std::get<1>(exe);
    const std::string& path = std::get<0>(exe);
    // The label goes under no value name, the same slot that lookUpShellEntryLabel reads and
    // writeShellEntryLabel rewrites.
    if (auto e = registry::ensureRegistryStringValue(registry::kShellEntryKey, std::nullopt, label)) return *e;
    if (auto e = registry::ensureRegistryStringValue(registry::kShellEntryKey, std::string("Icon"),
                                                     registry::shellEntryIconText(path)))
      return *e;
    if (auto e = registry::ensureRegistryStringValue(registry::kShellEntryKey, std::string("MultiSelectModel"), "Player"))
      return *e;
    if (auto e = registry::ensureRegistryStringValue(registry::kShellEntryCommandKey, std::nullopt,
                                                     registry::shellEntryCommandText(path)))
      return *e;
    return true;
  }
  // Disabling looks before it deletes, so an absent key counts as already disabled instead of as a
  // failed delete.
  auto opened = registry::openUserRegistryKey(registry::kShellEntryKey);
  if (auto* error = std::get_if<std::string>(&opened)) return *error;
  if (std::holds_alternative<registry::KeyAbsent>(opened)) return false;
  // Our own handle is given up before the key is deleted through a separate call.
  std::get<registry::UserKey>(opened).close();
  if (auto e = registry::runRegExe(registry::regDeleteArguments(registry::kShellEntryKey))) return *e;
  return false;
}

ShellEntryLabelLook lookUpShellEntryLabel() {
  ShellEntryLabelLook look;
  auto opened = registry::openUserRegistryKey(registry::kShellEntryKey);
  if (auto* error = std::get_if<std::string>(&opened)) {
    look.error = *error;
    return look;
  }
  if (std::holds_alternative<registry::KeyAbsent>(opened)) return look;
  look.exists = true;
  auto label = registry::readStringValue(std::get<registry::UserKey>(opened), registry::kShellEntryKey, std::nullopt);
  // An unreadable label leaves `exists` true with `error` set, which differs from a key that could
  // not be opened, where `exists` is not set here.
  if (label.index() == 1) look.error = std::get<1>(label);
  else look.label = std::get<0>(label);
  return look;
}

// Changes the label alone; the icon and the command stay as they are.
std::optional<std::string> writeShellEntryLabel(std::string_view label) {
  return registry::ensureRegistryStringValue(registry::kShellEntryKey, std::nullopt, label);
}

}  // namespace glsm::platform
