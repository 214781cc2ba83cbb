/*
 * Pins the values built into the host: application identity, both window records, app URLs, the
 * script injected into pages and the icon, plus the UTF-8 helpers of the core. Each test calls the
 * code directly and shares no state with the others. The script and icon tests compare against
 * files below GLSM_HOST_DIR, so they need the source tree at run time.
 */
#include <gtest/gtest.h>

#include "core/app_config.hpp"
#include "core/icon.hpp"
#include "core/utf8_text.hpp"
#include "test_support.hpp"

using namespace glsm;

TEST(AppConfig, IdentityAndWindowRecords) {
  const auto context = config::generatedContext();
  EXPECT_EQ(context.productName, "Glossmith");
  EXPECT_EQ(context.version, "1.1.1");
  EXPECT_EQ(context.identifier, "com.brenmoor.glossmith");
  // Asserted, since the records are then read by index; their order, main before splash, is part
  // of the check.
  ASSERT_EQ(context.windows.size(), 2u);

  const auto& main = context.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "퀼마크");
  EXPECT_EQ(main.size.width, 1200);
  EXPECT_EQ(main.size.height, 760);
  ASSERT_TRUE(main.minimumSize);
  EXPECT_EQ(main.minimumSize->width, 760);
  EXPECT_EQ(main.minimumSize->height, 480);
  EXPECT_FALSE(main.visibleAtCreation);
  EXPECT_TRUE(main.decorations && main.resizable && main.closable && main.focusable && !main.alwaysOnTop);

  const auto& splash = context.windows[1];
  EXPECT_EQ(splash.label, "startup-splash");
  EXPECT_EQ(splash.page, "splash.html");
  EXPECT_EQ(splash.title, "");
  EXPECT_EQ(splash.size.width, 800);
  EXPECT_EQ(splash.size.height, 400);
  EXPECT_TRUE(splash.visibleAtCreation && splash.centered && splash.alwaysOnTop && splash.skipTaskbar);
  EXPECT_FALSE(splash.decorations || splash.resizable || splash.closable || splash.focusable || splash.shadow);
  ASSERT_TRUE(splash.backgroundColor);
  EXPECT_EQ(splash.backgroundColor->alpha, 255);
  EXPECT_EQ(splash.backgroundColor->red + splash.backgroundColor->green + splash.backgroundColor->blue, 0);

  EXPECT_EQ(context.capability.windows, (std::vector<std::string>{"main", "startup-splash"}));
  EXPECT_FALSE(context.contentSecurityPolicy);
}

TEST(AppConfig, AppUrls) {
  EXPECT_EQ(config::pageUrl("index.html"), "glsm://app/index.html");
  EXPECT_TRUE(config::isAppUrl("glsm://app/index.html"));
  EXPECT_TRUE(config::isAppUrl("glsm://app/splash.html?x#y"));
  // The host must match whole: "apple" begins with "app" and is still refused.
  EXPECT_FALSE(config::isAppUrl("glsm://apple/index.html"));
  EXPECT_FALSE(config::isAppUrl("https://app/index.html"));
  EXPECT_FALSE(config::isAppUrl("file:///etc/passwd"));
}

TEST(AppConfig, InjectedInterfaceCarriesTheLabelInsideOneFunctionScope) {
  const std::string script = config::injectedInterfaceScript("startup-splash", true, "var QWebChannel = 1;");
  // rfind with position 0 can match only at the start, so this is a starts-with test.
  EXPECT_EQ(script.rfind("(function () {\nvar QWebChannel = 1;", 0), 0u);
  EXPECT_NE(script.find("var hostLabel = \"startup-splash\";"), std::string::npos);
  EXPECT_NE(script.find("var fetchShim = true;"), std::string::npos);
  EXPECT_NE(script.find("'glsmHost'"), std::string::npos);
  EXPECT_NE(script.find("})();"), std::string::npos);
  // A quote in the label comes out escaped; raw, it would end the string literal early.
  EXPECT_NE(config::injectedInterfaceScript("ma\"in", false, "").find("var hostLabel = \"ma\\\"in\";"), std::string::npos);
}

TEST(AppConfig, InjectedInterfaceRunsTheBuiltInScriptFileOnce) {
  const std::string file = test::readBytes(std::string(GLSM_HOST_DIR) + "/src/core/host_interface.js");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::string(config::interfaceScript()), file);

  const std::string script = config::injectedInterfaceScript("main", false, "var QWebChannel = 1;");
  const std::string call = "\ninstallHostInterface(hostLabel, fetchShim, QWebChannel);\n})();\n";
  EXPECT_NE(script.find("var installHostInterface = " + file), std::string::npos);
  ASSERT_GE(script.size(), call.size());
  // The call must be the very end of the script, just before the scope closes.
  EXPECT_EQ(script.substr(script.size() - call.size()), call);
}

TEST(ApplicationIcon, TenImagesAndThe16PixelRgbaImage) {
  const auto file = icon::applicationIconFile();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()),
            test::readBytes(std::string(GLSM_HOST_DIR) + "/icons/icon.ico"));
  ASSERT_GE(file.size(), 6u);
  // Bytes 4 and 5 of an ICO header hold the image count, low byte first: 10 + 0 * 256.
  EXPECT_EQ(file[4] | (file[5] << 8), 10);
  const auto icon = icon::defaultWindowIcon();
  EXPECT_EQ(icon.width, 16);
  EXPECT_EQ(icon.height, 16);
  ASSERT_EQ(icon.rgba.size(), 1024u);
  // Transparent corner, opaque middle.
  EXPECT_EQ(icon.rgba[3], 0);
  // Pixel (8, 8) starts at byte (8 * 16 + 8) * 4 = 544; its alpha is three further, at 547.
  EXPECT_EQ(icon.rgba[(8 * 16 + 8) * 4 + 3], 255);
}

TEST(Utf8Text, ValidationAndTrimming) {
  EXPECT_TRUE(core::isValidUtf8("a\xC3\xBF\xED\x95\x9C\xF0\x9F\x98\x80"));
  // Refused in turn: an overlong NUL, the surrogate U+D800, U+110000 just past the last code
  // point, and a three-byte sequence cut after two.
  EXPECT_FALSE(core::isValidUtf8("\xC0\x80"));
  EXPECT_FALSE(core::isValidUtf8("\xED\xA0\x80"));
  EXPECT_FALSE(core::isValidUtf8("\xF4\x90\x80\x80"));
  EXPECT_FALSE(core::isValidUtf8("\xE2\x82"));
  // An em space and an ideographic space go with the ASCII blanks; the blank inside stays.
  EXPECT_EQ(core::trimUnicodeWhitespace(" \t\xE2\x80\x83x y\xE3\x80\x80\n"), "x y");
  EXPECT_EQ(core::trimUnicodeWhitespace("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // zero-width space is not white space
  EXPECT_EQ(core::trimUnicodeWhitespace("   "), "");
}
