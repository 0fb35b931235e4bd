// Width modes: set once from the environment at start-up, read by every measurement.
#include "textwidth/detail/modes.h"

#include <array>
#include <atomic>
#include <string_view>

#include "textwidth/textwidth.h"

namespace textwidth {
namespace {

// Written before any reader exists; atomics only so that tests may switch modes between cases.
std::atomic<bool> gWideAmbiguous{false};
std::atomic<bool> gNarrowBoxDrawing{false};

// Matched whole against lowercased TERM_PROGRAM and TERM; TerminalIsModern adds substring checks
// on TERM.
constexpr std::array<std::string_view, 19> kModernTerminals = {
    "vscode",
    "visual studio code",
    "iterm.app",
    "iterm2",
    "windows terminal",
    "windowsterminal",
    "alacritty",
    "kitty",
    "hyper",
    "tabby",
    "terminus",
    "fluentterminal",
    "warp",
    "ghostty",
    "rio",
    "jetbrains-jediterm",
    "xterm-kitty",
    "xterm-ghostty",
    "wezterm",
};

// Tested as prefixes of the lowercased language name, so 'ja_JP' and 'japanese' both match, as
// does any name starting with 'zh' or 'ko'.
constexpr std::array<std::string_view, 10> kEastAsianLanguagePrefixes = {
    "zh", "ja", "ko", "chi", "zho", "jpn", "kor", "chinese", "japanese", "korean",
};

// Compared whole with each '_'-separated part after the first '_'.
constexpr std::array<std::string_view, 8> kEastAsianRegions = {"cn", "tw", "hk", "mo", "jp", "kr", "kp", "sg"};

template <std::size_t N>
bool IsOneOf(std::string_view value, const std::array<std::string_view, N>& names) {
  for (std::string_view name : names) {
    if (value == name) return true;
  }
  return false;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

namespace detail {

// Modern when TERM_PROGRAM is listed, when any of three marker variables is non-empty, or when
// TERM is listed or contains screen, tmux, or xterm other than xterm-mono: TERM=xterm-256color
// counts, TERM=xterm-mono does not.
bool TerminalIsModern(const EnvLookup& env) {
  if (IsOneOf(LowerCased(ValueOrEmpty(env, "TERM_PROGRAM")), kModernTerminals)) return true;
  for (std::string_view name : {"TERM_PROGRAM_WSL", "VTE_VERSION", "ALACRITTY_LOG"}) {
    if (!ValueOrEmpty(env, name).empty()) return true;
  }
  const std::string term = LowerCased(ValueOrEmpty(env, "TERM"));
  return IsOneOf(term, kModernTerminals) || (Contains(term, "xterm") && !Contains(term, "xterm-mono")) ||
         Contains(term, "screen") || Contains(term, "tmux");
}

bool LocaleIsEastAsian(const EnvLookup& env) {
  std::string value;
  // The first non-empty of the three variables decides; C and POSIX count as not East Asian.
  for (std::string_view name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    value = ValueOrEmpty(env, name);
    if (!value.empty()) break;
  }
  if (value.empty() || value == "C" || value == "POSIX") return false;

  std::string_view name = value;
  // Codeset and modifier are cut: 'zh_CN.UTF-8' leaves 'zh_CN', and 'en_US@euro' leaves 'en_US'.
  name = name.substr(0, name.find('.'));
  name = name.substr(0, name.find('@'));
  const std::string lowered = LowerCased(name);
  for (std::string_view prefix : kEastAsianLanguagePrefixes) {
    if (std::string_view(lowered).starts_with(prefix)) return true;
  }

  // Region parts: everything after the first "_", each part on its own.
  std::string_view rest = lowered;
  std::size_t cut = rest.find('_');
  if (cut == std::string_view::npos) return false;
  rest.remove_prefix(cut + 1);
  // 'en_SG' matches only here, through 'sg'; 'x_y_hk' tries 'y' then 'hk'.
  while (true) {
    cut = rest.find('_');
    if (IsOneOf(rest.substr(0, cut), kEastAsianRegions)) return true;
    if (cut == std::string_view::npos) return false;
    rest.remove_prefix(cut + 1);
  }
}

// A recognised on or off value of the override variable wins; otherwise ambiguous characters are
// wide only for an East Asian locale on a terminal not judged modern. Box drawing therefore
// narrows only when the override turns wide mode on in a modern terminal.
Modes DetectModes(const EnvLookup& env) {
  const bool modern = TerminalIsModern(env);
  Modes modes;
  // Any other value, empty included, falls through to detection.
  const std::string override = LowerCased(ValueOrEmpty(env, kWideAmbiguousVariable));
  if (override == "1" || override == "on" || override == "true" || override == "yes") {
    modes.wideAmbiguous = true;
  } else if (override == "0" || override == "off" || override == "false" || override == "no") {
    modes.wideAmbiguous = false;
  } else {
    modes.wideAmbiguous = !modern && LocaleIsEastAsian(env);
  }
  modes.narrowBoxDrawing = modes.wideAmbiguous && modern;
  return modes;
}

void SetModes(Modes modes) {
  // Each flag is stored and loaded on its own; nothing orders one store relative to the other.
  gWideAmbiguous.store(modes.wideAmbiguous, std::memory_order_relaxed);
  gNarrowBoxDrawing.store(modes.narrowBoxDrawing, std::memory_order_relaxed);
}

}  // namespace detail

// Reads the real process environment; UseModes may overwrite the result later.
void InitModesFromEnvironment() { detail::SetModes(detail::DetectModes(detail::ProcessEnvironment())); }

bool WideAmbiguous() { return gWideAmbiguous.load(std::memory_order_relaxed); }

bool NarrowBoxDrawing() { return gNarrowBoxDrawing.load(std::memory_order_relaxed); }

}  // namespace textwidth
