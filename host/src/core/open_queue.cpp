/*
 * Hands file paths from one launch to another through small files in a shared folder, with no lock
 * between them. The sending side filters its paths, writes a .tmp file and renames it to .json;
 * the receiving side walks the .json files in name order, filters again and deletes what it could
 * read. Both sides use acceptPath, so they agree on what counts. The zero-padded time at the head
 * of each name carries the order, and the purge compares the same number with a start time.
 */
#include "core/open_queue.hpp"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/utf8_text.hpp"
#include "platform/file_io.hpp"
#include "platform/runtime_dir.hpp"

namespace fs = std::filesystem;

namespace glsm::queue {

namespace detail {
void (*afterQueueFolderCreated)(const fs::path& folder) = nullptr;
}  // namespace detail

namespace {

bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence needs n more bytes: C3 at the end of the text has i + 1 equal to the size and is
    // refused before a read past the end.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses longer forms than needed, such as C0 80 for 0, and the surrogates, such as ED A0 80
    // for D800.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsAsciiCi(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

bool isRegularFileFollowed(const fs::path& path) { return platform::isRegularFile(core::utf8Path(path)); }

// Appends a path that passes; a refused one leaves the list as it was, so first appearances keep
// their order.
bool acceptPath(const std::string& path, std::vector<std::string>& accepted) {
  if (!isTxtFileArg(fs::path(path))) return false;
  // Exact comparison: file names differ by letter case on this system.
  if (std::find(accepted.begin(), accepted.end(), path) != accepted.end()) return false;
  accepted.push_back(path);
  return true;
}

// A queue file swapped for a pipe is refused, not waited on.
std::optional<std::string> readAll(const fs::path& path) {
  auto data = platform::readWholeFile(core::utf8Path(path));
  if (auto* bytes = std::get_if<std::string>(&data)) return std::move(*bytes);
  return std::nullopt;
}

// Sorted names of the folder's entries; nothing when the folder is not ours to read.
std::optional<std::vector<fs::path>> listFolder(const fs::path& folder) {
  if (folder.empty() || !platform::isPrivateDir(folder)) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<fs::path> entries;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    // An error midway ends the listing; the entries found so far are still used.
    if (ec) break;
    entries.push_back(it->path());
  }
  // A directory lists its entries in no fixed order, so the sort is what gives the order of
  // writing.
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  return entries;
}

}  // namespace

Uint128 unixTimeNs() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A negative count would turn into a huge number in the unsigned type.
  return ns < 0 ? 0 : static_cast<Uint128>(ns);
}

std::string uint128ToDecimal(Uint128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::optional<Uint128> parseUint128Decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  Uint128 value = 0;
  const Uint128 max = ~static_cast<Uint128>(0);
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With a limit of 255,
    // 25 followed by 5 passes as (255 - 5) / 10 is 25, while 25 followed by 6 fails as 249 / 10 is
    // 24.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool hasExtensionCi(const fs::path& path, std::string_view ext) {
  const std::string name = core::utf8Path(path.filename());
  const auto dot = name.rfind('.');
  // A name such as .txt has its only dot in front and counts as having no extension.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  return validUtf8(extension) && equalsAsciiCi(extension, ext);
}

bool isTxtFileArg(const fs::path& path) {
  return hasExtensionCi(path, "txt") && isRegularFileFollowed(path);
}

std::string queueFileStem(Uint128 timeNs, std::uint64_t pid) {
  std::string n = uint128ToDecimal(timeNs);
  // Without the padding 10 would sort before 9 as text; a number of more than 20 digits stays
  // whole.
  if (n.size() < 20) n.insert(0, 20 - n.size(), '0');
  return n + "_" + std::to_string(pid);
}

std::string serializeQueueContent(const std::vector<std::string>& paths) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& p : paths) array.push_back(p);
  // The replace handler keeps dump from throwing on text that is not UTF-8.
  return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::vector<std::string>> parseQueueContent(std::string_view bytes) {
  nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(doc.size());
  for (const auto& item : doc) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

bool enqueueOpenPaths(const fs::path& folder, const std::vector<std::string>& paths, Uint128 nowNs,
                        std::uint64_t pid) {
  std::vector<std::string> kept;
  for (const auto& p : paths) acceptPath(p, kept);
  if (kept.empty() || folder.empty()) return false;
  if (!platform::ensurePrivateDir(folder)) return false;

  const std::string stem = queueFileStem(nowNs, pid);
  // The drain skips the .tmp ending, so it does not pick up a file that is only partly written.
  const fs::path temp = folder / (stem + ".tmp");
  const fs::path final = folder / (stem + ".json");
  const std::string bytes = serializeQueueContent(kept);

  if (detail::afterQueueFolderCreated) detail::afterQueueFolderCreated(folder);
  auto failure = platform::writeOwnerOnlyFile(core::utf8Path(temp), bytes);
  if (failure && platform::isNotFoundError(*failure)) {
    // The running instance removes the folder when its drain leaves it empty; that can happen between
    // our mkdir and our write. Make it again and retry once, so the hand-over is not lost.
    if (platform::ensurePrivateDir(folder)) failure = platform::writeOwnerOnlyFile(core::utf8Path(temp), bytes);
  }
  const bool published = !failure && !platform::renameFile(core::utf8Path(temp), core::utf8Path(final));
  // After a successful rename there is nothing left under this name; after a failure this clears
  // the partial file.
  platform::removeFile(core::utf8Path(temp));
  return published;
}

std::vector<std::string> takePendingOpenFilePaths(const fs::path& folder,
                                                      const std::vector<std::string>& heldPaths) {
  std::vector<std::string> accepted;
  for (const auto& p : heldPaths) acceptPath(p, accepted);

  auto entries = listFolder(folder);
  if (!entries) return accepted;
  for (const auto& entry : *entries) {
    if (!hasExtensionCi(entry, "json")) continue;
    auto bytes = readAll(entry);
    if (!bytes) continue;  // unreadable now: left for a later drain
    if (auto list = parseQueueContent(*bytes)) {
      // Filtered again, as a file may have gone since it was queued; a path in two queue files
      // comes out once.
      for (const auto& p : *list) acceptPath(p, accepted);
    }
    // Content that does not parse is deleted too, or it would be met again on every drain.
    platform::removeFile(core::utf8Path(entry));
  }
  platform::removeEmptyFolder(core::utf8Path(folder));
  return accepted;
}

void purgeStaleQueueFiles(const fs::path& folder, Uint128 startTimeNs) {
  auto entries = listFolder(folder);
  if (!entries) return;
  for (const auto& entry : *entries) {
    const std::string name = core::utf8Path(entry.filename());
    bool stale = true;
    if (validUtf8(name)) {
      const auto underscore = name.find('_');
      // Without an underscore the whole name is taken as the number, so abc.json fails to parse
      // and goes. A time equal to startTimeNs is kept: with a start of 2000, 1999 goes and 2000
      // stays.
      const auto number = parseUint128Decimal(std::string_view(name).substr(0, underscore));
      stale = !number || *number < startTimeNs;
    }
    // removeFile never removes a folder.
    if (stale) platform::removeFile(core::utf8Path(entry));
  }
}

}  // namespace glsm::queue
