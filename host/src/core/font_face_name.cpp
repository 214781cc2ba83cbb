/*
 * Reads a font's family name, and whether the face is a regular one, straight from the file's
 * tables. The table directory is read first and says where the name, OS/2 and head tables lie; the
 * best family record is then picked from the name table, and weight and slant come from the other
 * two. Bytes arrive through a reader that may return fewer than asked for, so sizes are tested
 * before fields are decoded. A font without a usable family name gives nothing.
 */
#include "core/font_face_name.hpp"

#include <algorithm>
#include <string_view>

#include "core/utf8_text.hpp"
#include "platform/file_io.hpp"

namespace glsm::core {

namespace {

// The count comes from the file, so this bounds the directory read to 512 * 16 = 8192 bytes.
constexpr std::size_t kMaxTables = 512;
// A longer name table is read only up to this size, and records pointing past it are skipped.
constexpr std::size_t kMaxNameTableBytes = 1 << 20;

// Big-endian, as font files store numbers: 0x01 0x90 gives 400. There is no bounds test, so the
// caller must know that at + 1 lies inside the bytes.
std::uint16_t u16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]));
}

std::uint32_t u32(std::string_view bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(u16(bytes, at)) << 16) | u16(bytes, at + 2);
}

// The offset counts from the start of the file, also for a face inside a collection.
struct TableSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct FaceTables {
  std::optional<TableSpan> name, os2, head;
};

std::optional<FaceTables> readTableDirectory(const FontByteReader& read) {
  std::string header = read(0, 12);
  if (header.size() < 12) return std::nullopt;
  std::uint64_t faceOffset = 0;
  // A collection starts with a list of face offsets. Only its first face is used, and its own
  // header replaces the one read above.
  if (header.compare(0, 4, "ttcf") == 0) {
    const std::string first = read(12, 4);
    if (first.size() < 4 || u32(header, 8) == 0) return std::nullopt;
    faceOffset = u32(first, 0);
    header = read(faceOffset, 12);
    if (header.size() < 12) return std::nullopt;
  }
  const std::uint32_t version = u32(header, 0);
  if (version != 0x00010000 && header.compare(0, 4, "OTTO") != 0 && header.compare(0, 4, "true") != 0) return std::nullopt;
  const std::size_t count = u16(header, 4);
  if (count == 0 || count > kMaxTables) return std::nullopt;
  const std::string records = read(faceOffset + 12, count * 16);
  if (records.size() < count * 16) return std::nullopt;
  FaceTables tables;
  for (std::size_t i = 0; i < count; ++i) {
    // Each record has 16 bytes: tag, checksum, offset and length, 4 bytes each. The checksum is
    // not tested.
    const std::string_view tag(records.data() + i * 16, 4);
    const TableSpan span{u32(records, i * 16 + 8), u32(records, i * 16 + 12)};
    if (tag == "name") tables.name = span;
    else if (tag == "OS/2") tables.os2 = span;
    else if (tag == "head") tables.head = span;
  }
  return tables;
}

std::string utf16BeToUtf8(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = u16(bytes, i);
    // A surrogate pair makes one character: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. A half without its partner becomes U+FFFD below, and an odd last byte is ignored.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = u16(bytes, i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
    appendUtf8(out, unit);
  }
  return out;
}

// Macintosh names are taken only when plain ASCII; other Mac encodings are not decoded.
std::optional<std::string> asciiName(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  return std::string(bytes);
}

// Lower is better: Windows English, Macintosh English, other Windows languages, Unicode platform.
int recordRank(std::uint16_t platform, std::uint16_t encoding, std::uint16_t language) {
  if (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10)) return language == 0x409 ? 0 : 2;
  if (platform == 1 && encoding == 0 && language == 0) return 1;
  if (platform == 0) return 3;
  return -1;
}

// Makes one pass over the records and keeps the best-ranked usable name; of equal ranks the first
// wins.
std::string familyFromNameTable(std::string_view table) {
  if (table.size() < 6) return {};
  const std::size_t count = u16(table, 2);
  const std::size_t strings = u16(table, 4);
  std::string best;
  int bestRank = 99;
  // The second condition stops at the last complete record when the table is shorter than its
  // count claims.
  for (std::size_t i = 0; i < count && 6 + i * 12 + 12 <= table.size(); ++i) {
    const std::size_t at = 6 + i * 12;
    // Name 1 is the font family; others hold the style, full name and so on.
    if (u16(table, at + 6) != 1) continue;
    const int rank = recordRank(u16(table, at), u16(table, at + 2), u16(table, at + 4));
    if (rank < 0 || rank >= bestRank) continue;
    const std::size_t length = u16(table, at + 8);
    const std::size_t offset = strings + u16(table, at + 10);
    if (offset + length > table.size()) continue;
    const std::string_view raw = table.substr(offset, length);
    std::optional<std::string> name = u16(table, at) == 1 ? asciiName(raw) : std::optional(utf16BeToUtf8(raw));
    if (!name) continue;
    std::string trimmed = trimUnicodeWhitespace(*name);
    if (trimmed.empty()) continue;
    // The rank changes only together with a usable name, so a damaged or blank record never shuts
    // out a worse-ranked good one.
    best = std::move(trimmed);
    bestRank = rank;
  }
  return best;
}

bool isRegularFace(const FontByteReader& read, const FaceTables& tables) {
  if (tables.os2) {
    const std::string os2 = read(tables.os2->offset, 64);
    // All 64 bytes are needed, since the selection flags are the last two.
    if (os2.size() >= 64) {
      const unsigned weight = u16(os2, 4);
      const unsigned selection = u16(os2, 62);
      // Bit 0 marks italic and bit 9 oblique. A weight of 400 passes the range below, while 300
      // and 500 do not.
      const bool slanted = (selection & 0x0001) != 0 || (selection & 0x0200) != 0;
      return !slanted && weight >= 350 && weight <= 450;
    }
  }
  if (tables.head) {
    const std::string head = read(tables.head->offset, 46);
    // In head, bit 0 of the style means bold and bit 1 italic. When neither table can be read, the
    // face counts as regular.
    if (head.size() >= 46) return (u16(head, 44) & 0x0003) == 0;
  }
  return true;
}

}  // namespace

std::optional<FontFaceName> readFontFaceName(const FontByteReader& read) {
  const auto tables = readTableDirectory(read);
  if (!tables || !tables->name) return std::nullopt;
  const std::size_t length = std::min<std::size_t>(tables->name->length, kMaxNameTableBytes);
  const std::string table = read(tables->name->offset, length);
  std::string family = familyFromNameTable(table);
  if (family.empty()) return std::nullopt;
  return FontFaceName{std::move(family), isRegularFace(read, *tables)};
}

std::optional<FontFaceName> fontFaceNameOfFile(const std::string& path) {
  // Only a regular file is opened: a pipe named like a font would otherwise wait for a writer.
  std::optional<FontFaceName> name;
  // The result of the call is not used: if the file cannot be read, name stays empty, as for a
  // font without a family.
  platform::readFileRanges(path, [&name](const platform::RangeReader& read) { name = readFontFaceName(read); });
  return name;
}

}  // namespace glsm::core
