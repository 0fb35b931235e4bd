// Black-box runs of the built program: arguments in, standard output, standard error and exit status
// out, byte for byte. The fetch path runs a build aimed at a closed loopback port.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "support/process_runner.h"

namespace {

using testsupport::ProcessResult;
using testsupport::RunProcess;

// Paths of two builds: kRefused fetches from a closed loopback port and carries the author values
// in kRefusedAuthor, while kShipped carries the SHIPPED_* values.
const std::string kShipped = SHIPPED_PROGRAM;
const std::string kRefused = REFUSED_PROGRAM;

// The usage text names the program as invoked, then lists -author with an empty description line.
std::string Help(const std::string& invocation) { return "Usage of " + invocation + ":\n  -author\n    \t\n"; }

// Built byte for byte: a welcome line with the website, a 40-dash rule, three labelled lines in
// Chinese and a closing rule.
std::string AuthorScreen(const std::string& website, const std::string& im, const std::string& email) {
  const std::string rule(40, '-');
  return "welcome to our website " + website + "\n" + rule + "\n软件名称：Tesqual\n腾讯扣扣：" + im + "\n电子邮箱：" +
         email + "\n" + rule + "\n";
}

const std::string kRefusedAuthor = AuthorScreen("https://author.example", "12345", "author@example.org");

// The program path becomes argv[0], which the help and error texts repeat.
ProcessResult Launch(const std::string& program, std::vector<std::string> args) {
  args.insert(args.begin(), program);
  return RunProcess(args);
}

// A failed fetch writes nothing to standard output and still exits 0; standard error must be
// exactly one CRLF-ended line with a timestamp, the request URL on port 1 and the refused
// connection.
void ExpectFailedFetch(const ProcessResult& r) {
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 0);
  static const std::regex kLine(
      R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d 获取工商银行牌价错误：Post "https://127\.0\.0\.1:1/exchanges/ns/getLatest": )"
      R"(dial tcp 127\.0\.0\.1:1: connect: connection refused\r\n)");
  EXPECT_TRUE(std::regex_match(r.err, kLine)) << r.err;
}

// Every spelling that leaves -author true shows the screen: the last occurrence wins, a bare
// -author does not take a following 'false', and words after '--' are not parsed as flags.
TEST(CliTest, AuthorScreenForEveryTrueSpelling) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-author"},
                                                                                    {"--author"},
                                                                                    {"-author=true"},
                                                                                    {"-author=1"},
                                                                                    {"-author=T"},
                                                                                    {"-author", "false"},
                                                                                    {"-author=false", "-author"},
                                                                                    {"-author", "--", "-nonsense"}}) {
    const ProcessResult r = Launch(kRefused, args);
    EXPECT_EQ(r.out, kRefusedAuthor) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_EQ(r.exitCode, 0) << args[0];
  }
}

// Compared with the settings built into the shipped program, not with fixed text.
TEST(CliTest, ShippedBuildShowsItsOwnAuthorSettings) {
  const ProcessResult r = Launch(kShipped, {"-author"});
  EXPECT_EQ(r.out, AuthorScreen(SHIPPED_WEBSITE, SHIPPED_IM, SHIPPED_EMAIL));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
}

// Parsing stops at '--' or at the first non-flag word ('report', '-'), so a later -author is never
// seen; an explicit false, also as the last occurrence, keeps the fetch path.
TEST(CliTest, FetchPathWhenTheOptionIsOffOrNeverSeen) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{},
                                                                                    {"-author=false"},
                                                                                    {"-author=0"},
                                                                                    {"report", "-author"},
                                                                                    {"--", "-author"},
                                                                                    {"-", "-author"},
                                                                                    {"-author", "-author=false"}}) {
    // An empty argument list shows as (none) in failures.
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    ExpectFailedFetch(Launch(kRefused, args));
  }
}

// Help spelled with one or two dashes, even with a value, goes to standard error and exits 0.
TEST(CliTest, HelpRequestsExitZeroWithHelpOnStandardError) {
  for (const std::string arg : {"-h", "-help", "--help", "--h", "-h=1", "-help=x"}) {
    const ProcessResult r = Launch(kShipped, {arg});
    EXPECT_EQ(r.out, "") << arg;
    EXPECT_EQ(r.err, Help(kShipped)) << arg;
    EXPECT_EQ(r.exitCode, 0) << arg;
  }
}

// Each rejected argument gives one message line, then help, on standard error, and exits 2. The
// cases pin how values are quoted (control and invalid bytes escaped, valid non-ASCII kept), that
// two dashes are reported as one, that names are case-sensitive, and that three dashes or an empty
// name are bad syntax.
TEST(CliTest, OptionErrorsGiveMessageThenHelpAndExitTwo) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-author=yes"}, "invalid boolean value \"yes\" for -author: parse error"},
      {{"-author="}, "invalid boolean value \"\" for -author: parse error"},
      {{"-author=\x01\xff"}, "invalid boolean value \"\\x01\\xff\" for -author: parse error"},
      {{"-author=a\tb"}, "invalid boolean value \"a\\tb\" for -author: parse error"},
      {{"-author=是"}, "invalid boolean value \"是\" for -author: parse error"},
      {{"-x=1"}, "flag provided but not defined: -x"},
      {{"--verbose"}, "flag provided but not defined: -verbose"},
      {{"-Author"}, "flag provided but not defined: -Author"},
      {{"---author"}, "bad flag syntax: ---author"},
      {{"-=x"}, "bad flag syntax: -=x"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = Launch(kShipped, c.args);
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.message + "\n" + Help(kShipped)) << c.args[0];
    EXPECT_EQ(r.exitCode, 2) << c.args[0];
  }
}

TEST(CliTest, HelpNamesTheInvocationExactlyAsGiven) {
  // argv[0] is the path run, so a relative path stays relative.
  testsupport::ProcessOptions options;
  // The directory holding the built program, so that the relative path names it.
  const std::string dir = kShipped.substr(0, kShipped.find_last_of('/'));
  options.workingDirectory = dir;
  // Calls RunProcess directly, not Launch, so argv[0] stays relative.
  const ProcessResult r = RunProcess({"./tesqual", "-h"}, options);
  EXPECT_EQ(r.err, Help("./tesqual"));
}

TEST(CliTest, FailureLineUsesTheLocalTimeZone) {
  // A zone eight hours east of UTC, written as a POSIX rule so no zone database is needed.
  testsupport::ProcessOptions options;
  options.environment = std::vector<std::string>{"TZ=CST-8"};
  // Local time in this zone is UTC plus eight hours; the clock read before and after the run
  // bounds the timestamp the program could have written.
  const std::time_t before = std::time(nullptr) + 8 * 3600;
  const ProcessResult r = RunProcess({kRefused}, options);
  const std::time_t after = std::time(nullptr) + 8 * 3600;
  ExpectFailedFetch(r);
  bool matched = false;
  // Tries each second in that window as a prefix of standard error.
  for (std::time_t t = before; t <= after && !matched; ++t) {
    std::tm shifted{};
    gmtime_r(&t, &shifted);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &shifted);
    matched = r.err.rfind(stamp, 0) == 0;
  }
  EXPECT_TRUE(matched) << r.err;
}

TEST(CliTest, ClosedPipeEndsTheProcessBySigpipe) {
  testsupport::ProcessOptions options;
  options.stdoutReaderGone = true;
  // The run must end by SIGPIPE, not by an exit status, with nothing on standard error.
  const ProcessResult r = RunProcess({kShipped, "-author"}, options);
  EXPECT_EQ(r.signal, SIGPIPE);
  EXPECT_EQ(r.err, "");
}

}  // namespace
