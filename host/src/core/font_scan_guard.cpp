/*
 * Surveys the folders the font library would scan and, if an entry is not a regular file, writes a
 * replacement configuration that steers the scan around it. prepareFontScanGuard gathers a plan
 * from the survey, fontScanGuardConfigText turns it into XML, and the file lands in the private
 * folder. An empty result covers both cases: no guard was needed, or a step failed.
 */
#include "core/font_scan_guard.hpp"

#include "platform/file_io.hpp"
#include "platform/font_scan_guard.hpp"
#include "platform/runtime_dir.hpp"

namespace glsm::core {

namespace {

// Works byte by byte, so UTF-8 sequences pass through unchanged.
std::string xmlText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string fontScanGuardConfigText(const FontScanGuardPlan& plan) {
  std::string out =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
  out += "  <include ignore_missing=\"yes\">" + xmlText(plan.baseConfig) + "</include>\n";
  // Has to follow the include: it drops the folders the base file set, and the dir lines after it
  // form the new scan list.
  out += "  <reset-dirs/>\n";
  for (const auto& folder : plan.folders) out += "  <dir>" + xmlText(folder) + "</dir>\n";
  if (!plan.rejected.empty()) {
    out += "  <selectfont>\n    <rejectfont>\n";
    // The library's globs know no escape, so a path with a wildcard in its name is left to the folder reset.
    for (const auto& path : plan.rejected) {
      if (path.find_first_of("*?") == std::string::npos) out += "      <glob>" + xmlText(path) + "</glob>\n";
    }
    out += "    </rejectfont>\n  </selectfont>\n";
  }
  out += "</fontconfig>\n";
  return out;
}

std::optional<std::string> prepareFontScanGuard(const std::filesystem::path& privateDir) {
  const std::string file = (privateDir / "fonts.conf").string();
  std::string base = platform::fontLibraryConfigFile();
  if (base.empty()) return std::nullopt;
  if (base == file) base = "/etc/fonts/fonts.conf";  // inherited from an earlier start: never include itself
  const platform::FontTreeSurvey survey = platform::surveyFontTrees(platform::fontLibraryFolders(base));
  if (survey.nonRegular.empty()) return std::nullopt;
  if (!platform::ensurePrivateDir(privateDir)) return std::nullopt;
  FontScanGuardPlan plan{base, survey.cleanFolders, survey.nonRegular};
  if (!survey.looseFiles.empty()) {
    // Loose files would be lost with their folder, which is not scanned, so links give them a
    // folder of their own; if linking fails, the guard is still written without it.
    const std::filesystem::path links = privateDir / "fonts";
    if (platform::ensurePrivateDir(links) && platform::linkFilesInto(links.string(), survey.looseFiles))
      plan.folders.push_back(links.string());
  }
  if (platform::writeOwnerOnlyFile(file, fontScanGuardConfigText(plan))) return std::nullopt;
  return file;
}

}  // namespace glsm::core
