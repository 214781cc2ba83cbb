#pragma once
// SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, Ctrl+C) become a byte on a pipe, so the
// event loop can run the orderly exit instead of the process dying with unflushed storage.

namespace glsm::platform {

// Installs the handlers once; answers the pipe's read end (close-on-exec, non-blocking), or -1.
// The handler only writes one byte; nothing else runs in signal context.
int installTerminationSignalPipe();

// Reads what is waiting on the pipe; answers the number of signals taken.
int drainTerminationSignals(int readFd);

}  // namespace glsm::platform
