/*
 * Starts a program detached by forking twice, and learns through a close-on-exec pipe whether its
 * exec worked. The PATH search, the argument array and the pipe are ready before the first fork. A
 * failed exec or second fork writes its errno into the pipe, while a successful exec closes the
 * write end without data. The parent closes its own write end, reaps the first child and then
 * reads: a whole int means failure, end of file means the program runs.
 */
#include "platform/launcher.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace glsm::platform {

namespace {

std::optional<std::string> findOnPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t pos = 0;
  while (pos <= dirs.size()) {
    const auto colon = dirs.find(':', pos);
    std::string dir = dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    // An empty PATH entry stands for the current folder, so "/usr/bin::/bin" also tries
    // "./program".
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + program;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> launchDetached(const std::string& program, const std::vector<std::string>& args) {
  const auto resolved = findOnPath(program);
  if (!resolved) return ENOENT;

  // Everything the children need is prepared here: between fork and exec only
  // async-signal-safe calls are made.
  std::vector<std::string> storage;
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into storage, so it must be complete here; growing it later would leave
  // them dangling.
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;

  const pid_t child = ::fork();
  if (child < 0) {
    // Saved first, because the close calls may overwrite errno.
    const int code = errno;
    ::close(report[0]);
    ::close(report[1]);
    return code;
  }
  if (child == 0) {
    // First child: start the grandchild in its own session and leave at once, so the program
    // is adopted by init and never becomes our zombie.
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
      const int code = errno;
      (void)!::write(report[1], &code, sizeof code);
      ::_exit(1);
    }
    if (grandchild == 0) {
      const int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
      }
      ::execve(resolved->c_str(), argv.data(), environ);
      const int code = errno;
      (void)!::write(report[1], &code, sizeof code);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  // The first child is gone by now, so the grandchild holds the last write end and this read waits
  // for its exec to succeed or fail.
  ssize_t n;
  do {
    n = ::read(report[0], &code, sizeof code);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof code)) return code;
  return std::nullopt;
}

}  // namespace glsm::platform
