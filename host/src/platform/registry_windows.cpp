/*
 * Reads string values of the current user's registry through the Windows functions and changes the
 * registry by running reg.exe. A caller that wants a value set goes through a compare step first:
 * the key is opened, the value read and the key closed, and reg.exe starts only if the text
 * differs or is missing. Running reg.exe means creating inheritable pipes, starting the process,
 * closing the parent's copies of the child's ends, draining both pipes and only then waiting for
 * the exit code. Failures travel back as text, so an empty optional from the writing functions
 * means success.
 */
#include "platform/registry.hpp"

#include <windows.h>

#include "platform/registry_text.hpp"
#include "platform/system_error.hpp"

namespace glsm::platform::registry {

namespace {

// wchar_t is 16 bits wide on Windows, so units are copied one to one and surrogate pairs stay
// intact.
std::wstring wide(std::string_view utf8) {
  const std::u16string units = utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string narrow(const std::wstring& text) {
  return utf16ToUtf8Lossy(std::u16string(text.begin(), text.end()));
}

// Must be called right after the failed call, since a later Windows call may replace the thread's
// last error.
std::string lastErrorText() { return systemErrorText(static_cast<int>(::GetLastError())); }

// Owns a handle and closes it on scope exit, which covers the early returns in runRegExe. It has
// no copy protection: a copy would close the same handle twice.
struct Handle {
  HANDLE h = nullptr;
  ~Handle() { reset(); }
  void reset() {
    if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
  }
};

// Shared with the draining thread, so the fields may be read only after that thread has been
// joined. The pipe handle is borrowed, not owned.
struct PipeRead {
  HANDLE pipe = nullptr;
  std::string bytes;
  bool failed = false;
  DWORD error = 0;
};

DWORD WINAPI drainPipe(LPVOID param) {
  auto* read = static_cast<PipeRead*>(param);
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(read->pipe, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      // A broken pipe is the normal end: the write ends are closed and the data has been read.
      if (error != ERROR_BROKEN_PIPE) {
        read->failed = true;
        read->error = error;
      }
      return 0;
    }
    if (got == 0) return 0;
    read->bytes.append(buffer, got);
  }
}

// reg.exe in the system folder, by its full path: the search path is never asked.
std::optional<std::wstring> regExePath(std::string& error) {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    error = lastErrorText();
    return std::nullopt;
  }
  std::wstring path(folder, length);
  path += L"\\reg.exe";
  if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? std::string("program not found")
                                                                         : systemErrorText(static_cast<int>(code));
    return std::nullopt;
  }
  return path;
}

}  // namespace

// Clearing the handle makes a second call harmless, which the destructor relies on after
// readStringValue has closed the key.
void UserKey::close() {
  if (handle_) ::RegCloseKey(static_cast<HKEY>(handle_));
  handle_ = nullptr;
}

std::optional<std::string> runRegExe(const std::vector<std::string>& arguments) {
  std::string error;
  const auto program = regExePath(error);
  if (!program) return error;
  // Kept as a mutable string because CreateProcessW may write into the command line buffer.
  std::wstring commandLine = wide(windowsCommandLine(narrow(*program), arguments));

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle outRead, outWrite, errRead, errWrite, nul;
  // The error text is built before the Handle destructors run, so their CloseHandle calls cannot
  // disturb the last error.
  if (!::CreatePipe(&outRead.h, &outWrite.h, &inherit, 0) || !::CreatePipe(&errRead.h, &errWrite.h, &inherit, 0))
    return lastErrorText();
  // Only the child's ends are inherited.
  ::SetHandleInformation(outRead.h, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(errRead.h, HANDLE_FLAG_INHERIT, 0);
  // The child gets NUL as its input, so a read there ends at once instead of waiting for a user.
  nul.h = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  if (nul.h == INVALID_HANDLE_VALUE) {
    nul.h = nullptr;
    return lastErrorText();
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.h;
  startup.hStdOutput = outWrite.h;
  startup.hStdError = errWrite.h;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program->c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
    return lastErrorText();
  Handle processHandle, threadHandle;
  processHandle.h = process.hProcess;
  threadHandle.h = process.hThread;
  // The parent's copies of the write ends must go before draining: while one stays open, ReadFile
  // sees no end of the pipe and the drain would hang after the child exits.
  outWrite.reset();
  errWrite.reset();
  nul.reset();

  // Both pipes are drained at once, so a child that fills one of them never stalls.
  PipeRead out{outRead.h, {}, false, 0};
  PipeRead err{errRead.h, {}, false, 0};
  HANDLE outThread = ::CreateThread(nullptr, 0, drainPipe, &out, 0, nullptr);
  if (!outThread) drainPipe(&out);
  drainPipe(&err);
  if (outThread) {
    ::WaitForSingleObject(outThread, INFINITE);
    ::CloseHandle(outThread);
  }
  if (out.failed) return systemErrorText(static_cast<int>(out.error));
  if (err.failed) return systemErrorText(static_cast<int>(err.error));

  // The wait comes after draining, because a child blocked on a full pipe would never exit.
  if (::WaitForSingleObject(processHandle.h, INFINITE) == WAIT_FAILED) return lastErrorText();
  DWORD exitCode = 0;
  if (!::GetExitCodeProcess(processHandle.h, &exitCode)) return lastErrorText();
  if (exitCode == 0) return std::nullopt;
  return regExeFailureText(exitCode, err.bytes);
}

std::variant<UserKey, KeyAbsent, std::string> openUserRegistryKey(std::string_view keyPath) {
  const std::wstring subkey = wide(subkeyOfUserKeyPath(keyPath));
  HKEY key = nullptr;
  const LONG status = ::RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_QUERY_VALUE, &key);
  // The UserKey takes over the handle; moving it into the variant leaves null behind, so the key
  // is closed once.
  if (status == ERROR_SUCCESS) return UserKey(key);
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return KeyAbsent{};
  return registryStatusText("RegOpenKeyExW", keyPath, status);
}

std::variant<std::optional<std::string>, std::string> readStringValue(UserKey& key, std::string_view keyPath,
                                                                      const std::optional<std::string>& valueName) {
  using Answer = std::variant<std::optional<std::string>, std::string>;
  const std::wstring name = valueName ? wide(*valueName) : std::wstring();
  // A null name selects the key's default value.
  const wchar_t* namePtr = valueName ? name.c_str() : nullptr;
  HKEY hkey = static_cast<HKEY>(key.handle());
  DWORD type = 0;
  DWORD size = 0;
  // The first query fetches type and size without data, so values that are not strings are turned
  // away before a buffer is made.
  const LONG sized = ::RegQueryValueExW(hkey, namePtr, nullptr, &type, nullptr, &size);
  if (sized == ERROR_FILE_NOT_FOUND || (sized == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ)) {
    key.close();
    return Answer(std::in_place_index<0>, std::nullopt);
  }
  if (sized != ERROR_SUCCESS) {
    key.close();
    return Answer(std::in_place_index<1>, registryStatusText("RegQueryValueExW size query", keyPath, sized));
  }
  // Rounded up so that an odd size fits: 7 bytes give 4 units. At least one unit keeps the data
  // pointer non-null for an empty value, as a null pointer would turn the read into another size
  // query.
  std::vector<char16_t> units(std::max<DWORD>((size + 1) / 2, 1), u'\0');
  DWORD returned = size;
  const LONG read =
      ::RegQueryValueExW(hkey, namePtr, nullptr, nullptr, reinterpret_cast<LPBYTE>(units.data()), &returned);
  key.close();
  // This also covers a value that grew between the two queries and no longer fits the buffer.
  if (read != ERROR_SUCCESS) return Answer(std::in_place_index<1>, registryStatusText("RegQueryValueExW read", keyPath, read));
  auto decoded = decodeRegistryString(units, returned);
  if (decoded.index() == 1) return Answer(std::in_place_index<1>, std::get<1>(decoded));
  return Answer(std::in_place_index<0>, std::get<0>(std::move(decoded)));
}

std::optional<std::string> ensureRegistryStringValue(std::string_view keyPath, const std::optional<std::string>& valueName,
                                                     std::string_view data) {
  auto opened = openUserRegistryKey(keyPath);
  if (auto* error = std::get_if<std::string>(&opened)) return *error;
  if (auto* key = std::get_if<UserKey>(&opened)) {
    auto stored = readStringValue(*key, keyPath, valueName);
    // A failed read never leads to a write.
    if (stored.index() == 1) return std::get<1>(stored);
    const auto& text = std::get<0>(stored);
    // The comparison looks at the text alone, so a REG_EXPAND_SZ value with the same text counts
    // as already set. A missing key, a missing value or another type falls through to the write.
    if (text && *text == data) return std::nullopt;
  }
  return runRegExe(regAddArguments(keyPath, valueName, data));
}

}  // namespace glsm::platform::registry
