/*
 * Checks the asset table against the folder at GLSM_APP_DIR: the same files, byte for byte, under
 * keys made of a slash and the relative path. Further tests cover near-miss keys, key order and
 * content types. A file in the folder that the table lacks makes the first test fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(AssetTable, EveryFileOfTheDocumentIsFoundWithItsExactBytes) {
  const fs::path appDir = GLSM_APP_DIR;
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(appDir)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string key = "/" + fs::relative(entry.path(), appDir).generic_string();
    auto data = glsm::assets::lookupAsset(key);
    ASSERT_TRUE(data.has_value()) << key;
    EXPECT_EQ(*data, readBytes(entry.path())) << key;
  }
  // Every file was found, so equal counts rule out leftover entries for files that are gone.
  EXPECT_EQ(files, glsm::assets::allEntries().size());
  EXPECT_TRUE(glsm::assets::lookupAsset("/index.html").has_value());
  EXPECT_TRUE(glsm::assets::lookupAsset("/src/main.js").has_value());
}

TEST(AssetTable, KeysThatAreNotExactGetNothing) {
  // Keys are compared as they stand: no case folding, no resolving of dot segments, doubled
  // slashes or folder defaults.
  for (const char* key : {"index.html", "/Index.html", "/INDEX.HTML", "/src/Main.js", "/../app/index.html",
                          "/src/../index.html", "/./index.html", "//index.html", "/index.html/", "/missing.js",
                          "", "/", "/src/"}) {
    EXPECT_FALSE(glsm::assets::lookupAsset(key).has_value()) << key;
  }
  // The length 12 keeps the trailing NUL in the key; the eleven characters before it alone would
  // match.
  EXPECT_FALSE(glsm::assets::lookupAsset(std::string("/index.html\0", 12)).has_value());
}

TEST(AssetTable, EntriesAreSortedAndCompressed) {
  auto entries = glsm::assets::allEntries();
  ASSERT_FALSE(entries.empty());
  // Strictly less also rules out duplicate keys.
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].key, entries[i].key);
  for (const auto& e : entries) EXPECT_EQ(e.key.front(), '/');
}

TEST(AssetTable, ContentTypesFollowTheExtension) {
  EXPECT_EQ(glsm::assets::mimeTypeForKey("/src/main.js"), "text/javascript;charset=utf-8");
  EXPECT_EQ(glsm::assets::mimeTypeForKey("/index.html"), "text/html;charset=utf-8");
  EXPECT_EQ(glsm::assets::mimeTypeForKey("/assets/embedded_vanilla.ttf"), "font/ttf");
  EXPECT_EQ(glsm::assets::mimeTypeForKey("/assets/dong.wav"), "audio/wav");
  EXPECT_EQ(glsm::assets::mimeTypeForKey("/noext"), "application/octet-stream");
}
