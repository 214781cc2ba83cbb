#pragma once
// The operating system's message for an error code, as "<message> (os error <code>)".

#include <optional>
#include <string>

namespace glsm::platform {

// Failures the system has no code for carry codes of the program's own, below zero; their text is
// the program's, in English like the system's own messages.
enum OwnErrorCode : int {
  kNotRegularFileFolder = -1,
  kNotRegularFilePipe = -2,
  kNotRegularFileDevice = -3,
  kNotRegularFileOther = -4,  // a socket, or a kind the system added later
};

inline std::optional<std::string> ownErrorText(int code) {
  switch (code) {
    case kNotRegularFileFolder: return "not a regular file: the path names a folder";
    case kNotRegularFilePipe: return "not a regular file: the path names a named pipe";
    case kNotRegularFileDevice: return "not a regular file: the path names a device";
    case kNotRegularFileOther: return "not a regular file: the path names a socket or another special file";
    default: return std::nullopt;
  }
}

// "<message> (os error <code>)", or the program's own text for its own codes.
std::string systemErrorText(int code);

}  // namespace glsm::platform
