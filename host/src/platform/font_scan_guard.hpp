#pragma once
// Keeps the system font library from opening font-folder entries that are not plain files
// (a named pipe called x.ttf would make it wait for a writer forever).

#include <cstddef>
#include <string>
#include <vector>

namespace glsm::platform {

struct FontTreeSurvey {
  std::vector<std::string> nonRegular;   // pipes, sockets, devices and links to them (links followed)
  std::vector<std::string> cleanFolders; // whole trees the library may scan as they are
  std::vector<std::string> looseFiles;   // plain files lying next to a non-regular entry
};

struct FontTreeLimits {
  int maxDepth = 12;
  std::size_t maxEntries = 50000;  // past this the rest is handed on unexamined
};

// Walks the given font folders (missing ones are left out) with stat only, never opening an entry.
// Windows: nothing (the system's font library does not scan folders this way).
FontTreeSurvey surveyFontTrees(const std::vector<std::string>& roots, FontTreeLimits limits = {});

// The folders the system font library scans: the usual system and per-user ones and the plain <dir>
// entries of its configuration (`configFile` and its conf.d). Windows: nothing.
std::vector<std::string> fontLibraryFolders(const std::string& configFile);

// The configuration file the font library reads: $FONTCONFIG_FILE when set, else the system one.
// Windows: empty.
std::string fontLibraryConfigFile();

// Makes `dir` hold only a link to each of `files` (named by position, so equal names do not collide).
// True when every link is in place. Windows: false.
bool linkFilesInto(const std::string& dir, const std::vector<std::string>& files);

}  // namespace glsm::platform
