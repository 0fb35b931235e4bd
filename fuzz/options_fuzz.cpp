// libFuzzer target for the command line. The input is an argument vector, its arguments separated by
// NUL bytes (as they would be in /proc/self/cmdline). Whatever the arguments, the parser must give one
// of its three outcomes, and an error message must have one of its three forms; a quoted value must be
// printable, valid UTF-8 and must stand for exactly the bytes of the value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "fuzz_support.h"
#include "text/quote.h"

namespace {

using fuzz::Require;

std::vector<std::string_view> SplitAtNul(std::string_view input) {
  std::vector<std::string_view> args;
  if (input.empty()) return args;
  for (;;) {
    const std::size_t nul = input.find('\0');
    args.push_back(input.substr(0, nul));
    if (nul == std::string_view::npos) return args;
    input.remove_prefix(nul + 1);
  }
}

std::optional<std::uint32_t> Hex(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char c : digits) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

// The bytes a quoted text stands for, or nothing when it is not a well-formed quoted text: in double
// quotes, printable and valid UTF-8 between them, every backslash starting one known escape.
std::optional<std::string> Unquote(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  if (!fuzz::IsValidUtf8(quoted)) return std::nullopt;
  const std::string_view body = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size();) {
    const auto b = static_cast<unsigned char>(body[i]);
    if (b < 0x20 || b == 0x7F) return std::nullopt;  // a control byte shown as it is
    if (b == 0xC2 && i + 1 < body.size() && static_cast<unsigned char>(body[i + 1]) <= 0x9F) {
      return std::nullopt;  // a C1 control shown as it is
    }
    if (b == '"') return std::nullopt;  // an unescaped quote inside
    if (b != '\\') {
      out += body[i++];
      continue;
    }
    if (i + 1 >= body.size()) return std::nullopt;
    const char kind = body[i + 1];
    static constexpr std::string_view kNamed = "abfnrtv";
    static constexpr char kNamedBytes[] = {'\a', '\b', '\f', '\n', '\r', '\t', '\v'};
    if (kind == '"' || kind == '\\') {
      out += kind;
      i += 2;
    } else if (kNamed.find(kind) != std::string_view::npos) {
      out += kNamedBytes[kNamed.find(kind)];
      i += 2;
    } else if (kind == 'x' || kind == 'u' || kind == 'U') {
      const std::size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : 8;
      if (i + 2 + digits > body.size()) return std::nullopt;
      const auto value = Hex(body.substr(i + 2, digits));
      if (!value) return std::nullopt;
      if (kind == 'x') {
        out += static_cast<char>(*value);
      } else {
        if (*value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return std::nullopt;
        fuzz::AppendUtf8(out, *value);
      }
      i += 2 + digits;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

void CheckQuoted(std::string_view value) {
  const std::string quoted = text::QuoteText(value);
  const std::optional<std::string> back = Unquote(quoted);
  Require(back.has_value(), "a quoted text is not double-quoted, printable, valid UTF-8 with known escapes", quoted);
  Require(*back == value, "a quoted text does not stand for the bytes of the value", quoted);
}

bool IsBooleanText(std::string_view value) {
  for (const std::string_view text :
       {"1", "t", "T", "true", "TRUE", "True", "0", "f", "F", "false", "FALSE", "False"}) {
    if (value == text) return true;
  }
  return false;
}

// Whether `arg` is written as an option named `name`, with one or two hyphens and maybe "=" and a value.
bool SpellsOption(std::string_view arg, std::string_view name) {
  for (const std::string_view hyphens : {"-", "--"}) {
    if (!arg.starts_with(hyphens)) continue;
    const std::string_view rest = arg.substr(hyphens.size());
    if (rest == name || (rest.starts_with(name) && rest.size() > name.size() && rest[name.size()] == '=')) {
      return true;
    }
  }
  return false;
}

void CheckError(std::string_view message, const std::vector<std::string_view>& args) {
  constexpr std::string_view kSyntax = "bad flag syntax: ";
  constexpr std::string_view kUndefined = "flag provided but not defined: -";
  constexpr std::string_view kValuePrefix = "invalid boolean value ";
  constexpr std::string_view kValueSuffix = " for -author: parse error";
  bool matched = false;
  for (const std::string_view arg : args) {
    if (message.starts_with(kSyntax) && message.substr(kSyntax.size()) == arg) {
      // The argument as typed: three or more hyphens, or "=" right after the hyphens.
      const std::string_view rest = arg.substr(arg.starts_with("--") ? 2 : 1);
      Require(arg.starts_with("-") && (rest.empty() || rest[0] == '-' || rest[0] == '='),
              "a syntax error names an argument of valid syntax", message);
      matched = true;
    } else if (message.starts_with(kUndefined)) {
      const std::string_view name = message.substr(kUndefined.size());
      if (SpellsOption(arg, name)) {
        Require(!name.empty() && name[0] != '-' && name != "author" && name != "h" && name != "help" &&
                    name.find('=') == std::string_view::npos,
                "an undefined-flag error names a known or malformed name", message);
        matched = true;
      }
    } else if (message.starts_with(kValuePrefix) && message.ends_with(kValueSuffix) &&
               message.size() >= kValuePrefix.size() + kValueSuffix.size()) {
      const std::string_view quoted =
          message.substr(kValuePrefix.size(), message.size() - kValuePrefix.size() - kValueSuffix.size());
      const std::optional<std::string> value = Unquote(quoted);
      Require(value.has_value(), "the value in a boolean error is not a well-formed quoted text", message);
      Require(!IsBooleanText(*value), "a boolean error names an accepted value", message);
      for (const std::string_view hyphens : {"-author=", "--author="}) {
        if (arg.starts_with(hyphens) && arg.substr(hyphens.size()) == *value) matched = true;
      }
    }
  }
  Require(matched, "the error message has none of the three forms, or names no argument given", message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> args = SplitAtNul(input);

  const auto parsed = app::ParseOptions(args);
  if (!parsed.ok()) {
    CheckError(parsed.error().text, args);
  } else if (parsed.value().action == app::Options::Action::kHelp) {
    Require(!parsed.value().author, "a help request carries a result", input);
  } else {
    Require(parsed.value().action == app::Options::Action::kRun, "the outcome is none of run, help and error", input);
  }

  // The quoting on its own, for every argument and for the whole input.
  for (const std::string_view arg : args) CheckQuoted(arg);
  CheckQuoted(input);

  const std::string help = app::HelpText(args.empty() ? std::string_view{} : args.front());
  Require(help.ends_with(":\n  -author\n    \t\n"), "the help text does not end in its two fixed lines", help);
  return 0;
}
