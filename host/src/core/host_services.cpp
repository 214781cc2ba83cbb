/*
 * Hands out the platform functions themselves, so each lookup asks again.
 */
#include "core/host_services.hpp"

#include "platform/user_dirs.hpp"

namespace glsm::core {

UserFolders systemUserFolders() {
  return UserFolders{platform::configHome, platform::documentsDir, platform::homeDir};
}

}  // namespace glsm::core
