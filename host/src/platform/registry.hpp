#pragma once
// The current user's registry on Windows: reads through the registry functions, writes and
// deletions through reg.exe. Built only on Windows; the texts they use are in registry_text.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glsm::platform::registry {

// An open key (KEY_QUERY_VALUE), closed when it goes.
class UserKey {
 public:
  explicit UserKey(void* handle) : handle_(handle) {}
  UserKey(UserKey&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  UserKey& operator=(UserKey&&) = delete;
  UserKey(const UserKey&) = delete;
  ~UserKey() { close(); }
  void* handle() const { return handle_; }
  void close();

 private:
  void* handle_ = nullptr;
};

struct KeyAbsent {};

// Runs <system folder>\reg.exe with the arguments, waits for it; nothing, or the failure text.
std::optional<std::string> runRegExe(const std::vector<std::string>& arguments);

// The key "HKCU\<subkey>" opened for reading, absent (the key or one above it is missing), or the
// failure text.
std::variant<UserKey, KeyAbsent, std::string> openUserRegistryKey(std::string_view keyPath);

// The text of a string value (REG_SZ or REG_EXPAND_SZ, unexpanded) of an open key; none when the
// value is missing or of another type; or the failure text. The key is closed on every path.
std::variant<std::optional<std::string>, std::string> readStringValue(UserKey& key, std::string_view keyPath,
                                                                      const std::optional<std::string>& valueName);

// Makes the string value (the default value without a name) hold data, starting reg.exe only
// when it does not already; nothing, or the failure text.
std::optional<std::string> ensureRegistryStringValue(std::string_view keyPath, const std::optional<std::string>& valueName,
                                                     std::string_view data);

}  // namespace glsm::platform::registry
