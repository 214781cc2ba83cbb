/*
 * Checks the lock that decides which process is the first instance, the socket through which a
 * later launch wakes it, and the private folders for runtime files. The lock and socket tests use
 * a fresh temporary folder as the meeting point of the instances. One test forks a child and kills
 * it, because that shows what a holder leaves behind when it gets no chance to clean up.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/runtime_dir.hpp"
#include "platform/single_instance.hpp"
#include "startup_test_support.hpp"

namespace fs = std::filesystem;
using namespace glsm::platform;
using glsm::testing::TempDir;

TEST(SingleInstance, SecondLockInTheSameFolderIsALaterLaunchUntilTheFirstLetsGo) {
  TempDir dir;
  auto first = acquireSingleInstanceLock(dir.path);
  ASSERT_EQ(first.role, InstanceRole::First);
  // Both calls come from one process, so the lock has to conflict within a process too; a POSIX
  // record lock would simply be granted again.
  auto later = acquireSingleInstanceLock(dir.path);
  EXPECT_EQ(later.role, InstanceRole::Later);
  // A later launch holds no descriptor and so has nothing to release.
  EXPECT_EQ(later.fd, -1);
  releaseSingleInstanceLock(first);
  auto next = acquireSingleInstanceLock(dir.path);
  EXPECT_EQ(next.role, InstanceRole::First);
  releaseSingleInstanceLock(next);
}

TEST(SingleInstance, AKilledHolderLeavesNothingThatBlocksTheNextFirstInstance) {
  TempDir dir;
  // The child reports through this pipe once it holds the lock and listens, so the parent does not
  // probe too early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = acquireSingleInstanceLock(dir.path);
    int listener = createRestoreListener(dir.path / kRestoreSocketName);
    char ok = (lock.role == InstanceRole::First && listener >= 0) ? 1 : 0;
    (void)!::write(ready[1], &ok, 1);
    // The child must not return into the test runner; it waits here until SIGKILL ends it without
    // any cleanup.
    for (;;) ::pause();
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(acquireSingleInstanceLock(dir.path).role, InstanceRole::Later);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  // The lock is gone with its holder; the stale socket file refuses wake-ups and is replaced.
  auto lock = acquireSingleInstanceLock(dir.path);
  EXPECT_EQ(lock.role, InstanceRole::First);
  // Has to be asked before the new listener takes over the same path, while just the dead socket
  // file is there.
  EXPECT_FALSE(signalRestore(dir.path / kRestoreSocketName));
  int listener = createRestoreListener(dir.path / kRestoreSocketName);
  ASSERT_GE(listener, 0);
  EXPECT_TRUE(signalRestore(dir.path / kRestoreSocketName));
  EXPECT_EQ(drainRestoreSignals(listener), 1);
  closeRestoreListener(listener, dir.path / kRestoreSocketName);
  EXPECT_FALSE(fs::exists(dir.path / kRestoreSocketName));
  releaseSingleInstanceLock(lock);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(SingleInstance, NoUsableFolderMeansAPlainInstance) {
  TempDir dir;
  // Plain is kept apart from Later, so a folder that cannot be used is not taken for a running
  // instance.
  EXPECT_EQ(acquireSingleInstanceLock(dir.path / "missing").role, InstanceRole::Plain);
  EXPECT_EQ(acquireSingleInstanceLock("").role, InstanceRole::Plain);
  fs::create_directory(dir.path / kSingleInstanceLockName);  // a folder where the lock file should be
  EXPECT_EQ(acquireSingleInstanceLock(dir.path).role, InstanceRole::Plain);
}

TEST(RestoreSignal, SignalsBeforeADrainMergeIntoOneWakeUp) {
  TempDir dir;
  const auto sock = dir.path / kRestoreSocketName;
  int listener = createRestoreListener(sock);
  ASSERT_GE(listener, 0);
  EXPECT_EQ(drainRestoreSignals(listener), 0);  // never blocks
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(signalRestore(sock));
  // The drain returns how many signals were waiting and empties the queue, so the caller can
  // answer three signals with one wake-up.
  EXPECT_EQ(drainRestoreSignals(listener), 3);
  EXPECT_EQ(drainRestoreSignals(listener), 0);
  struct stat st {};
  ASSERT_EQ(::stat(sock.c_str(), &st), 0);
  // The mask drops the file type bits; what is left lets only the owner connect.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  closeRestoreListener(listener, sock);
  EXPECT_FALSE(signalRestore(sock));
  // A path too long for a socket address is refused, not cut.
  EXPECT_EQ(createRestoreListener(dir.path / std::string(120, 'x')), -1);
}

TEST(RuntimeDir, PrivateFoldersAreOwnedAndClosedToOthers) {
  TempDir dir;
  const auto own = dir.path / "own";
  EXPECT_FALSE(isPrivateDir(own));
  EXPECT_TRUE(ensurePrivateDir(own));
  EXPECT_TRUE(isPrivateDir(own));
  ::chmod(own.c_str(), 0755);
  EXPECT_FALSE(isPrivateDir(own));
  // A folder of the user's own with a wider mode is tightened, not refused.
  EXPECT_TRUE(ensurePrivateDir(own));
  EXPECT_TRUE(isPrivateDir(own));
  glsm::testing::write_file(dir.path / "file", "x");
  EXPECT_FALSE(ensurePrivateDir(dir.path / "file"));
  fs::create_directory_symlink(own, dir.path / "link");
  // The link leads to a private folder and is still refused, so the path itself is judged and not
  // its target.
  EXPECT_FALSE(ensurePrivateDir(dir.path / "link"));
  // Only the last folder of a path is created, not its parents.
  EXPECT_FALSE(ensurePrivateDir(dir.path / "missing" / "deeper"));
}

TEST(RuntimeDir, XdgRuntimeDirIsUsedOnlyWhenItIsPrivate) {
  TempDir dir;
  const auto xdg = dir.path / "xdg";
  fs::create_directory(xdg);
  ::chmod(xdg.c_str(), 0700);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // Copied because a later setenv may invalidate the pointer from getenv; the pointer itself then
  // serves just as a flag for "was set".
  const std::string saved = old ? old : "";
  ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
  EXPECT_EQ(userRuntimeDir(), xdg);
  ::chmod(xdg.c_str(), 0777);
  // With mode 0777 the folder is passed over, and the fallback has to be private itself.
  auto fallback = userRuntimeDir();
  ASSERT_TRUE(fallback);
  EXPECT_NE(*fallback, xdg);
  EXPECT_TRUE(isPrivateDir(*fallback));
  ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  EXPECT_NE(userRuntimeDir(), fs::path("relative/dir"));
  // A variable that was unset is removed again, since an empty value would not be the same.
  if (old) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}
