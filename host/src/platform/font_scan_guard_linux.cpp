/*
 * Sorts font trees into parts that can be scanned whole and single files that must be handed over
 * one by one, because a pipe, socket or device lies beside them. A recursive walk judges entries
 * by stat and passes its findings up, so that a clean tree is named once by its top folder. Other
 * functions here gather the folders to survey from the fixed list and the configuration files, and
 * fill a folder with links to chosen files.
 */
#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/font_dirs.hpp"
#include "platform/font_scan_guard.hpp"

namespace glsm::platform {

namespace {

enum class Kind { Missing, File, Folder, Other };

Kind kindOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Kind::Missing;  // follows links; a dangling one is skipped
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  return Kind::Other;
}

struct Walker {
  FontTreeLimits limits;
  FontTreeSurvey survey;
  // Counts entries over all roots of one survey, so the limit holds for the whole walk and not for
  // each root.
  std::size_t seen = 0;

  // True when the tree under `folder` holds nothing but plain files and folders.
  bool clean(const std::string& folder, int depth, std::vector<std::string>& cleanSubtrees,
             std::vector<std::string>& files) {
    // Past a limit the tree is reported as clean without a look inside. The depth limit also ends
    // a walk through folder links that lead back to themselves, since stat follows links.
    if (depth > limits.maxDepth || seen >= limits.maxEntries) return true;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return true;
    std::vector<std::string> subfolders;
    bool allClean = true;
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.empty() || name[0] == '.') continue;  // the library skips hidden names too
      if (++seen > limits.maxEntries) break;
      const std::string path = folder + "/" + name;
      switch (kindOf(path)) {
        case Kind::File: files.push_back(path); break;
        case Kind::Folder: subfolders.push_back(path); break;
        case Kind::Other: survey.nonRegular.push_back(path); allClean = false; break;
        case Kind::Missing: break;
      }
    }
    ::closedir(d);
    // The order readdir gives is not fixed; sorting makes the folder lists come out the same each
    // time.
    std::sort(subfolders.begin(), subfolders.end());
    std::vector<std::string> subClean;
    for (const auto& sub : subfolders) {
      std::vector<std::string> subTrees, subFiles;
      // A clean subfolder is passed up whole and its file list dropped. Otherwise its clean
      // subtrees and loose files are kept: with a/ clean and b/ holding x.ttf and a pipe, the
      // result is a/ as a clean folder and b/x.ttf as a loose file.
      if (clean(sub, depth + 1, subTrees, subFiles)) {
        subClean.push_back(sub);
      } else {
        allClean = false;
        subClean.insert(subClean.end(), subTrees.begin(), subTrees.end());
        if (!subFiles.empty()) survey.looseFiles.insert(survey.looseFiles.end(), subFiles.begin(), subFiles.end());
      }
    }
    cleanSubtrees = std::move(subClean);
    // The two output lists matter to the caller only when this is false; the caller also records
    // this folder's own files.
    return allClean;
  }
};

std::string expandHome(const std::string& dir) {
  if (dir.rfind("~/", 0) != 0) return dir;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  // Keeps the slash after the tilde: "~/f" with HOME "/home/u" gives "/home/u/f". Without an
  // absolute HOME the result is empty and the entry is dropped.
  return std::string(home) + dir.substr(1);
}

// The text of each plain <dir>...</dir> (no attributes, so no prefix rules to follow).
void plainDirEntries(const std::string& file, std::vector<std::string>& out) {
  std::ifstream in(file);
  if (!in) return;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::size_t at = 0;
  while ((at = text.find("<dir>", at)) != std::string::npos) {
    const std::size_t start = at + 5;
    const std::size_t end = text.find("</dir>", start);
    if (end == std::string::npos) break;
    std::string dir = text.substr(start, end - start);
    at = end;
    // Entities and nested markup are not decoded here, so such an entry is left out rather than
    // taken literally.
    if (dir.find_first_of("<&") != std::string::npos) continue;
    dir = expandHome(dir);
    if (!dir.empty() && dir[0] == '/') out.push_back(dir);
  }
}

}  // namespace

FontTreeSurvey surveyFontTrees(const std::vector<std::string>& roots, FontTreeLimits limits) {
  // One walker serves all roots and so carries the entry count and the findings from one to the
  // next.
  Walker walker{limits, {}, 0};
  for (const auto& root : roots) {
    if (kindOf(root) != Kind::Folder) continue;
    std::vector<std::string> subTrees, files;
    if (walker.clean(root, 0, subTrees, files)) {
      walker.survey.cleanFolders.push_back(root);
    } else {
      walker.survey.cleanFolders.insert(walker.survey.cleanFolders.end(), subTrees.begin(), subTrees.end());
      walker.survey.looseFiles.insert(walker.survey.looseFiles.end(), files.begin(), files.end());
    }
  }
  return walker.survey;
}

std::vector<std::string> fontLibraryFolders(const std::string& configFile) {
  std::vector<std::string> out;
  for (const auto& folder : fontFolders()) out.push_back(folder.path);
  if (!configFile.empty()) plainDirEntries(configFile, out);
  if (DIR* d = ::opendir("/etc/fonts/conf.d")) {
    std::vector<std::string> confs;
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0) confs.push_back("/etc/fonts/conf.d/" + name);
    }
    ::closedir(d);
    std::sort(confs.begin(), confs.end());
    for (const auto& conf : confs) {
      // The stat comes first because opening a pipe named like a configuration file would wait for
      // a writer.
      if (kindOf(conf) == Kind::File) plainDirEntries(conf, out);
    }
  }
  // One folder inside another is already scanned with it.
  std::vector<std::string> unique;
  for (auto& dir : out) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Trailing slashes are gone by now, so "/a/" and "/a" count as one folder.
    if (std::find(unique.begin(), unique.end(), dir) == unique.end()) unique.push_back(dir);
  }
  std::vector<std::string> roots;
  for (const auto& dir : unique) {
    // The slash after the shared beginning is needed: "/a/fonts/x" lies inside "/a/fonts", but
    // "/a/fonts2" does not.
    const bool inside = std::any_of(unique.begin(), unique.end(), [&](const std::string& other) {
      return other != dir && dir.size() > other.size() && dir.compare(0, other.size(), other) == 0 &&
             dir[other.size()] == '/';
    });
    if (!inside) roots.push_back(dir);
  }
  return roots;
}

std::string fontLibraryConfigFile() {
  const char* set = std::getenv("FONTCONFIG_FILE");
  // A relative value is passed over in favour of the system file.
  if (set && set[0] == '/') return set;
  return "/etc/fonts/fonts.conf";
}

bool linkFilesInto(const std::string& dir, const std::vector<std::string>& files) {
  // Links left by an earlier start go first.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((dir + "/" + name).c_str());
    }
    ::closedir(d);
  }
  bool ok = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::size_t slash = files[i].rfind('/');
    // File 0 at "/f/a.ttf" becomes "0-a.ttf". A path without a slash keeps its whole name, since
    // npos plus one wraps to zero.
    const std::string link = dir + "/" + std::to_string(i) + "-" + files[i].substr(slash + 1);
    // A failed link does not stop the others; it only turns the answer false.
    if (::symlink(files[i].c_str(), link.c_str()) != 0) ok = false;
  }
  return ok;
}

}  // namespace glsm::platform
#endif
