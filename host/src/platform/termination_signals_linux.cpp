/*
 * Turns termination signals into bytes on a non-blocking pipe: the handler writes to one end, and
 * the event loop watches and drains the other.
 */
#include "platform/termination_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace glsm::platform {

namespace {

int g_writeFd = -1;

extern "C" void onTerminationSignal(int) {
  // The interrupted code may be about to read errno, so the write must not change it.
  const int saved = errno;
  const char byte = 1;
  if (g_writeFd >= 0) (void)!::write(g_writeFd, &byte, 1);
  errno = saved;
}

}  // namespace

int installTerminationSignalPipe() {
  static int readFd = -1;
  if (readFd >= 0) return readFd;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  // Set before the handlers are installed, so a signal arriving at once already finds the pipe.
  g_writeFd = fds[1];
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
  readFd = fds[0];
  return readFd;
}

// Each byte is one signal, so three waiting bytes answer 3. An empty pipe makes read() fail with
// EAGAIN, which ends the loop.
int drainTerminationSignals(int readFd) {
  int taken = 0;
  char buffer[64];
  for (;;) {
    const ssize_t n = ::read(readFd, buffer, sizeof buffer);
    if (n > 0) {
      taken += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return taken;
  }
}

}  // namespace glsm::platform
