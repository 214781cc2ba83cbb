/*
 * Checks what one language switch does to the native parts of the interface, with fakes in place
 * of the tray icon and the shell entry. A call sets the language flag, sets the window title,
 * rebuilds or creates the tray icon, and then relabels the shell entry if there is one. The first
 * failing step ends the call with its text as the payload, and what was done before it is not
 * undone. The fakes record their calls, so the tests can check order and count as well as the
 * final state.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/native_language.hpp"

namespace glsm::core {
namespace {

// Records what happens to the tray icon; the icon's language is the flag's at creation.
class FakeTray final : public TrayIconControl {
 public:
  explicit FakeTray(const TrayRuntimeState& state) : state_(state) {}
  bool iconExists() const override { return exists; }
  void removeIcon() override {
    log.push_back("remove");
    exists = false;
  }
  std::optional<std::string> ensureIcon() override {
    // An existing icon is a success without a log line, even when a failure is set. A configured
    // failure therefore shows only if the icon was removed first or was never there.
    if (exists) return std::nullopt;
    if (failure) return failure;
    exists = true;
    log.push_back(state_.english_ui ? "create en" : "create ko");
    return std::nullopt;
  }
  bool exists = false;
  std::optional<std::string> failure;
  std::vector<std::string> log;

 private:
  const TrayRuntimeState& state_;
};

class FakeEntry final : public ShellEntryLabelControl {
 public:
  ShellEntryLookup lookUp() override {
    ++lookups;
    return found;
  }
  std::optional<std::string> writeLabel(const std::string& label) override {
    // The attempt is recorded before the failure check, so writes counts tries and not successes.
    writes.push_back(label);
    if (writeFailure) return writeFailure;
    // A successful write changes what the next lookup returns, which lets a second call with the
    // same language find an equal label.
    found.label = label;
    return std::nullopt;
  }
  ShellEntryLookup found;
  std::optional<std::string> writeFailure;
  std::vector<std::string> writes;
  int lookups = 0;
};

// The order of the members matters: tray keeps a reference to state, so state has to be
// constructed first. targets() hands out pointers into this object, and its title callback
// captures this, so the rig must stay in place and outlive them.
struct Rig {
  TrayRuntimeState state;
  FakeTray tray{state};
  FakeEntry entry;
  std::vector<std::string> titles;
  NativeLanguageTargets targets() {
    return {&state, &tray, [this](const std::string& t) { titles.push_back(t); }, &entry};
  }
};

TEST(SetUiLanguage, OnlyATwoLetterEnIsEnglish) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"en", true}, {"EN", true}, {"eN", true}, {"en-US", false}, {" en", false}, {"en ", false},
      {"ko", false}, {"", false}, {"e", false}, {"fr", false},
  };
  for (const auto& [language, english] : cases) {
    Rig rig;
    // Starting from the opposite value proves that the call sets the flag in both directions,
    // instead of passing because it already had the right value.
    rig.state.english_ui = !english;
    auto targets = rig.targets();
    EXPECT_TRUE(setUiLanguage(targets, language).ok) << language;
    EXPECT_EQ(rig.state.english_ui.load(), english) << language;
    ASSERT_EQ(rig.titles.size(), 1u) << language;
    EXPECT_EQ(rig.titles[0], english ? "Quillmark" : "퀼마크") << language;
  }
}

TEST(SetUiLanguage, WithoutAnEntryNothingIsCreatedOrWritten) {
  Rig rig;
  rig.state.tray_enabled = false;
  auto targets = rig.targets();
  const CommandResult result = setUiLanguage(targets, "en");
  EXPECT_TRUE(result.ok);
  // The payload is JSON text, so a call without a result answers the four letters null and not an
  // empty string.
  EXPECT_EQ(result.payload, "null");
  EXPECT_EQ(rig.entry.lookups, 1);
  EXPECT_TRUE(rig.entry.writes.empty());
  // tray disabled, no icon, window not hidden: no icon either
  EXPECT_TRUE(rig.tray.log.empty());
}

TEST(SetUiLanguage, RelabelsAnExistingEntryOnlyWhenTheLabelDiffers) {
  Rig rig;
  // The three fields are whether the entry exists, its label, and an error from the lookup.
  rig.entry.found = {true, std::string("퀼마크로 열기"), std::nullopt};
  auto targets = rig.targets();
  EXPECT_TRUE(setUiLanguage(targets, "ko").ok);
  EXPECT_TRUE(rig.entry.writes.empty()) << "equal label: no write";
  // The first "en" call finds the Korean label and writes; the second finds the label it just
  // wrote and does not. Going back to "ko" makes the second write, and the label cleared further
  // down causes the third.
  EXPECT_TRUE(setUiLanguage(targets, "en").ok);
  EXPECT_TRUE(setUiLanguage(targets, "en").ok);
  EXPECT_EQ(rig.entry.writes, std::vector<std::string>{"Open with Quillmark"});
  EXPECT_TRUE(setUiLanguage(targets, "ko").ok);
  EXPECT_EQ(rig.entry.writes.back(), "퀼마크로 열기");
  // a missing label (or one that is not a text) is written
  rig.entry.found.label.reset();
  EXPECT_TRUE(setUiLanguage(targets, "ko").ok);
  EXPECT_EQ(rig.entry.writes.size(), 3u);
}

TEST(SetUiLanguage, RebuildsAnExistingTrayIconOnEveryCall) {
  Rig rig;
  rig.tray.exists = true;
  auto targets = rig.targets();
  EXPECT_TRUE(setUiLanguage(targets, "en").ok);
  EXPECT_TRUE(setUiLanguage(targets, "en").ok);
  // The second call repeats the language and still rebuilds: the icon's presence alone decides,
  // not a change of the flag.
  EXPECT_EQ(rig.tray.log, (std::vector<std::string>{"remove", "create en", "remove", "create en"}));
}

TEST(SetUiLanguage, CreatesAMissingIconWhenTheTrayIsEnabledOrTheWindowHiddenInIt) {
  // Either flag alone is enough to create the icon; with both false the log must stay empty.
  for (const auto& [enabled, hidden, created] : {std::tuple{true, false, true}, std::tuple{false, true, true},
                                                  std::tuple{false, false, false}}) {
    Rig rig;
    rig.state.tray_enabled = enabled;
    rig.state.hidden_to_tray = hidden;
    auto targets = rig.targets();
    EXPECT_TRUE(setUiLanguage(targets, "ko").ok);
    EXPECT_EQ(rig.tray.log, created ? std::vector<std::string>{"create ko"} : std::vector<std::string>{})
        << enabled << hidden;
  }
}

TEST(SetUiLanguage, AFailingStepAnswersItsTextAndEarlierStepsStay) {
  {
    Rig rig;
    rig.tray.exists = true;
    // The old icon is removed before the new one is attempted, so this failure leaves no icon at
    // all, while flag and title already carry the new language.
    rig.tray.failure = "tray menu could not be built";
    rig.entry.found = {true, std::string("퀼마크로 열기"), std::nullopt};
    auto targets = rig.targets();
    const CommandResult result = setUiLanguage(targets, "en");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.payload, "tray menu could not be built");
    EXPECT_TRUE(rig.state.english_ui);
    EXPECT_EQ(rig.titles, std::vector<std::string>{"Quillmark"});
    EXPECT_EQ(rig.entry.lookups, 0) << "the entry is not touched after the tray failed";
  }
  {
    Rig rig;
    // The lookup itself fails here. The tray step comes earlier, so its new icon remains and only
    // the answer reports the error.
    rig.entry.found = {false, std::nullopt, std::string("RegOpenKeyExW failed for X with status 5")};
    auto targets = rig.targets();
    const CommandResult result = setUiLanguage(targets, "en");
    EXPECT_EQ(result.payload, "RegOpenKeyExW failed for X with status 5");
    EXPECT_TRUE(rig.state.english_ui);
    EXPECT_EQ(rig.tray.log, std::vector<std::string>{"create en"});
  }
  {
    Rig rig;
    rig.entry.found = {true, std::string("퀼마크로 열기"), std::nullopt};
    // The entry exists with a different label, so the call gets as far as writing, and the
    // writer's text is passed on unchanged.
    rig.entry.writeFailure = "reg.exe failed with status exit code: 1";
    auto targets = rig.targets();
    const CommandResult result = setUiLanguage(targets, "en");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.payload, "reg.exe failed with status exit code: 1");
    EXPECT_TRUE(rig.state.english_ui);
  }
}

}  // namespace
}  // namespace glsm::core
