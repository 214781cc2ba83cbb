/*
 * Gives empty results for the survey, folders and configuration path, and reports linking as
 * failed, without touching the disk.
 */
#ifdef _WIN32
#include "platform/font_scan_guard.hpp"

namespace glsm::platform {

FontTreeSurvey surveyFontTrees(const std::vector<std::string>&, FontTreeLimits) { return {}; }
std::vector<std::string> fontLibraryFolders(const std::string&) { return {}; }
std::string fontLibraryConfigFile() { return {}; }
bool linkFilesInto(const std::string&, const std::vector<std::string>&) { return false; }

}  // namespace glsm::platform
#endif
