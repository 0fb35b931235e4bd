#include "app/options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "text/quote.h"

namespace app {
namespace {

enum class Outcome { kRun, kHelp, kError };

struct OptionCase {
  std::vector<std::string_view> args;
  Outcome outcome;
  bool author;
  std::string message;
};

// Test names show the command line, escaped.
void PrintTo(const OptionCase& c, std::ostream* os) {
  if (c.args.empty()) *os << "(no arguments)";
  for (std::size_t i = 0; i < c.args.size(); ++i) *os << (i > 0 ? " " : "") << text::EscapeText(c.args[i]);
}

class ParseOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ParseOptionsTest, GivesOutcomeFlagAndMessage) {
  const OptionCase& c = GetParam();
  const auto parsed = ParseOptions(c.args);
  const Outcome outcome = !parsed.ok()                                      ? Outcome::kError
                          : parsed.value().action == Options::Action::kHelp ? Outcome::kHelp
                                                                            : Outcome::kRun;
  EXPECT_EQ(outcome, c.outcome);
  EXPECT_EQ(parsed.ok() && parsed.value().author, c.author);
  EXPECT_EQ(parsed.ok() ? "" : parsed.error().text, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseOptionsTest,
    ::testing::Values(
        OptionCase{{}, Outcome::kRun, false, ""}, OptionCase{{"-author"}, Outcome::kRun, true, ""},
        OptionCase{{"--author"}, Outcome::kRun, true, ""}, OptionCase{{"-author=true"}, Outcome::kRun, true, ""},
        OptionCase{{"-author=1"}, Outcome::kRun, true, ""}, OptionCase{{"-author=T"}, Outcome::kRun, true, ""},
        OptionCase{{"--author=TRUE"}, Outcome::kRun, true, ""}, OptionCase{{"-author=True"}, Outcome::kRun, true, ""},
        OptionCase{{"-author=t"}, Outcome::kRun, true, ""}, OptionCase{{"-author=false"}, Outcome::kRun, false, ""},
        OptionCase{{"-author=0"}, Outcome::kRun, false, ""}, OptionCase{{"-author=f"}, Outcome::kRun, false, ""},
        OptionCase{{"-author=F"}, Outcome::kRun, false, ""}, OptionCase{{"-author=FALSE"}, Outcome::kRun, false, ""},
        OptionCase{{"-author=False"}, Outcome::kRun, false, ""},
        // The next argument is never the option's value: it ends parsing.
        OptionCase{{"-author", "false"}, Outcome::kRun, true, ""},
        OptionCase{{"report", "-author"}, Outcome::kRun, false, ""},
        OptionCase{{"--", "-author"}, Outcome::kRun, false, ""}, OptionCase{{"-", "-author"}, Outcome::kRun, false, ""},
        OptionCase{{"-author", "--", "-x"}, Outcome::kRun, true, ""},
        OptionCase{{"-author", "extra", "-bogus"}, Outcome::kRun, true, ""},
        OptionCase{{"-author=false", "-author"}, Outcome::kRun, true, ""},
        OptionCase{{"-author", "-author=false"}, Outcome::kRun, false, ""},
        OptionCase{{"-h"}, Outcome::kHelp, false, ""}, OptionCase{{"-h=1"}, Outcome::kHelp, false, ""},
        OptionCase{{"--h"}, Outcome::kHelp, false, ""}, OptionCase{{"--help"}, Outcome::kHelp, false, ""},
        OptionCase{{"-help=nonsense"}, Outcome::kHelp, false, ""},
        OptionCase{{"-author", "-help"}, Outcome::kHelp, false, ""},
        OptionCase{{"-author=yes"}, Outcome::kError, false, "invalid boolean value \"yes\" for -author: parse error"},
        OptionCase{{"-author="}, Outcome::kError, false, "invalid boolean value \"\" for -author: parse error"},
        OptionCase{
            {"-author=true="}, Outcome::kError, false, "invalid boolean value \"true=\" for -author: parse error"},
        OptionCase{{"-x=1"}, Outcome::kError, false, "flag provided but not defined: -x"},
        OptionCase{{"--verbose"}, Outcome::kError, false, "flag provided but not defined: -verbose"},
        OptionCase{{"-Author"}, Outcome::kError, false, "flag provided but not defined: -Author"},
        OptionCase{{"-HELP"}, Outcome::kError, false, "flag provided but not defined: -HELP"},
        OptionCase{{"---author"}, Outcome::kError, false, "bad flag syntax: ---author"},
        OptionCase{{"-=x"}, Outcome::kError, false, "bad flag syntax: -=x"},
        OptionCase{{"--=x"}, Outcome::kError, false, "bad flag syntax: --=x"},
        // A syntax error further on is still reached: errors are not deferred.
        OptionCase{{"-author", "---"}, Outcome::kError, false, "bad flag syntax: ---"}));

TEST(HelpTextTest, ThreeLinesTheLastFourSpacesAndATab) {
  EXPECT_EQ(HelpText("./build/tesqual"), "Usage of ./build/tesqual:\n  -author\n    \t\n");
}

}  // namespace
}  // namespace app
