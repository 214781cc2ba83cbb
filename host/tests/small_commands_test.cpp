/*
 * Sends small commands by name through the dispatch table and checks two sides: the answer the
 * page would get and what the fakes recorded. A success carries JSON, so a command without a
 * result answers "null", while a failure carries its plain message. Failures are set up by
 * changing a field of the FakeHost before the call.
 */
#include <gtest/gtest.h>

#include "core/dispatch.hpp"
#include "test_support.hpp"

using namespace glsm;

namespace {

using test::call;

}  // namespace

TEST(OpenExternalUrl, OnlyWebAddressesReachTheLauncher) {
  struct Case {
    std::string url;
    std::optional<std::string> opened;  // nothing: refused
  };
  // White space around the address is trimmed, including U+3000 and U+00A0, but a blank or control
  // character inside it is refused. The scheme must be in lower case, and something has to follow
  // it.
  const std::vector<Case> cases = {
      {"  https://example.com/a?b=c#d \n", "https://example.com/a?b=c#d"},
      {"http://example.com", "http://example.com"},
      {"\xE3\x80\x80https://example.com\xC2\xA0", "https://example.com"},
      {"ftp://example.com", std::nullopt},
      {"mailto:someone@example.com", std::nullopt},
      {"HTTPS://example.com", std::nullopt},
      {"", std::nullopt},
      {"https://", std::nullopt},
      {"https://exa mple.com", std::nullopt},
      {"https://example.com/\x01", std::nullopt},
      {"https://example.com/\x7F", std::nullopt},
      {"https://example.com/\xC2\x85x", std::nullopt},
      {"https://example.com/\nx", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"-https://example.com", std::nullopt},
  };
  for (const auto& c : cases) {
    // A new host for each case, so the launch count belongs to this address alone.
    test::FakeHost h;
    auto r = call(h, "open_external_url", {{"url", c.url}});
    if (c.opened) {
      EXPECT_EQ(r.payload, "null") << c.url;
      ASSERT_EQ(h.launches.size(), 1u) << c.url;
      EXPECT_EQ(h.launches[0].program, "xdg-open");
      // The address travels as one argument of its own, in its trimmed form.
      EXPECT_EQ(h.launches[0].args, std::vector<std::string>{*c.opened});
    } else {
      EXPECT_FALSE(r.ok) << c.url;
      EXPECT_EQ(r.payload, "unsupported external url") << c.url;
      EXPECT_TRUE(h.launches.empty()) << c.url;
    }
  }
  test::FakeHost h;
  // The launcher's error number ends up at the end of the message.
  h.launchFailure = 2;
  EXPECT_EQ(call(h, "open_external_url", {{"url", "https://example.com"}}).payload, "failed to open external url: 2");
}

TEST(Clipboard, TextNullAndErrors) {
  test::FakeHost h;
  // An empty clipboard is not an error; it reads as null.
  EXPECT_EQ(call(h, "read_clipboard_text", nlohmann::json::object()).payload, "null");
  EXPECT_EQ(call(h, "write_clipboard_text", {{"text", "a\r\nb\xC3\xBF"}}).payload, "null");
  EXPECT_EQ(h.clipboard.text, "a\r\nb\xC3\xBF");
  // The answer is JSON text, so the line break appears as escapes while the UTF-8 letter stays as
  // it is.
  EXPECT_EQ(call(h, "read_clipboard_text", nlohmann::json::object()).payload, "\"a\\r\\nb\xC3\xBF\"");
  h.clipboard.failure = "The native clipboard is not accessible due to being held by another party.";
  // The failure text comes back unquoted, exactly as the clipboard gave it.
  EXPECT_EQ(call(h, "read_clipboard_text", nlohmann::json::object()).payload, *h.clipboard.failure);
  EXPECT_EQ(call(h, "write_clipboard_text", {{"text", "x"}}).payload, *h.clipboard.failure);
}

TEST(WindowCommands, ExitAndDeveloperTools) {
  test::FakeHost h;
  EXPECT_EQ(call(h, "exit_app", nlohmann::json::object()).payload, "null");
  EXPECT_EQ(h.windows.exits, std::vector<int>{0});
  EXPECT_EQ(call(h, "open_main_devtools", nlohmann::json::object()).payload, "null");
  EXPECT_EQ(call(h, "open_main_devtools", nlohmann::json::object()).payload, "null");
  // The second request reaches the window service as well; the command does not filter repeats.
  EXPECT_EQ(h.windows.devtoolsOpened, 2);
  h.windows.hasMain = false;
  auto r = call(h, "open_main_devtools", nlohmann::json::object());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.payload, "main window not found");
}
