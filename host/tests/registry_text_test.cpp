/*
 * Checks the text helpers behind the registry work: quoting arguments into one command line,
 * wording failures, cutting a key path down to its subkey, converting between UTF-16 and UTF-8,
 * and building the add and delete argument lists. Quoting is tested twice, first against the
 * literal text expected for each argument, then as a round trip in which the joined line is split
 * again by a parser written here. The other tests compare results with literals, so exact wording,
 * argument order and bytes are all pinned.
 */
#include <gtest/gtest.h>

#include "platform/registry_text.hpp"

using namespace glsm::platform::registry;

namespace {

// The child's side: the argument parser of the Windows C runtime, for checking that every
// argument comes back unchanged.
std::vector<std::string> parseCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    // A quote mark switches this state and does not delimit an argument, so a" "b is read as the
    // single argument a b.
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      // Backslashes are special only when a quote follows, so the run is counted first. Three
      // backslashes and a quote give 3 / 2 = 1 backslash, and the odd one left makes the quote
      // literal.
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          // A doubled quote inside a quoted part stands for one literal quote and leaves the state
          // quoted. This step skips the first of the pair, the shared one below skips the second.
          arg += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    // Pushed even when empty: a bare pair of quotes switches the state twice, adds no character
    // and still counts as an argument.
    args.push_back(arg);
  }
  return args;
}

}  // namespace

TEST(RegistryText, ArgumentsReachRegExeUnchanged) {
  struct Case {
    std::string argument;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {"add", "add"},
      {"", R"("")"},
      {"HKCU\\Software\\Classes", R"(HKCU\Software\Classes)"},
      {"a b", R"("a b")"},
      {"tab\there", "\"tab\there\""},
      {R"("C:\Program Files\Quillmark\q.exe" "%1")", R"("\"C:\Program Files\Quillmark\q.exe\" \"%1\"")"},
      {R"(a\"b)", R"(a\\\"b)"},
      {R"(C:\dir x\)", R"("C:\dir x\\")"},
      {R"(end\\)", R"(end\\)"},
  };
  std::vector<std::string> all;
  for (const auto& c : cases) {
    EXPECT_EQ(quoteWindowsArgument(c.argument), c.quoted) << c.argument;
    all.push_back(c.argument);
  }
  // All arguments share one line, so one that vanishes, like the empty one, or runs into its
  // neighbour shifts the list and fails the comparison.
  const std::string line = windowsCommandLine("C:\\Windows\\system32\\reg.exe", all);
  std::vector<std::string> expected = {"C:\\Windows\\system32\\reg.exe"};
  expected.insert(expected.end(), all.begin(), all.end());
  EXPECT_EQ(parseCommandLine(line), expected) << line;
}

TEST(RegistryText, FailureTextsOfARegExeRun) {
  // Output made only of whitespace counts as no output, so the exit code is reported in its place.
  EXPECT_EQ(regExeFailureText(1, "\r\n\r\n"), "reg.exe failed with status exit code: 1");
  // Codes above 0x7FFFFFFF, which are negative as signed 32-bit values, are printed in
  // hexadecimal. The next check pins the largest code still printed in decimal.
  EXPECT_EQ(regExeFailureText(0xC0000005u, ""), "reg.exe failed with status exit code: 0xc0000005");
  EXPECT_EQ(regExeFailureText(0x7FFFFFFFu, " "), "reg.exe failed with status exit code: 2147483647");
  EXPECT_EQ(regExeFailureText(1, "  ERROR: Access is denied.\r\n"), "ERROR: Access is denied.");
  EXPECT_EQ(regExeFailureText(1, "\xE3\x80\x80오류\xE3\x80\x80\n"), "오류");  // ideographic spaces trimmed
  // Invalid UTF-8 is replaced, not refused: 0xFF becomes one U+FFFD, and the cut-off three-byte
  // sequence E2 82 becomes one for both of its bytes.
  EXPECT_EQ(regExeFailureText(5, "bad \xFF byte \xE2\x82"), "bad \xEF\xBF\xBD byte \xEF\xBF\xBD");
  EXPECT_EQ(registryStatusText("RegOpenKeyExW", "HKCU\\Software\\X", 5),
            "RegOpenKeyExW failed for HKCU\\Software\\X with status 5");
  EXPECT_EQ(registryStatusText("RegQueryValueExW read", "HKCU\\K", -1), "RegQueryValueExW read failed for HKCU\\K with status -1");
}

TEST(RegistryText, OnlyTheExactRootIsDropped) {
  EXPECT_EQ(subkeyOfUserKeyPath("HKCU\\Software\\Classes"), "Software\\Classes");
  EXPECT_EQ(subkeyOfUserKeyPath("HKCU\\"), "");
  // The prefix must match in case and include the backslash. A path without it comes back whole,
  // with no error, so callers cannot tell from the result alone that nothing was dropped.
  EXPECT_EQ(subkeyOfUserKeyPath("hkcu\\Software"), "hkcu\\Software");
  EXPECT_EQ(subkeyOfUserKeyPath("HKCU"), "HKCU");
  EXPECT_EQ(subkeyOfUserKeyPath("HKCU:\\Software"), "HKCU:\\Software");
}

TEST(RegistryText, StoredStringsDecodeUpToTheFirstNul) {
  struct Case {
    std::u16string units;
    std::uint32_t bytes;
    // Index 0 holds decoded text and index 1 an error text. Both are strings, so only the index
    // tells them apart, and variant equality compares it as well.
    std::variant<std::string, std::string> text;
  };
  using V = std::variant<std::string, std::string>;
  const V lone(std::in_place_index<1>, kLoneSurrogate);
  // The explicit lengths keep the embedded NULs, which a plain literal would lose. The byte count
  // is halved and then limited to the buffer: 7 bytes give 3 units, 1 byte gives none, and 400
  // bytes over two units give 2. A surrogate pair takes two units, so 6 bytes cover the emoji and
  // x.
  const std::vector<Case> cases = {
      {std::u16string(u"abc\0\0", 5), 10, V(std::in_place_index<0>, "abc")},
      {std::u16string(u"ab\0cd\0", 6), 12, V(std::in_place_index<0>, "ab")},
      {u"abcd", 7, V(std::in_place_index<0>, "abc")},  // an odd last byte is ignored
      {u"a", 1, V(std::in_place_index<0>, "")},
      {u"", 0, V(std::in_place_index<0>, "")},
      {u"ab", 400, V(std::in_place_index<0>, "ab")},  // never past the buffer
      {u"\U0001F600x", 6, V(std::in_place_index<0>, "\xF0\x9F\x98\x80x")},
      {std::u16string{u'a', char16_t(0xD800), u'b'}, 6, lone},
      {std::u16string{char16_t(0xDC00)}, 2, lone},
      {std::u16string{u'a', u'\0', char16_t(0xD800)}, 6, V(std::in_place_index<0>, "a")},  // after the NUL
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<char16_t> buffer(cases[i].units.begin(), cases[i].units.end());
    EXPECT_EQ(decodeRegistryString(buffer, cases[i].bytes), cases[i].text) << "case " << i;
  }
  // The lossy conversion turns an unpaired surrogate into U+FFFD and keeps the x after it, where
  // the decoder above answers an error.
  EXPECT_EQ(utf16ToUtf8Lossy(std::u16string{u'C', u':', char16_t(0xDBFF), u'x'}), "C:\xEF\xBF\xBDx");
  EXPECT_EQ(utf8ToUtf16("퀼\xF0\x9F\x98\x80"), std::u16string(u"퀼\U0001F600"));
}

TEST(RegistryText, CommandLinesAndTheEntryTexts) {
  EXPECT_EQ(regAddArguments(kShellEntryKey, std::string("Icon"), "\"C:\\q.exe\",0"),
            (std::vector<std::string>{"add", kShellEntryKey, "/v", "Icon", "/d", "\"C:\\q.exe\",0", "/f"}));
  // Without a value name the list carries /ve, which addresses the key's default value, in place
  // of /v and a name.
  EXPECT_EQ(regAddArguments(kShellEntryKey, std::nullopt, "Open with Quillmark"),
            (std::vector<std::string>{"add", kShellEntryKey, "/ve", "/d", "Open with Quillmark", "/f"}));
  EXPECT_EQ(regDeleteArguments(kShellEntryKey), (std::vector<std::string>{"delete", kShellEntryKey, "/f"}));
  EXPECT_EQ(shellEntryIconText("C:\\Program Files\\q.exe"), "\"C:\\Program Files\\q.exe\",0");
  // The inner quotes are part of the stored value: they keep a path with spaces, and the file path
  // the shell puts in for %1, as one argument each.
  EXPECT_EQ(shellEntryCommandText("C:\\Program Files\\q.exe"), "\"C:\\Program Files\\q.exe\" \"%1\"");
  EXPECT_EQ(std::string(kShellEntryCommandKey), std::string(kShellEntryKey) + "\\command");
}
