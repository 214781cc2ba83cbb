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
  auto first = acquire_single_instance_lock(dir.path);
  ASSERT_EQ(first.role, InstanceRole::First);
  auto later = acquire_single_instance_lock(dir.path);
  EXPECT_EQ(later.role, InstanceRole::Later);
  EXPECT_EQ(later.fd, -1);
  release_single_instance_lock(first);
  auto next = acquire_single_instance_lock(dir.path);
  EXPECT_EQ(next.role, InstanceRole::First);
  release_single_instance_lock(next);
}

TEST(SingleInstance, AKilledHolderLeavesNothingThatBlocksTheNextFirstInstance) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = acquire_single_instance_lock(dir.path);
    int listener = create_restore_listener(dir.path / kRestoreSocketName);
    char ok = (lock.role == InstanceRole::First && listener >= 0) ? 1 : 0;
    (void)!::write(ready[1], &ok, 1);
    for (;;) ::pause();
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(acquire_single_instance_lock(dir.path).role, InstanceRole::Later);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  // The lock is gone with its holder; the stale socket file refuses wake-ups and is replaced.
  auto lock = acquire_single_instance_lock(dir.path);
  EXPECT_EQ(lock.role, InstanceRole::First);
  EXPECT_FALSE(signal_restore(dir.path / kRestoreSocketName));
  int listener = create_restore_listener(dir.path / kRestoreSocketName);
  ASSERT_GE(listener, 0);
  EXPECT_TRUE(signal_restore(dir.path / kRestoreSocketName));
  EXPECT_EQ(drain_restore_signals(listener), 1);
  close_restore_listener(listener, dir.path / kRestoreSocketName);
  EXPECT_FALSE(fs::exists(dir.path / kRestoreSocketName));
  release_single_instance_lock(lock);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(SingleInstance, NoUsableFolderMeansAPlainInstance) {
  TempDir dir;
  EXPECT_EQ(acquire_single_instance_lock(dir.path / "missing").role, InstanceRole::Plain);
  EXPECT_EQ(acquire_single_instance_lock("").role, InstanceRole::Plain);
  fs::create_directory(dir.path / kSingleInstanceLockName);  // a folder where the lock file should be
  EXPECT_EQ(acquire_single_instance_lock(dir.path).role, InstanceRole::Plain);
}

TEST(RestoreSignal, SignalsBeforeADrainMergeIntoOneWakeUp) {
  TempDir dir;
  const auto sock = dir.path / kRestoreSocketName;
  int listener = create_restore_listener(sock);
  ASSERT_GE(listener, 0);
  EXPECT_EQ(drain_restore_signals(listener), 0);  // never blocks
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(signal_restore(sock));
  EXPECT_EQ(drain_restore_signals(listener), 3);
  EXPECT_EQ(drain_restore_signals(listener), 0);
  struct stat st {};
  ASSERT_EQ(::stat(sock.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  close_restore_listener(listener, sock);
  EXPECT_FALSE(signal_restore(sock));
  // A path too long for a socket address is refused, not cut.
  EXPECT_EQ(create_restore_listener(dir.path / std::string(120, 'x')), -1);
}

TEST(RuntimeDir, PrivateFoldersAreOwnedAndClosedToOthers) {
  TempDir dir;
  const auto own = dir.path / "own";
  EXPECT_FALSE(is_private_dir(own));
  EXPECT_TRUE(ensure_private_dir(own));
  EXPECT_TRUE(is_private_dir(own));
  ::chmod(own.c_str(), 0755);
  EXPECT_FALSE(is_private_dir(own));
  EXPECT_TRUE(ensure_private_dir(own));
  EXPECT_TRUE(is_private_dir(own));
  glsm::testing::write_file(dir.path / "file", "x");
  EXPECT_FALSE(ensure_private_dir(dir.path / "file"));
  fs::create_directory_symlink(own, dir.path / "link");
  EXPECT_FALSE(ensure_private_dir(dir.path / "link"));
  EXPECT_FALSE(ensure_private_dir(dir.path / "missing" / "deeper"));
}

TEST(RuntimeDir, XdgRuntimeDirIsUsedOnlyWhenItIsPrivate) {
  TempDir dir;
  const auto xdg = dir.path / "xdg";
  fs::create_directory(xdg);
  ::chmod(xdg.c_str(), 0700);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
  EXPECT_EQ(user_runtime_dir(), xdg);
  ::chmod(xdg.c_str(), 0777);
  auto fallback = user_runtime_dir();
  ASSERT_TRUE(fallback);
  EXPECT_NE(*fallback, xdg);
  EXPECT_TRUE(is_private_dir(*fallback));
  ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  EXPECT_NE(user_runtime_dir(), fs::path("relative/dir"));
  if (old) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}
