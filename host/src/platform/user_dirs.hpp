#pragma once
// Per-user folders: on Linux by the XDG base-directory rules (as below), on Windows the user's
// known folders (roaming application data for configuration and data, local application data for
// the cache and state, Documents, the profile).

#include <optional>
#include <string>

namespace glsm::platform {

// $XDG_CONFIG_HOME, else $HOME/.config ("roaming" configuration).
std::optional<std::string> configHome();
// $XDG_DATA_HOME, else $HOME/.local/share.
std::optional<std::string> dataHome();
// $XDG_CACHE_HOME, else $HOME/.cache.
std::optional<std::string> cacheHome();
// $XDG_STATE_HOME, else $HOME/.local/state (state that outlives a run but is no configuration).
std::optional<std::string> stateHome();
// XDG_DOCUMENTS_DIR from the environment or user-dirs.dirs, else $HOME/Documents.
// Not tested for existence.
std::optional<std::string> documentsDir();
// $HOME when it is an absolute path.
std::optional<std::string> homeDir();

}  // namespace glsm::platform
