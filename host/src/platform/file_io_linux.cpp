/*
 * Reads, replaces, copies and examines files through Linux system calls and hands failures back as
 * IoError values. The functions that read contents share openRegularFile, which checks the file's
 * type before and after opening it. replaceFileContents writes a temporary file beside the target
 * and renames it into place, and copyFile joins a whole read to such a replacement. Descriptors
 * sit in Fd, which closes them on early returns; code that closes one itself must also set fd to
 * -1.
 */
#include "platform/file_io.hpp"

#include "platform/system_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <random>

namespace glsm::platform {

namespace {

// Owns its descriptor. A copy would close the same number twice, so helpers take it by reference.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// write may accept only part of the bytes, so the rest is offered again from done. After false,
// errno still tells the caller why.
bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a symbolic link leads to (links inside links followed), or the path itself.
std::string resolveLinkTarget(const std::string& path) {
  std::string current = path;
  // The limit keeps a ring of links from being followed without end.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    // A missing path ends the walk as well, so a dangling link resolves to the name it points at
    // and the new file is created there.
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) return current;
    target.resize(static_cast<std::size_t>(n));
    // A relative target counts from the folder of the link: /d/l holding x/y leads to /d/x/y.
    current = target.front() == '/' ? target : folderOf(current) + "/" + target;
  }
  return current;
}

int notRegularFileCode(mode_t mode) {
  if (S_ISDIR(mode)) return kNotRegularFileFolder;
  if (S_ISFIFO(mode)) return kNotRegularFilePipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return kNotRegularFileDevice;
  return kNotRegularFileOther;
}

// Opens a regular file for reading; st receives its attributes.
std::optional<IoError> openRegularFile(const std::string& path, Fd& f, struct stat& st) {
  if (::stat(path.c_str(), &st) != 0) return IoError{errno};
  if (!S_ISREG(st.st_mode)) return IoError{notRegularFileCode(st.st_mode)};
  // The path may have become a pipe since the look: O_NONBLOCK keeps the open from waiting for a
  // writer (a regular file ignores the flag), and the opened file's own attributes decide.
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (f.fd < 0) return IoError{errno};
  if (::fstat(f.fd, &st) != 0) return IoError{errno};
  if (!S_ISREG(st.st_mode)) return IoError{notRegularFileCode(st.st_mode)};
  const int flags = ::fcntl(f.fd, F_GETFL);
  if (flags >= 0) ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::nullopt;
}

}  // namespace

bool isRegularFile(const std::string& path) { return !regularFileError(path); }

std::optional<IoError> regularFileError(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return IoError{errno};
  if (!S_ISREG(st.st_mode)) return IoError{notRegularFileCode(st.st_mode)};
  return std::nullopt;
}

ReadResult readWholeFile(const std::string& path) {
  Fd f;
  struct stat st {};
  if (auto error = openRegularFile(path, f, st)) return *error;
  std::string out;
  // The size is only a hint for the reservation: files under /proc report 0 and others may grow,
  // so the loop reads until read returns 0.
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoError{errno};
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// The order carries the result: write everything, sync, close, then rename. Until the rename the
// target is untouched, and a failure after the temporary file was created removes that file again.
// It lies in the target's folder because rename cannot cross file systems.
std::optional<IoError> replaceFileContents(const std::string& requested, const std::string& bytes) {
  // Resolved first, since rename would replace the link itself and not the file it names.
  const std::string path = resolveLinkTarget(requested);
  struct stat old {};
  const bool hadFile = ::stat(path.c_str(), &old) == 0;
  // A pipe or a device is never replaced by a file (a link to /dev/null would otherwise cost the
  // system its /dev/null when run with the rights to do so).
  if (hadFile && !S_ISREG(old.st_mode)) return IoError{notRegularFileCode(old.st_mode)};
  // A file its owner made read-only stays so: the rename would otherwise replace it anyway.
  if (hadFile && ::access(path.c_str(), W_OK) != 0) return IoError{errno};

  const std::string folder = folderOf(path);
  std::random_device rd;
  std::mt19937_64 rng(rd());
  Fd tmp;
  std::string tmpPath;
  for (int attempt = 0; attempt < 100 && tmp.fd < 0; ++attempt) {
    // A short name of its own, so that a target name near the file system's limit still has room.
    char name[32];
    std::snprintf(name, sizeof name, ".glsm-%012llx.tmp", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
    tmpPath = folder + "/" + name;
    tmp.fd = ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL makes the open fail with EEXIST when the name is taken, and only that is worth
    // another random name.
    if (tmp.fd < 0 && errno != EEXIST) return IoError{errno};
  }
  if (tmp.fd < 0) return IoError{EEXIST};

  // The code arrives by value, so errno is saved before close and unlink can change it.
  auto failWith = [&](int code) -> std::optional<IoError> {
    ::close(tmp.fd);
    tmp.fd = -1;
    ::unlink(tmpPath.c_str());
    return IoError{code};
  };
  // The mode given to open is cut by the umask; fchmod is not, so the old bits come back exactly.
  if (hadFile && ::fchmod(tmp.fd, old.st_mode & 07777) != 0) {
    // Keeping the old permissions is best effort (another owner's file).
  }
  if (!writeAll(tmp.fd, bytes)) return failWith(errno);
  // Synced before the rename, so that after a crash the name does not lead to data that never
  // reached the disk. EINVAL means the file does not support syncing, and the replacement goes on.
  if (::fsync(tmp.fd) != 0 && errno != EINVAL) return failWith(errno);
  if (::close(tmp.fd) != 0) {
    // Linux releases the descriptor even when close reports an error. Left in place, the number
    // would be closed again by Fd, perhaps after another open had received it.
    tmp.fd = -1;
    const int code = errno;
    ::unlink(tmpPath.c_str());
    return IoError{code};
  }
  tmp.fd = -1;
  if (::rename(tmpPath.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(tmpPath.c_str());
    return IoError{code};
  }
  return std::nullopt;
}

PathKind pathKind(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  if (S_ISREG(st.st_mode)) return PathKind::File;
  if (S_ISDIR(st.st_mode)) return PathKind::Directory;
  return PathKind::Other;
}

bool exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// Creates one prefix after another: for /a/b first /a, then /a/b. A folder that exists, or a link
// to one, is accepted at each step, so another process creating it meanwhile does no harm. Folders
// made before a failure stay.
std::optional<IoError> createDirectories(const std::string& path) {
  if (path.empty()) return IoError{ENOENT};
  std::string current;
  std::size_t pos = 0;
  // Equality lets a trailing slash have its last round: /a/ tries /a and then /a/, which already
  // exists.
  while (pos <= path.size()) {
    const auto slash = path.find('/', pos);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    current = path.substr(0, end);
    pos = end + 1;
    if (current.empty()) continue;  // the leading "/"
    if (::mkdir(current.c_str(), 0777) != 0) {
      const int code = errno;
      if (code == EEXIST) {
        if (pathKind(current) != PathKind::Directory) return IoError{EEXIST};
        continue;
      }
      return IoError{code};
    }
    if (slash == std::string::npos) break;
  }
  return std::nullopt;
}

ReadResult readFileUpTo(const std::string& path, std::size_t maxBytes) {
  Fd f;
  struct stat st {};
  if (auto error = openRegularFile(path, f, st)) return *error;
  std::string out;
  if (st.st_size > 0) out.reserve(std::min(maxBytes, static_cast<std::size_t>(st.st_size)));
  char buf[65536];
  while (out.size() < maxBytes) {
    // Asks for no more than is still wanted, so the result cannot exceed maxBytes. With maxBytes 0
    // the file is still opened and checked, and the text is empty.
    const ssize_t n = ::read(f.fd, buf, std::min(sizeof buf, maxBytes - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoError{errno};
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::variant<unsigned long long, IoError> fileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return IoError{errno};
  return static_cast<unsigned long long>(st.st_size);
}

std::variant<long long, IoError> modifiedTimeMs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return IoError{errno};
  // 5 s and 250000000 ns give 5250; what lies below a millisecond is dropped.
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// Works on the name itself: a symbolic link is removed and the file it leads to stays.
std::optional<IoError> removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return IoError{errno};
  return std::nullopt;
}

// Holds the whole file in memory and finishes reading before dst is touched. The permission bits
// of src are not carried over; an existing dst goes by the rules of replaceFileContents.
std::optional<IoError> copyFile(const std::string& src, const std::string& dst) {
  auto data = readWholeFile(src);
  if (auto* e = std::get_if<IoError>(&data)) return *e;
  return replaceFileContents(dst, std::get<std::string>(data));
}

std::optional<IoError> readFileRanges(const std::string& path, const std::function<void(const RangeReader&)>& use) {
  Fd f;
  struct stat st {};
  if (auto error = openRegularFile(path, f, st)) return *error;
  // The reader refers to f in this frame, so use must not keep it after returning. pread takes its
  // own offset, so ranges can be asked for in any order.
  use([&f](std::uint64_t offset, std::size_t length) {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(f.fd, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      // The end of the file and a read error both stop the filling, and the string is cut to what
      // arrived.
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
  });
  return std::nullopt;
}

std::optional<IoError> writeOwnerOnlyFile(const std::string& path, const std::string& bytes) {
  Fd f;
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK makes it fail on a pipe without a
  // reader where it would otherwise wait. The file is emptied in place, so unlike
  // replaceFileContents a failed write leaves it incomplete.
  f.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (f.fd < 0) return IoError{errno};
  if (!writeAll(f.fd, bytes)) return IoError{errno};
  // Taken out of f before the close, so that its error can be reported and the destructor does not
  // close the number again.
  const int fd = f.fd;
  f.fd = -1;
  if (::close(fd) != 0) return IoError{errno};
  return std::nullopt;
}

std::optional<IoError> renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return IoError{errno};
  return std::nullopt;
}

std::optional<IoError> removeEmptyFolder(const std::string& path) {
  // rmdir refuses a folder that still has entries, so contents are not lost here.
  if (::rmdir(path.c_str()) != 0) return IoError{errno};
  return std::nullopt;
}

std::optional<IoError> restrictFolderToOwner(const std::string& path) {
  if (::chmod(path.c_str(), 0700) != 0) return IoError{errno};
  return std::nullopt;
}

// ENOTDIR does not count here, though relabelDesktopEntry treats it as an absent entry too.
bool isNotFoundError(const IoError& error) { return error.code == ENOENT; }

}  // namespace glsm::platform
