#pragma once
// Where this system keeps installed fonts, and how it compares font file paths.

#include <optional>
#include <string>
#include <vector>

namespace glsm::platform {

struct FontFolder {
  std::string path;
  bool recursive = false;  // the folder is a tree of subfolders (symbolic links are not followed)
};

// The font folders in listing order: system ones first, then the per-user ones. Not tested for existence.
std::vector<FontFolder> fontFolders();

// The per-user font folder when one exists as a folder, else nothing.
std::optional<std::string> userFontDirectory();

// Whether two font paths name one file by this system's spelling rules.
bool sameFontPath(const std::string& a, const std::string& b);

}  // namespace glsm::platform
