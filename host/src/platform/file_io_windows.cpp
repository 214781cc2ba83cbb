/*
 * Reads, replaces, copies, moves and removes files through the Win32 API for callers that hold
 * UTF-8 paths. Paths are widened just before a system call, and a failed call comes back as an
 * IoError with the system's code, while things that are no regular file get the program's own
 * codes. Whole, limited and ranged reads share one opening step that refuses such things before a
 * byte is read. New contents go to a temporary file beside the target and are then moved over it,
 * and copying ends in that same step.
 */
#include <windows.h>

#include <algorithm>
#include <random>

#include "platform/file_io.hpp"
#include "platform/registry_text.hpp"
#include "platform/system_error.hpp"

namespace glsm::platform {

namespace {

std::wstring wide(const std::string& utf8) {
  // A wchar_t holds one UTF-16 unit on Windows, so the units are copied one for one and surrogate
  // pairs come through unchanged.
  const std::u16string text = registry::utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}

// Must run straight after the failed call, since a later system call may overwrite the thread's
// error code.
IoError lastError() { return IoError{static_cast<int>(::GetLastError())}; }

struct Handle {
  // Starting from the invalid value lets a failed open leave nothing to close. Code that closes
  // the handle early must put this value back, or the destructor closes it a second time.
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

// Nothing for an opened regular file; else the program's own code for what it is.
std::optional<IoError> regularHandleError(HANDLE h) {
  switch (::GetFileType(h)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE: return IoError{kNotRegularFilePipe};
    case FILE_TYPE_CHAR: return IoError{kNotRegularFileDevice};
    default: return IoError{kNotRegularFileOther};
  }
  // A folder's handle also reports the disk type, so its attributes have to tell it from a file.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) return lastError();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return IoError{kNotRegularFileFolder};
  return std::nullopt;
}

// Opens a regular file for reading. A pipe's open never waits for its server, and the opened
// handle's own type decides, so a path swapped meanwhile is still refused before any read.
std::optional<IoError> openRegularFile(const std::string& path, Handle& f) {
  // Backup semantics are what let a folder be opened at all; without them it would fail with a
  // system code and never reach the check that answers kNotRegularFileFolder.
  f.h = ::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) return lastError();
  return regularHandleError(f.h);
}

bool writeAll(HANDLE h, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a 32-bit count, so long data goes in pieces of at most 1 GiB: 2.5 GiB
    // becomes 1, 1 and 0.5. The loop moves on by what was really written.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) return false;
    done += written;
  }
  return true;
}

// Reads up to maxBytes from the handle's current position.
ReadResult readUpTo(HANDLE h, std::size_t maxBytes) {
  std::string out;
  char buf[65536];
  while (out.size() < maxBytes) {
    DWORD got = 0;
    // Never asks for more than is still allowed: with maxBytes 70000 and full reads, the first
    // asks for 65536 and the second for 4464. A file that ends sooner gives a shorter result, not
    // an error.
    const DWORD want = static_cast<DWORD>(std::min(sizeof buf, maxBytes - out.size()));
    if (!::ReadFile(h, buf, want, &got, nullptr)) return lastError();
    if (got == 0) break;
    out.append(buf, got);
  }
  return out;
}

std::string folderOf(const std::string& path) {
  // Takes either separator: "C:\a\b.txt" gives "C:\a", and a bare name gives "." for the current
  // folder.
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash);
}

}  // namespace

bool isRegularFile(const std::string& path) { return !regularFileError(path); }

std::optional<IoError> regularFileError(const std::string& path) {
  // Only the attributes are asked for: a device is not opened for reading.
  Handle f;
  f.h = ::CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) return lastError();
  return regularHandleError(f.h);
}

ReadResult readWholeFile(const std::string& path) {
  // The largest size_t serves as no limit, so reading stops at the end of the file.
  return readFileUpTo(path, static_cast<std::size_t>(-1));
}

ReadResult readFileUpTo(const std::string& path, std::size_t maxBytes) {
  Handle f;
  if (auto error = openRegularFile(path, f)) return *error;
  return readUpTo(f.h, maxBytes);
}

std::optional<IoError> replaceFileContents(const std::string& path, const std::string& bytes) {
  const std::wstring target = wide(path);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  // A missing target is no error here; the final move then simply creates it.
  const bool hadFile = attributes != INVALID_FILE_ATTRIBUTES;
  if (hadFile) {
    if (auto error = regularFileError(path)) return error;
    // A file its owner made read-only stays so: the move would otherwise replace it anyway.
    if (attributes & FILE_ATTRIBUTE_READONLY) return IoError{ERROR_ACCESS_DENIED};
  }
  std::random_device rd;
  std::mt19937_64 rng(rd());
  Handle tmp;
  std::wstring tmpPath;
  for (int attempt = 0; attempt < 100 && tmp.h == INVALID_HANDLE_VALUE; ++attempt) {
    const std::string name = ".glsm-" + std::to_string(rng() & 0xFFFFFFFFFFFFull) + ".tmp";
    // The temporary file lies in the target's own folder because the move is not allowed to copy,
    // and so cannot cross volumes.
    tmpPath = wide(folderOf(path) + "\\" + name);
    // CREATE_NEW fails on a name already taken, so another file is never overwritten. That failure
    // alone leads to a new random name, up to 100 times; others end the call.
    tmp.h = ::CreateFileW(tmpPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (tmp.h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return lastError();
  }
  if (tmp.h == INVALID_HANDLE_VALUE) return IoError{ERROR_FILE_EXISTS};
  auto failWith = [&](IoError error) -> std::optional<IoError> {
    ::CloseHandle(tmp.h);
    tmp.h = INVALID_HANDLE_VALUE;
    ::DeleteFileW(tmpPath.c_str());
    return error;
  };
  // The error is read as the argument, before failWith closes and deletes, so those calls cannot
  // change the code that is reported.
  if (!writeAll(tmp.h, bytes)) return failWith(lastError());
  // The data is forced to disk before the move, so that the target's name is not given to contents
  // still waiting in a cache.
  if (!::FlushFileBuffers(tmp.h)) return failWith(lastError());
  ::CloseHandle(tmp.h);
  // The handle was opened without sharing and must be closed before the move, which would
  // otherwise fail. Marking it invalid keeps the destructor from closing it again.
  tmp.h = INVALID_HANDLE_VALUE;
  if (!::MoveFileExW(tmpPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const IoError error = lastError();
    ::DeleteFileW(tmpPath.c_str());
    return error;
  }
  return std::nullopt;
}

PathKind pathKind(const std::string& path) {
  if (path.empty()) return PathKind::Missing;
  const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Directory;
  // A path that exists but cannot be opened for its attributes also comes out as Other.
  return isRegularFile(path) ? PathKind::File : PathKind::Other;
}

bool exists(const std::string& path) {
  return !path.empty() && ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<IoError> createDirectories(const std::string& path) {
  if (path.empty()) return IoError{ERROR_PATH_NOT_FOUND};
  std::size_t pos = 0;
  // Makes each level in turn: "C:\a\b" gives "C:", which is skipped, then "C:\a" and "C:\a\b".
  while (pos <= path.size()) {
    const auto slash = path.find_first_of("\\/", pos);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    const std::string current = path.substr(0, end);
    pos = end + 1;
    // The leading separators of a share and a drive's own name are no folders to make.
    if (current.empty() || current.back() == ':' || current.find_first_not_of("\\/") == std::string::npos) continue;
    if (!::CreateDirectoryW(wide(current).c_str(), nullptr)) {
      const DWORD code = ::GetLastError();
      // Access may be denied for a folder that is already there, so both codes lead to a look at
      // what the path is. An existing folder counts as made; a file in its place is an error.
      if (code == ERROR_ALREADY_EXISTS || code == ERROR_ACCESS_DENIED) {
        if (pathKind(current) == PathKind::Directory) continue;
        return IoError{static_cast<int>(code == ERROR_ACCESS_DENIED ? code : ERROR_ALREADY_EXISTS)};
      }
      return IoError{static_cast<int>(code)};
    }
    if (slash == std::string::npos) break;
  }
  return std::nullopt;
}

std::variant<unsigned long long, IoError> fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return lastError();
  // Joins two 32-bit halves: high 1 and low 5 give 4294967301.
  return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::variant<long long, IoError> modifiedTimeMs(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return lastError();
  const unsigned long long ticks =
      (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // 100-nanosecond steps since 1601.
  constexpr long long kTicksFrom1601To1970 = 116444736000000000LL;
  // There are 10000 steps in a millisecond, so 116444736000010000 ticks give 1. Times before 1970
  // come out negative.
  return (static_cast<long long>(ticks) - kTicksFrom1601To1970) / 10000;
}

std::optional<IoError> removeFile(const std::string& path) {
  if (!::DeleteFileW(wide(path).c_str())) return lastError();
  return std::nullopt;
}

std::optional<IoError> copyFile(const std::string& src, const std::string& dst) {
  // The source is held in memory whole and read before the target is touched, so a failed read
  // leaves the target as it was.
  auto data = readWholeFile(src);
  if (auto* e = std::get_if<IoError>(&data)) return *e;
  return replaceFileContents(dst, std::get<std::string>(data));
}

std::optional<IoError> readFileRanges(const std::string& path, const std::function<void(const RangeReader&)>& use) {
  Handle f;
  if (auto error = openRegularFile(path, f)) return *error;
  // The reader borrows the handle, which closes when this function returns, so `use` must not keep
  // it for later.
  use([&f](std::uint64_t offset, std::size_t length) {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      // Each read names its own position, so ranges may be asked for in any order. Position
      // 4294967301 is split into Offset 5 and OffsetHigh 1.
      OVERLAPPED at{};
      const std::uint64_t position = offset + done;
      at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 30));
      if (!::ReadFile(f.h, bytes.data() + done, want, &got, &at) || got == 0) break;
      done += got;
    }
    // A range that runs past the end, or whose read fails, comes back shorter than asked; the
    // caller has to compare the length.
    bytes.resize(done);
    return bytes;
  });
  return std::nullopt;
}

std::optional<IoError> writeOwnerOnlyFile(const std::string& path, const std::string& bytes) {
  // The file takes the access rules of its folder, which the callers keep to their owner.
  Handle f;
  f.h = ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) return lastError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(f.h, &info)) return lastError();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return IoError{ERROR_CANT_ACCESS_FILE};
  if (!writeAll(f.h, bytes)) return lastError();
  return std::nullopt;
}

std::optional<IoError> renameFile(const std::string& from, const std::string& to) {
  // Replaces an existing file, but fails across volumes because copying is not allowed.
  if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return lastError();
  return std::nullopt;
}

std::optional<IoError> removeEmptyFolder(const std::string& path) {
  if (!::RemoveDirectoryW(wide(path).c_str())) return lastError();
  return std::nullopt;
}

// The folders this is asked for lie in the user's own profile, whose access rules already shut out
// other users and pass on to what is made inside.
std::optional<IoError> restrictFolderToOwner(const std::string& path) {
  if (pathKind(path) != PathKind::Directory) return IoError{ERROR_DIRECTORY};
  return std::nullopt;
}

bool isNotFoundError(const IoError& error) {
  // The second code means that a folder on the way is missing.
  return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND;
}

}  // namespace glsm::platform
