/*
 * Lists installed fonts, lets the user pick a font file, and hands a font out as a Base64 data URL
 * or copies it into a cache beside the settings file. Listing gathers candidates by file name,
 * sorts them, drops repeated paths and only then opens the files to read their family names; these
 * steps rely on that order. The two commands that take a font path share the same checks of path,
 * extension and size, made before any content is touched. Folders, path comparison and clock come
 * from c.fonts, whose callbacks may be unset.
 */
#include "core/font_commands.hpp"

#include <QList>
#include <QString>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>

#include "core/document_commands.hpp"
#include "core/font_face_name.hpp"
#include "core/settings_commands.hpp"
#include "core/splash_image.hpp"
#include "core/utf8_text.hpp"
#include "platform/file_io.hpp"

namespace glsm::core {

namespace fs = std::filesystem;

namespace {

// Changes A to Z only, whatever the locale; bytes of multi-byte UTF-8 characters pass through
// untouched.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAsciiText(std::string text) {
  for (auto& c : text) c = lowerAscii(c);
  return text;
}

// Used for sort and grouping keys, where letters outside ASCII must also match regardless of case.
std::string lowerUnicode(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toLower().toStdString();
}

// Names for font files whose family cannot be told from the file name.
struct KnownFamily {
  const char* file;
  const char* korean;
  const char* english;
};

// File names here must be lower case, because fontFamilyForFile lowers the name it looks up.
// Several files may share a family, as malgun.ttf and malgunbd.ttf do.
constexpr KnownFamily kKnownFamilies[] = {
    {"malgun.ttf", "맑은 고딕", "Malgun Gothic"}, {"malgunbd.ttf", "맑은 고딕", "Malgun Gothic"},
    {"batang.ttc", "바탕", "Batang"},            {"gulim.ttc", "굴림", "Gulim"},
    {"msgothic.ttc", "MS Gothic", "MS Gothic"},
};

// The text after the last "." of a file name, unless that "." starts the name.
std::optional<std::string> rawExtension(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= fileName.size()) return std::nullopt;
  return fileName.substr(dot + 1);
}

// Cuts at the last dot only: "a.b.ttf" gives "a.b". A name whose only dot comes first, such as
// ".ttf", is returned whole.
std::string stemOf(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return fileName;
  return fileName.substr(0, dot);
}

// Expects the lower-cased extension from fontExtensionOf; whatever is neither "otf" nor "ttc" is
// taken as "ttf".
const char* mediaTypeFor(const std::string& extension) {
  if (extension == "otf") return "font/otf";
  if (extension == "ttc") return "font/collection";
  return "font/ttf";
}

// The tests every font file command runs first, in their order.
struct FontPathCheck {
  // Filled only when error is empty, so callers must test error first.
  std::string extension;
  std::optional<std::string> error;
};

// The caller trims the path first and must go on using that trimmed text, since it is the one
// tested here.
FontPathCheck checkFontPath(const std::string& trimmed) {
  if (trimmed.empty()) return {{}, "font path is empty"};
  if (platform::pathKind(trimmed) != platform::PathKind::File) return {{}, "font file not found"};
  auto name = lastComponent(trimmed);
  auto extension = name ? fontExtensionOf(*name) : std::nullopt;
  if (!extension) return {{}, "unsupported font file extension"};
  return {*extension, std::nullopt};
}

// The size limit, tested on the file's attributes before anything is read or copied.
std::optional<std::string> checkFontSize(const std::string& path) {
  auto size = platform::fileSize(path);
  if (auto* e = std::get_if<platform::IoError>(&size)) return systemError(e->code);
  const auto bytes = std::get<unsigned long long>(size);
  if (bytes == 0) return std::string("font file is empty");
  // The limit itself is allowed: 67108864 bytes pass and 67108865 fail.
  if (bytes > kMaxFontFileBytes) return std::string("font file is too large");
  return std::nullopt;
}

bool isReplacedInCacheName(char32_t c) {
  switch (c) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|': return true;
    // Control characters are replaced too: those below 0x20, and 0x7F to 0x9F.
    default: return c < 0x20 || (c >= 0x7F && c <= 0x9F);
  }
}

// The cache stem of a source file: its stem with unsafe characters replaced, or "custom_font".
std::string cacheStem(const std::string& sourcePath) {
  auto name = lastComponent(sourcePath);
  std::string stem = name ? stemOf(*name) : std::string();
  // A stem with invalid UTF-8 is dropped whole, not repaired, and the default name takes its
  // place.
  if (!isValidUtf8(stem)) stem.clear();
  if (stem.empty()) stem = "custom_font";
  stem = trimUnicodeWhitespace(stem);
  std::string out;
  const QString wide = QString::fromStdString(stem);
  // Going by whole code points keeps a character outside the 16-bit range in one piece, where
  // UTF-16 units would split it into two halves.
  for (const char32_t c : wide.toUcs4()) {
    if (isReplacedInCacheName(c)) out += '_';
    else appendUtf8(out, c);
  }
  // Dots and blanks go last, after the replacing: "..a?b..ttf" has the stem "..a?b.", which
  // becomes "..a_b." and then "a_b". A stem made only of dots ends up empty and gets the default
  // name.
  out = trimDotsAndSpaces(out);
  return out.empty() ? std::string("custom_font") : out;
}

bool nameIsTaken(const std::string& path) { return platform::exists(path); }

std::string joinPath(const std::string& folder, const std::string& name) {
  // An absolute name would replace the folder in this join, so the name must not start with "/";
  // cacheStem turns each "/" into "_".
  return (fs::path(folder) / fs::path(name)).string();
}

// Appends the font files of one folder to out. An error while walking ends the walk quietly, and
// the entries found until then are kept.
void collectFonts(const fs::path& folder, bool recursive, bool englishUi, std::vector<SystemFontEntry>& out) {
  std::error_code ec;
  auto consider = [&](const fs::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    if (!isValidUtf8(name) || !fontExtensionOf(name)) return;
    // Only what is a regular file, links followed, and from its attributes alone: a pipe or a device
    // named like a font is never opened.
    const std::string path = utf8Path(entry.path());
    if (!platform::isRegularFile(path)) return;
    SystemFontEntry found;
    found.family_name = fontFamilyForFile(name, englishUi);
    found.file_name = name;
    found.path = utf8Lossy(path);
    out.push_back(std::move(found));
  };
  if (!recursive) {
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) consider(*it);
    return;
  }
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The kind test has its own error code: the loop stops once ec is set, and one entry of
    // unknown kind must not end the whole walk.
    std::error_code kindError;
    if (it->is_directory(kindError)) continue;
    consider(*it);
  }
}

}  // namespace

// Takes two passes, because whether a family has a single face is known only after all files are
// read. With a regular and a bold file the count is 2 and only the regular one is drawn by name; a
// bold file alone has count 1 and is drawn by name too. Files without a readable name keep an
// empty face_family and are skipped.
void nameFontFaces(std::vector<SystemFontEntry>& entries) {
  std::map<std::string, int> facesPerFamily;
  std::vector<bool> regular(entries.size(), false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto face = fontFaceNameOfFile(entries[i].path);
    if (!face) continue;
    entries[i].face_family = face->family;
    regular[i] = face->regular;
    // Counted under the lower-cased name, so spellings that differ only in case are one family.
    ++facesPerFamily[lowerUnicode(face->family)];
  }
  // A family of one face draws that face whatever its weight or slant.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].face_family.empty()) continue;
    entries[i].face_drawn_by_name = regular[i] || facesPerFamily[lowerUnicode(entries[i].face_family)] == 1;
  }
}

FontServices systemFontServices() {
  return FontServices{platform::fontFolders, platform::userFontDirectory, platform::sameFontPath,
                      [] { return std::chrono::system_clock::now(); }};
}

std::optional<std::string> fontExtensionOf(const std::string& fileName) {
  auto extension = rawExtension(fileName);
  if (!extension || !isValidUtf8(*extension)) return std::nullopt;
  const std::string lowered = lowerAsciiText(*extension);
  if (lowered == "ttf" || lowered == "otf" || lowered == "ttc") return lowered;
  return std::nullopt;
}

std::string fontFamilyForFile(const std::string& fileName, bool englishUi) {
  const std::string key = lowerAsciiText(fileName);
  for (const auto& known : kKnownFamilies) {
    // The whole name must match, extension included, so "MALGUN.TTF" is found but "malgun.otf"
    // falls through to its stem.
    if (key == known.file) return englishUi ? known.english : known.korean;
  }
  std::string stem = stemOf(fileName);
  if (stem.empty()) return "Unknown Font";
  std::replace(stem.begin(), stem.end(), '_', ' ');
  return stem;
}

bool compareFontEntries(const SystemFontEntry& a, const SystemFontEntry& b) {
  const std::string familyA = lowerUnicode(a.family_name);
  const std::string familyB = lowerUnicode(b.family_name);
  // The file name decides only between equal families. This is a strict order, as std::stable_sort
  // requires: an entry is never less than itself.
  if (familyA != familyB) return familyA < familyB;
  return lowerUnicode(a.file_name) < lowerUnicode(b.file_name);
}

// Needs the entries in compareFontEntries order, which puts equal paths close together. The first
// of several equal paths is kept.
void dedupFontsByPath(std::vector<SystemFontEntry>& entries,
                      const std::function<bool(const std::string&, const std::string&)>& samePath) {
  std::vector<SystemFontEntry> kept;
  kept.reserve(entries.size());
  for (auto& entry : entries) {
    // A repeated path has the same file name, so its family and file keys equal those of the
    // earlier one: only the run of entries with those keys needs looking at.
    bool seen = false;
    // Searching backwards from the newest kept entry stays within the current run and stops at the
    // first other file name, so samePath is not called for every pair.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
      if (lowerUnicode(it->file_name) != lowerUnicode(entry.file_name)) break;
      if (samePath(it->path, entry.path)) {
        seen = true;
        break;
      }
    }
    if (!seen) kept.push_back(std::move(entry));
  }
  entries = std::move(kept);
}

std::vector<SystemFontEntry> listSystemFontEntries(const std::vector<platform::FontFolder>& folders, bool englishUi,
                                                   const std::function<bool(const std::string&, const std::string&)>& samePath) {
  std::vector<SystemFontEntry> out;
  for (const auto& folder : folders) {
    // Folders that do not exist are passed over without an error.
    if (platform::pathKind(folder.path) != platform::PathKind::Directory) continue;
    collectFonts(folder.path, folder.recursive, englishUi, out);
  }
  // Entries with equal keys keep the order in which they were found, so the earlier folder in the
  // list wins when a path repeats.
  std::stable_sort(out.begin(), out.end(), compareFontEntries);
  dedupFontsByPath(out, samePath);
  // Runs after the duplicates are gone; a file listed twice would count as two faces of its
  // family.
  nameFontFaces(out);
  return out;
}

std::string trimDotsAndSpaces(const std::string& text) {
  const auto first = text.find_first_not_of(". ");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(". ");
  return text.substr(first, last - first + 1);
}

// For example, 86461 seconds after the epoch is one day and 61 seconds, which gives
// "19700102_000101".
std::string fontCacheTimestamp(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const std::chrono::sys_seconds at{std::chrono::seconds(seconds < 0 ? 0 : seconds)};
  // Rounding down to the day leaves a remainder below 24 hours for the time part.
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{at - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u_%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return buf;
}

// "My Font.ttf" becomes "My Font_19700102_000101.ttf", and if that is taken "My
// Font_19700102_000101_1.ttf", up to "_999". After these 1000 tries the name ends in "_fallback".
CachedName makeCachedFontFileName(const std::string& folder, const std::string& sourcePath,
                                  const std::string& extension, std::chrono::system_clock::time_point now) {
  const std::string base = cacheStem(sourcePath) + "_" + fontCacheTimestamp(now);
  for (int counter = 0; counter <= 999; ++counter) {
    const std::string name = base + (counter ? "_" + std::to_string(counter) : std::string()) + "." + extension;
    const std::string path = joinPath(folder, name);
    if (!nameIsTaken(path)) return {path, name};
  }
  const std::string name = base + "_fallback." + extension;
  return {joinPath(folder, name), name};
}

CommandResult listSystemFonts(CommandContext& c) {
  // Without a folders callback the list is simply empty.
  const auto folders = c.fonts.folders ? c.fonts.folders() : std::vector<platform::FontFolder>{};
  const auto samePath = c.fonts.samePath ? c.fonts.samePath : platform::sameFontPath;
  return CommandResult::json(toJson(listSystemFontEntries(folders, c.englishUi(), samePath)));
}

CommandResult getUserFontDirectory(CommandContext& c) {
  return CommandResult::optionalText(c.fonts.userFontDirectory ? c.fonts.userFontDirectory() : std::nullopt);
}

CommandResult selectFontFileDialog(CommandContext& c, const std::optional<std::string>& startDir) {
  DialogRequest request;
  request.kind = DialogKind::OpenFile;
  request.title = c.englishUi() ? "Select Font" : "글꼴 선택";
  request.filterName = "Font";
  request.extensions = {"ttf", "otf", "ttc"};
  // Unlike the document dialogs, the user's font folder is tried before the documents and home
  // folders.
  auto start = resolveDialogStartDir(startDir);
  if (!start && c.fonts.userFontDirectory) start = c.fonts.userFontDirectory();
  if (!start) start = defaultUserFolder(c.folders);
  if (start && platform::pathKind(*start) == platform::PathKind::Directory) request.startFolder = start;
  // A host without dialogs answers null, just like a cancelled dialog. A chosen path is returned
  // unchecked; the commands that later take it test it themselves.
  if (!c.dialogs) return CommandResult::null();
  return CommandResult::optionalText(c.dialogs->show(request));
}

CommandResult readFontFileDataUrl(const std::string& path) {
  const std::string trimmed = trimUnicodeWhitespace(path);
  const auto checked = checkFontPath(trimmed);
  if (checked.error) return CommandResult::failure(*checked.error);
  const std::string& extension = checked.extension;
  if (auto sizeError = checkFontSize(trimmed)) return CommandResult::failure(*sizeError);
  // The inner block frees the raw file bytes as soon as the text is built, so both are not held
  // any longer than needed.
  std::string payload;
  {
    // One byte over the limit is enough to see a file that grew after its size was taken.
    auto data = platform::readFileUpTo(trimmed, kMaxFontFileBytes + 1);
    if (auto* e = std::get_if<platform::IoError>(&data)) return CommandResult::failure(systemError(e->code));
    const std::string& bytes = std::get<std::string>(data);
    // Tested again because the file may have been emptied since its size was taken.
    if (bytes.empty()) return CommandResult::failure("font file is empty");
    if (bytes.size() > kMaxFontFileBytes) return CommandResult::failure("font file is too large");
    // The answer is a JSON string; Base64 and the media type need no escaping.
    const std::string head = std::string("\"data:") + mediaTypeFor(extension) + ";base64,";
    // Base64 writes 4 characters for each started group of 3 bytes, so 4 bytes need (4 + 2) / 3 *
    // 4 = 8. The extra 1 is the closing quote; the opening one is in head. Reserving it all spares
    // regrowing a text of up to about 85 MiB.
    payload.reserve(head.size() + (bytes.size() + 2) / 3 * 4 + 1);
    payload += head;
    splash::base64Append(payload, bytes);
    payload += '"';
  }
  return CommandResult::json(std::move(payload));
}

CommandResult cacheCustomFont(CommandContext& c, const std::string& path, const std::string& role) {
  (void)role;  // "primary" or "fallback": both are cached alike
  const std::string trimmed = trimUnicodeWhitespace(path);
  const auto checked = checkFontPath(trimmed);
  if (checked.error) return CommandResult::failure(*checked.error);
  const std::string& extension = checked.extension;
  if (auto sizeError = checkFontSize(trimmed)) return CommandResult::failure(*sizeError);
  // The cache is the "fonts" folder next to the settings file, so without a known settings path
  // there is nowhere to copy to.
  auto settingsFile = settingsFilePathIfKnown(c.folders);
  auto settingsFolder = settingsFile ? parentPath(*settingsFile) : std::nullopt;
  if (!settingsFolder) return CommandResult::failure("unknown path");
  const std::string cacheFolder = *settingsFolder + "/fonts";
  // The folder has to exist before the copy below can succeed.
  if (auto error = platform::createDirectories(cacheFolder)) return CommandResult::failure(systemError(error->code));
  const auto now = c.fonts.now ? c.fonts.now() : std::chrono::system_clock::now();
  // The extension passed on is the lower-cased one, so a source "A.TTF" is cached with ".ttf".
  const CachedName name = makeCachedFontFileName(cacheFolder, trimmed, extension, now);
  if (auto error = platform::copyFile(trimmed, name.path)) return CommandResult::failure(systemError(error->code));
  return CommandResult::json(toJson(CachedFont{utf8Lossy(name.path), name.fileName}));
}

}  // namespace glsm::core
