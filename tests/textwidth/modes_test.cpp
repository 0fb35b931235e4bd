// Start-up detection of WideAmbiguous and NarrowBoxDrawing from the environment.
#include "textwidth/detail/modes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "textwidth/textwidth.h"
#include "textwidth_test_support.h"

namespace textwidth {
namespace {

using test_support::Env;
using test_support::LookupIn;

// Its value is lower-cased but not trimmed: "yes", "true", "on" and "1" turn the mode on, "no",
// "off", "false" and "0" turn it off, and anything else, such as "2", " 1" or the empty string,
// falls through to the later checks.
constexpr const char* kOverride = "TESQUAL_WIDE_AMBIGUOUS";

// One environment and the two flags DetectModes should derive from it.
struct ModeCase {
  Env env;
  bool wideAmbiguous;
  bool narrowBoxDrawing;
};

// A modern TERM beats an East Asian locale (zh_CN with xterm-256color stays narrow), while the
// locale is taken from LC_ALL, then LC_CTYPE, then LANG, skipping empty values; in these cases
// NarrowBoxDrawing is set only where the override is on and the terminal is modern.
TEST(ModeDetection, FollowsOverrideThenTerminalThenLocale) {
  const ModeCase cases[] = {
      {{}, false, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM", "xterm-256color"}}, false, false},  // modern terminal
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM", "linux"}}, true, false},
      {{{"LANG", "zh_CN.UTF-8"}}, true, false},
      {{{"LC_ALL", "C"}, {"LANG", "zh_CN.UTF-8"}, {"TERM", "vt100"}}, false, false},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "ja_JP.eucJP"}, {"LANG", "en_US"}}, true, false},  // empty is skipped
      {{{"LC_CTYPE", "POSIX"}, {"LANG", "zh_CN"}}, false, false},
      {{{"LANG", "en_SG.UTF-8"}, {"TERM", "vt100"}}, true, false},
      {{{"LANG", "kok_IN"}, {"TERM", "dumb"}}, true, false},
      // The override, lower-cased but not trimmed.
      {{{kOverride, "YES"}, {"LANG", "en_US.UTF-8"}}, true, false},
      {{{kOverride, "True"}, {"LANG", "en_US.UTF-8"}}, true, false},
      {{{kOverride, "on"}}, true, false},
      {{{kOverride, "2"}, {"LANG", "en_US.UTF-8"}}, false, false},
      {{{kOverride, "2"}, {"LANG", "zh_CN.UTF-8"}}, true, false},
      {{{kOverride, " 1"}, {"LANG", "en_US.UTF-8"}}, false, false},
      {{{kOverride, ""}, {"LANG", "ko_KR"}}, true, false},
      {{{kOverride, "1"}, {"TERM", "xterm"}}, true, true},
      {{{kOverride, "no"}, {"LANG", "zh_CN.UTF-8"}, {"TERM", "linux"}}, false, false},
      {{{kOverride, "OFF"}, {"LANG", "zh_CN.UTF-8"}}, false, false},
      {{{kOverride, "false"}, {"LANG", "zh_CN.UTF-8"}}, false, false},
      {{{kOverride, "0"}, {"LANG", "zh_CN.UTF-8"}}, false, false},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.env));
    // DetectModes reads variables through the lookup built from the case, so the process
    // environment is never touched here.
    const detail::Modes modes = detail::DetectModes(LookupIn(c.env));
    EXPECT_EQ(modes.wideAmbiguous, c.wideAmbiguous);
    EXPECT_EQ(modes.narrowBoxDrawing, c.narrowBoxDrawing);
  }
}

// TERM_PROGRAM and TERM are compared after lower-casing, as the Kelvin sign shows, but a leading
// space defeats the match; TERM_PROGRAM_WSL, VTE_VERSION and ALACRITTY_LOG count only when not
// empty, and Apple_Terminal alone is old, so in that case only TERM decides.
TEST(ModeDetection, RecognisesModernTerminals) {
  const Env modern[] = {
      {{"TERM_PROGRAM", "iTerm.app"}},
      {{"TERM_PROGRAM", "vscode"}},
      {{"TERM_PROGRAM", "Visual Studio Code"}},
      {{"TERM_PROGRAM", "WezTerm"}},
      {{"TERM_PROGRAM", "\xE2\x84\xAAitty"}},  // KELVIN SIGN lower-cases to k
      {{"TERM_PROGRAM_WSL", "1"}},
      {{"VTE_VERSION", "6003"}},
      {{"ALACRITTY_LOG", "/tmp/log"}},
      {{"TERM", "XTERM-256COLOR"}},
      {{"TERM", "screen.linux"}},
      {{"TERM", "tmux-256color"}},
      {{"TERM", "xterm-kitty"}},
      {{"TERM", "alacritty"}},
      {{"TERM", "rio"}},
      {{"TERM_PROGRAM", "Apple_Terminal"}, {"TERM", "xterm-256color"}},
  };
  for (const Env& env : modern) {
    SCOPED_TRACE(::testing::PrintToString(env));
    EXPECT_TRUE(detail::TerminalIsModern(LookupIn(env)));
  }
  const Env old[] = {
      {},
      {{"TERM", "xterm-mono"}},
      {{"TERM", "vt100"}},
      {{"TERM", "linux"}},
      {{"TERM", "rxvt"}},
      {{"TERM_PROGRAM", "Apple_Terminal"}},
      {{"TERM_PROGRAM", " kitty"}},
      {{"VTE_VERSION", ""}, {"TERM_PROGRAM_WSL", ""}, {"ALACRITTY_LOG", ""}},
  };
  for (const Env& env : old) {
    SCOPED_TRACE(::testing::PrintToString(env));
    EXPECT_FALSE(detail::TerminalIsModern(LookupIn(env)));
  }
}

// Language names or codes such as zh, ja, ko, jpn and kok count, as do regions like CN, HK, MO, TW
// and KP after an underscore in any case; a region after a hyphen, a region of three letters, or
// one after a dot or an at sign does not.
TEST(ModeDetection, ReadsLocaleLanguageAndRegion) {
  const std::pair<const char*, bool> cases[] = {
      {"zh_CN.UTF-8", true}, {"ja_JP", true},        {"ko", true},          {"ZH-Hant", true},
      {"Chinese", true},     {"japanese", true},     {"jpn_JP", true},      {"kok_IN", true},
      {"en_HK.UTF-8", true}, {"en_US_tw", true},     {"pt_MO", true},       {"en_KP", true},
      {"_CN", true},         {"en_US.UTF-8", false}, {"C", false},          {"POSIX", false},
      {"C.UTF-8", false},    {"en_US.zh_CN", false}, {"en@zh_CN", false},   {"cn", false},
      {"en-CN", false},      {"en_CNX", false},      {"de_DE@euro", false}, {"", false},
  };
  for (const auto& [locale, eastAsian] : cases) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(detail::LocaleIsEastAsian(LookupIn({{"LANG", locale}})), eastAsian);
  }
}

// InitModesFromEnvironment reads the real process environment and sets the modes WideAmbiguous and
// NarrowBoxDrawing report, so the test saves TERM first and restores it afterwards.
TEST(ModeDetection, InitReadsTheProcessEnvironment) {
  const char* term = std::getenv("TERM");
  const std::optional<std::string> savedTerm = term ? std::optional<std::string>(term) : std::nullopt;
  ::setenv(kOverride, "yes", 1);
  ::setenv("TERM", "xterm", 1);
  InitModesFromEnvironment();
  EXPECT_TRUE(WideAmbiguous());
  EXPECT_TRUE(NarrowBoxDrawing());
  ::setenv(kOverride, "no", 1);
  // Only the override changes between the two calls: with "no" both modes go off even though TERM
  // is still xterm.
  InitModesFromEnvironment();
  EXPECT_FALSE(WideAmbiguous());
  EXPECT_FALSE(NarrowBoxDrawing());
  ::unsetenv(kOverride);
  if (savedTerm) {
    ::setenv("TERM", savedTerm->c_str(), 1);
  } else {
    ::unsetenv("TERM");
  }
  // Puts a default-constructed Modes back, so later tests in the same process do not inherit the
  // modes left by the last call.
  detail::SetModes({});
}

}  // namespace
}  // namespace textwidth
