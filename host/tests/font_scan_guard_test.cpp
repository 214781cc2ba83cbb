/*
 * Builds real folder trees in a temporary directory and checks how a survey sorts their entries
 * into three lists: entries that are not regular files, folders that can be passed on whole, and
 * single files beside a listed entry. The expected lists are written out by hand and compared
 * after sorting, so the order of the walk does not matter. The last test needs no disk: it turns a
 * hand-made plan into fontconfig XML and compares the whole text.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "core/font_scan_guard.hpp"
#include "platform/font_scan_guard.hpp"
#include "test_support.hpp"

using namespace glsm;
namespace fs = std::filesystem;

namespace {

void touch(const std::string& path) { std::ofstream(path) << "font"; }

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

// Every kind of entry that is not a plain file is listed, links followed, without being opened (a pipe
// with no writer would hold an opening walk forever); plain trees are handed on whole, and plain files
// beside a listed entry one by one.
TEST(FontScanGuard, SurveyListsNonRegularEntriesAndKeepsThePlainRest) {
  test::TempDir dir;
  const std::string root = dir.str("fonts");
  // Parents come before their children in this list, because create_directory makes one level
  // only.
  for (const char* sub : {"fonts", "fonts/clean", "fonts/clean/deep", "fonts/mixed", "fonts/mixed/inner"})
    fs::create_directory(dir.str(sub));
  touch(root + "/a.ttf");
  touch(root + "/clean/b.ttf");
  touch(root + "/clean/deep/c.otf");
  touch(root + "/mixed/d.ttf");
  touch(root + "/mixed/inner/e.ttf");
  ASSERT_EQ(::mkfifo((root + "/x.ttf").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((root + "/x.ttf").c_str(), (root + "/mixed/pipe-link.ttf").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (root + "/mixed/null.otf").c_str()), 0);
  // A link without a target must not make its folder count as mixed: "clean" is still expected
  // whole, and the link shows up in none of the lists.
  ASSERT_EQ(::symlink((root + "/missing").c_str(), (root + "/clean/dangling.ttf").c_str()), 0);
  ASSERT_EQ(::symlink((root + "/clean/b.ttf").c_str(), (root + "/clean/file-link.ttf").c_str()), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = root + "/mixed/inner/s.ttf";
  // sun_path is a fixed array, so the path must be shorter than it. The strict comparison also
  // leaves a zero byte after the copy, as addr starts zeroed.
  ASSERT_LT(sockPath.size(), sizeof(addr.sun_path));
  std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

  const auto survey = platform::surveyFontTrees({root, dir.str("absent")});
  ::close(sock);

  EXPECT_EQ(sorted(survey.nonRegular),
            sorted({root + "/x.ttf", root + "/mixed/pipe-link.ttf", root + "/mixed/null.otf", sockPath}));
  // "clean/deep" is not named on its own, since its parent already covers it. The root, "mixed"
  // and "mixed/inner" each have a listed entry somewhere below and so cannot be passed on whole.
  EXPECT_EQ(sorted(survey.cleanFolders), sorted({root + "/clean"}));
  EXPECT_EQ(sorted(survey.looseFiles), sorted({root + "/a.ttf", root + "/mixed/d.ttf", root + "/mixed/inner/e.ttf"}));

  // A plain tree is handed on as it is.
  const auto plain = platform::surveyFontTrees({root + "/clean"});
  EXPECT_TRUE(plain.nonRegular.empty());
  EXPECT_EQ(plain.cleanFolders, std::vector<std::string>{root + "/clean"});
  EXPECT_TRUE(plain.looseFiles.empty());
}

TEST(FontScanGuard, SurveyStopsAtItsBounds) {
  test::TempDir dir;
  std::string deep = dir.str("fonts");
  fs::create_directory(deep);
  // Each round lengthens the path and creates that level, so the pipe ends up five folders below
  // the root. A first bound of 3 stops short of it and 8 reaches it; with 8 again, a second bound
  // of 3 instead of 1000 ends the survey before the pipe is met.
  for (int i = 0; i < 5; ++i) fs::create_directory(deep += "/d");
  ASSERT_EQ(::mkfifo((deep + "/x.ttf").c_str(), 0600), 0);
  EXPECT_TRUE(platform::surveyFontTrees({dir.str("fonts")}, {3, 1000}).nonRegular.empty());
  EXPECT_EQ(platform::surveyFontTrees({dir.str("fonts")}, {8, 1000}).nonRegular.size(), 1u);
  EXPECT_TRUE(platform::surveyFontTrees({dir.str("fonts")}, {8, 3}).nonRegular.empty());
}

// Paths are data: markup characters in a folder or file name come out as character data.
TEST(FontScanGuard, ConfigTextResetsTheFoldersAndEscapesEveryPath) {
  const core::FontScanGuardPlan plan{"/etc/fonts/fonts.conf",
                                     {"/home/u/.fonts/a&b", "/home/u/.fonts/</dir><dir>/etc"},
                                     {"/home/u/.fonts/\"x'.ttf", "/home/u/.fonts/*.ttf"}};
  // The reset follows the include because it has to clear the folders the included file brought
  // in. Of the two rejected paths only one becomes a glob: "*.ttf" would be read as a pattern
  // there and reject its neighbours, so it is left out.
  EXPECT_EQ(core::fontScanGuardConfigText(plan),
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
            "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
            "  <reset-dirs/>\n"
            "  <dir>/home/u/.fonts/a&amp;b</dir>\n"
            "  <dir>/home/u/.fonts/&lt;/dir&gt;&lt;dir&gt;/etc</dir>\n"
            "  <selectfont>\n    <rejectfont>\n"
            "      <glob>/home/u/.fonts/&quot;x&apos;.ttf</glob>\n"
            "    </rejectfont>\n  </selectfont>\n"
            "</fontconfig>\n");
}
