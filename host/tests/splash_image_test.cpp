/*
 * Follows the splash image from the list of candidate paths to the data URL. The candidates are
 * tried in sorted order, empty files and folders are passed over, and the first file with content
 * is encoded in Base64. A read error ends the search.
 */
#include <gtest/gtest.h>

#include "core/splash_image.hpp"
#include "startup_test_support.hpp"

namespace fs = std::filesystem;
using namespace glsm::splash;
using glsm::testing::TempDir;
using glsm::testing::write_file;

TEST(SplashImage, CandidatesAreSortedByPathWithTheProgramFolderAsResourceFolder) {
  // Both folders are the same here, and the list still names each path once.
  const auto c = splashImageCandidates("/opt/g", "/opt/g");
  EXPECT_EQ(c, (std::vector<fs::path>{"/opt/g/app/assets/loading.png", "/opt/g/assets/loading.png",
                                      "/opt/g/loading.png"}));
  // An empty first folder adds no candidates, and the second gives just its own loading.png.
  EXPECT_EQ(splashImageCandidates("", "/x"), std::vector<fs::path>{"/x/loading.png"});
  EXPECT_TRUE(splashImageCandidates("", "").empty());
}

TEST(SplashImage, Base64FollowsTheStandardAlphabetWithPadding) {
  // "f" is 01100110: the first six bits are 25, Z, and the last two padded with zeros are 32, g,
  // then two padding signs. The inputs with high bytes reach the signs / and + and would go wrong
  // if a char were taken as negative.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
               {"\xff\xfe\xfd", "//79"}, {"\xfb\xef", "++8="}};
  for (const auto& c : cases) EXPECT_EQ(base64Encode(c.in), c.out) << c.in;
}

TEST(SplashImage, FirstNonEmptyCandidateAnswersAsDataUrl) {
  TempDir dir;
  const auto candidates = splashImageCandidates(dir.path, dir.path);
  EXPECT_FALSE(readSplashImageDataUrl(candidates).dataUrl);

  write_file(dir.path / "loading.png", "");
  auto empty = readSplashImageDataUrl(candidates);
  EXPECT_FALSE(empty.dataUrl);
  // An empty file counts as no image, not as an error.
  EXPECT_FALSE(empty.error);

  write_file(dir.path / "loading.png", "PNGDATA");
  EXPECT_EQ(readSplashImageDataUrl(candidates).dataUrl, "data:image/png;base64,UE5HREFUQQ==");

  fs::create_directories(dir.path / "assets");
  write_file(dir.path / "assets" / "loading.png", "foo");
  // The path under assets sorts before loading.png, so it wins although the earlier file still has
  // content.
  EXPECT_EQ(readSplashImageDataUrl(candidates).dataUrl, "data:image/png;base64,Zm9v");

  // A folder in a candidate's place is not a file and is passed over.
  fs::create_directories(dir.path / "app" / "assets" / "loading.png");
  EXPECT_EQ(readSplashImageDataUrl(candidates).dataUrl, "data:image/png;base64,Zm9v");
}

TEST(SplashImage, ACandidateThatCannotBeReadFailsWithTheSystemTextAndStopsTheSearch) {
  TempDir dir;
  // /proc/self/mem is a regular file whose first page cannot be read (EIO), even for root.
  fs::create_directories(dir.path / "app" / "assets");
  fs::create_symlink("/proc/self/mem", dir.path / "app" / "assets" / "loading.png");
  // This file is readable and would answer if the search went on after the error.
  write_file(dir.path / "loading.png", "later candidate");
  auto result = readSplashImageDataUrl(splashImageCandidates(dir.path, dir.path));
  EXPECT_FALSE(result.dataUrl);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(*result.error, "Input/output error (os error 5)");
}
