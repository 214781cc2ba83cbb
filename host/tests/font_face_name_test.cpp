/*
 * Builds small fonts in memory, byte by byte, and checks which family name and regular flag are
 * read from them. The helpers nest: the be functions write big-endian numbers, nameTable, os2Table
 * and headTable lay out single tables, and face joins tables into a font. nameOf then hands the
 * bytes to the parser through a callback, as a file would be read in pieces. The last test writes
 * such fonts to disk and follows the results into the font list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/font_commands.hpp"
#include "core/font_face_name.hpp"
#include "test_support.hpp"

using namespace glsm;
namespace fs = std::filesystem;

namespace {

// The high byte goes first, so 0x409 becomes 04 09. Bits above the low 16 are dropped without
// notice.
std::string be16(unsigned v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// Works on UTF-16 units, not characters: a character outside the basic plane is a surrogate pair
// and takes 4 bytes.
std::string utf16be(const std::u16string& text) {
  std::string out;
  for (const char16_t unit : text) out += be16(unit);
  return out;
}

// bytes must already be in the encoding that platform and encoding announce; nothing converts it
// later.
struct NameRecord {
  unsigned platform, encoding, language, nameId;
  std::string bytes;
};

std::string nameTable(const std::vector<NameRecord>& records) {
  // The third number is where the text storage starts: a 6-byte header plus 12 bytes per record,
  // so 18 for one record.
  std::string head = be16(0) + be16(static_cast<unsigned>(records.size())) + be16(6 + 12 * static_cast<unsigned>(records.size()));
  std::string strings;
  for (const auto& r : records) {
    // The record's last field is an offset within the storage, so it has to be taken before this
    // record's own text is appended.
    head += be16(r.platform) + be16(r.encoding) + be16(r.language) + be16(r.nameId) +
            be16(static_cast<unsigned>(r.bytes.size())) + be16(static_cast<unsigned>(strings.size()));
    strings += r.bytes;
  }
  return head + strings;
}

// Platform 3 with encoding 1 means Windows text in UTF-16, and name id 1 is the family. The
// default language 0x409 is US English; the tests use 0x412 for Korean.
NameRecord windowsFamily(const std::u16string& name, unsigned language = 0x409) { return {3, 1, language, 1, utf16be(name)}; }

std::string os2Table(unsigned weight, unsigned selection) {
  // 64 bytes is just enough to hold the selection flags, the 2 bytes at offset 62; the weight
  // class sits at offset 4.
  std::string table(64, '\0');
  table.replace(4, 2, be16(weight));
  table.replace(62, 2, be16(selection));
  return table;
}

std::string headTable(unsigned macStyle) {
  std::string table(54, '\0');
  table.replace(44, 2, be16(macStyle));
  return table;
}

// The tag is written out as it stands, so it must be exactly four characters or the directory
// entries after it shift.
struct Table {
  std::string tag;
  std::string data;
};

// One face whose table offsets count from `base`, where the face starts in its file.
std::string face(const std::vector<Table>& tables, std::uint32_t base = 0) {
  std::string out = be32(0x00010000) + be16(static_cast<unsigned>(tables.size())) + be16(0) + be16(0) + be16(0);
  // Table data starts after the 12-byte header and 16 bytes per directory entry. One table in a
  // plain font starts at 28, and at 48 when base is 20.
  std::uint32_t offset = base + 12 + 16 * static_cast<std::uint32_t>(tables.size());
  std::string data;
  for (const auto& t : tables) {
    // Checksums are left at zero and tables are not padded to a multiple of 4, so these fonts suit
    // only a reader that checks neither.
    out += t.tag + be32(0) + be32(offset + static_cast<std::uint32_t>(data.size())) + be32(static_cast<std::uint32_t>(t.data.size()));
    data += t.data;
  }
  return out + data;
}

std::optional<core::FontFaceName> nameOf(const std::string& bytes) {
  return core::readFontFaceName([&bytes](std::uint64_t offset, std::size_t length) {
    // Acts like a file read: short near the end and empty beyond it. The guard is needed because
    // substr throws when the offset is greater than the size.
    return offset >= bytes.size() ? std::string() : bytes.substr(offset, length);
  });
}

}  // namespace

TEST(FontFaceName, TakesTheEnglishFamilyOfTheNameTable) {
  const auto korean = windowsFamily(u"\uB098\uB214\uACE0\uB515", 0x412);  // 나눔고딕
  const NameRecord mac{1, 0, 0, 1, "Mac Family"};
  const NameRecord fullName{3, 1, 0x409, 4, utf16be(u"Nanum Gothic Regular")};
  struct Case {
    std::vector<NameRecord> records;
    std::string family;
  };
  // The order of preference shows in what each case leaves out: the English Windows name wins
  // although it comes third, then the Mac name, then another language. The full name, id 4, is not
  // taken for the family.
  const std::vector<Case> cases = {
      {{korean, mac, windowsFamily(u"NanumGothic"), fullName}, "NanumGothic"},
      {{korean, mac}, "Mac Family"},
      {{korean, fullName}, "나눔고딕"},
      {{windowsFamily(u"  DejaVu Sans Mono ")}, "DejaVu Sans Mono"},
      {{windowsFamily(u"Emoji \U0001F600")}, "Emoji 😀"},
  };
  for (const auto& c : cases) {
    const auto name = nameOf(face({{"name", nameTable(c.records)}}));
    ASSERT_TRUE(name) << c.family;
    EXPECT_EQ(name->family, c.family);
  }
}

TEST(FontFaceName, TellsTheRegularFaceByWeightAndSlant) {
  const Table name{"name", nameTable({windowsFamily(u"Face")})};
  struct Case {
    std::vector<Table> tables;
    bool regular;
  };
  // Weight 400 without a slant is regular even when the regular bit 0x40 is clear. The style bits
  // in head count only when there is no OS/2 table, and a font with neither table passes as
  // regular.
  const std::vector<Case> cases = {
      {{name, {"OS/2", os2Table(400, 0x0040)}}, true},
      {{name, {"OS/2", os2Table(400, 0x0000)}, {"head", headTable(0x0001)}}, true},  // OS/2 decides
      {{name, {"OS/2", os2Table(700, 0x0020)}}, false},
      {{name, {"OS/2", os2Table(200, 0x0000)}}, false},
      {{name, {"OS/2", os2Table(400, 0x0001)}}, false},  // italic
      {{name, {"OS/2", os2Table(400, 0x0200)}}, false},  // oblique
      {{name, {"head", headTable(0x0001)}}, false},
      {{name, {"head", headTable(0x0000)}}, true},
      {{name}, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto found = nameOf(face(cases[i].tables));
    ASSERT_TRUE(found) << i;
    EXPECT_EQ(found->regular, cases[i].regular) << i;
  }
}

TEST(FontFaceName, ReadsTheFirstFaceOfACollection) {
  // The collection header is 12 bytes plus two 4-byte face offsets. The second offset is 0, which
  // leads to no face, so only the first can supply the name.
  const std::uint32_t firstFace = 20;
  const std::string header = "ttcf" + be32(0x00010000) + be32(2) + be32(firstFace) + be32(0);
  // Table offsets in a collection count from the start of the file, not of the face, so face has
  // to be told its position.
  const std::string bytes = header + face({{"name", nameTable({windowsFamily(u"First")})}}, firstFace);
  const auto name = nameOf(bytes);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->family, "First");
}

TEST(FontFaceName, DamagedOrForeignFilesNameNothing) {
  const std::string good = face({{"name", nameTable({windowsFamily(u"Good")})}});
  std::string badOffset = face({{"name", nameTable({windowsFamily(u"Good")})}});
  // Skips the 12-byte header, then the 4-byte tag and the 4-byte checksum of the first directory
  // entry.
  badOffset.replace(12 + 8, 4, be32(1u << 30));  // the name table's offset lies past the end
  // The cut at 30 bytes keeps the whole 28-byte directory but only 2 bytes of the name table. The
  // last two files are well formed and just carry no family name.
  const std::vector<std::string> files = {
      "", "font", std::string(4096, '\0'), "wOFF" + good.substr(4), good.substr(0, 30), badOffset,
      face({{"name", nameTable({{3, 1, 0x409, 4, utf16be(u"Only A Full Name")}})}}),
      face({{"OS/2", os2Table(400, 0)}}),
  };
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_FALSE(nameOf(files[i])) << i;
  // A record whose text lies outside the table is passed over, not read.
  std::string table = nameTable({windowsFamily(u"Broken"), windowsFamily(u"Kept", 0x412)});
  // In the first record, 6 bytes into the table, the text offset is the field at byte 10. The
  // Korean record after it stays usable and supplies the name.
  table.replace(6 + 10, 2, be16(0x7000));
  const auto name = nameOf(face({{"name", table}}));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->family, "Kept");
}

TEST(FontList, InstalledFacesCarryTheirFamilyAndWhetherItAloneDrawsThem) {
  test::FakeHost h;
  const auto sys = h.root.path() / "fonts";
  fs::create_directories(sys);
  const auto write = [&](const char* file, const char16_t* family, unsigned weight, unsigned selection) {
    test::writeBytes(sys / file, face({{"name", nameTable({windowsFamily(family)})}, {"OS/2", os2Table(weight, selection)}}));
  };
  write("Mono-Regular.ttf", u"Mono Face", 400, 0x40);
  write("Mono-Bold.ttf", u"Mono Face", 700, 0x20);
  write("Solo-Italic.otf", u"Solo", 400, 0x01);
  test::writeBytes(sys / "junk.ttf", "not a font");
  h.fontFolders = {{sys.string(), false}};
  const auto entries = nlohmann::json::parse(test::call(h, "list_system_fonts", nlohmann::json::object()).payload);
  // junk.ttf is counted as well: a file that cannot be parsed stays in the list, only without the
  // face fields.
  ASSERT_EQ(entries.size(), 4u);
  const auto byFile = [&](const std::string& file) {
    for (const auto& e : entries)
      if (e["file_name"] == file) return e;
    // An unknown file gives a null value, so the comparisons below fail in the ordinary way.
    return nlohmann::json();
  };
  EXPECT_EQ(byFile("Mono-Regular.ttf")["family_name"], "Mono-Regular");  // the listed name stays the stem
  EXPECT_EQ(byFile("Mono-Regular.ttf")["face_family"], "Mono Face");
  EXPECT_EQ(byFile("Mono-Regular.ttf")["face_drawn_by_name"], true);
  EXPECT_EQ(byFile("Mono-Bold.ttf")["face_family"], "Mono Face");
  // The bold face shares its family with a regular one, so the name alone would draw the regular.
  // Solo has no other face, so there the name is enough even for an italic.
  EXPECT_EQ(byFile("Mono-Bold.ttf")["face_drawn_by_name"], false);
  EXPECT_EQ(byFile("Solo-Italic.otf")["face_drawn_by_name"], true);  // the family's only face
  EXPECT_FALSE(byFile("junk.ttf").contains("face_family"));
}
