// The whole program against a local rate service: a build of the same sources whose host setting
// points at a loopback port and whose only trusted root is the tests' own CA.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <regex>
#include <sstream>
#include <thread>

#include "support/expected_report.h"
#include "support/files.h"
#include "support/process_runner.h"
#include "support/program_port.h"
#include "support/scripted_reply.h"
#include "support/tls_test_server.h"

namespace {

using testsupport::HttpReply;
using testsupport::JsonReply;
using testsupport::ProcessResult;
using testsupport::Reply;
using testsupport::TlsTestServer;

using testsupport::ReadFile;

const std::string kProgram = E2E_PROGRAM;

testsupport::ServerIdentity ServerIdentity() {
  return {ReadFile(E2E_PKI "/server-chain.pem"), ReadFile(E2E_PKI "/server-key.pem")};
}

// The environment that aims the test build at `server`.
std::vector<std::string> EnvironmentFor(const TlsTestServer& server) {
  return testsupport::EnvironmentWith({testsupport::RateServicePortSetting(server.port())});
}

// Runs the test build against `server` with the given options.
ProcessResult RunAgainst(const TlsTestServer& server, testsupport::ProcessOptions options = {}) {
  options.environment = EnvironmentFor(server);
  return testsupport::RunProcess({kProgram}, options);
}

// Replaces a forked child by the test build aimed at `server`; the environment is made before the
// fork, since the child of a process with threads may only call what is safe after fork.
class ProgramImage {
 public:
  explicit ProgramImage(const TlsTestServer& server) : environment_(EnvironmentFor(server)) {
    for (auto& variable : environment_) pointers_.push_back(variable.data());
    pointers_.push_back(nullptr);
  }
  [[noreturn]] void Exec() const {
    char* const argv[] = {const_cast<char*>(kProgram.c_str()), nullptr};
    execve(kProgram.c_str(), argv, pointers_.data());
    _exit(127);
  }

 private:
  std::vector<std::string> environment_;
  std::vector<char*> pointers_;
};

const std::string kTwoRecords =
    R"({"code":0,"message":"success","data":[)"
    R"({"currencyType":"14","currencyCHName":"美元","currencyENName":"USD","reference":"","foreignBuy":"712.34",)"
    R"("foreignSell":"715.35","cashBuy":"706.55","cashSell":"715.35","publishDate":"2024-01-02","publishTime":"09:30:00"},)"
    R"({"currencyType":"27","currencyCHName":"日元","currencyENName":"JPY","reference":"","foreignBuy":"4.8621",)"
    R"("foreignSell":"4.8989","cashBuy":"4.7110","cashSell":"4.8989","publishDate":"2024-01-02","publishTime":"09:30:00"}]})";

class EndToEndTest : public ::testing::Test {
 protected:
  // Serves `replies` in connection order on a free port.
  void Serve(std::vector<Reply> replies) {
    server_ = std::make_unique<TlsTestServer>(ServerIdentity(), testsupport::InOrder(std::move(replies)));
  }

  // Runs the test build aimed at the server of Serve().
  ProcessResult RunProgram(testsupport::ProcessOptions options = {}) const { return RunAgainst(*server_, options); }

  std::unique_ptr<TlsTestServer> server_;
};

TEST_F(EndToEndTest, TwoRecordsGiveTheReportByteForByte) {
  Serve({JsonReply(kTwoRecords)});
  const ProcessResult r = RunProgram();
  EXPECT_EQ(r.out, reporttest::kTwoRecordReport);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(server_->requests().size(), 1u);
  EXPECT_EQ(
      server_->requests()[0].rfind(
          "POST /exchanges/ns/getLatest HTTP/1.1\r\nHost: localhost:" + std::to_string(server_->port()) + "\r\n", 0),
      0u);
}

TEST_F(EndToEndTest, RealisticReplyOfTwentySevenCurrencies) {
  Serve({JsonReply(ReadFile(TESTS_DATA "/realistic_reply.json"))});
  const ProcessResult r = RunProgram();
  EXPECT_EQ(r.out, ReadFile(TESTS_DATA "/realistic_report.txt"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(EndToEndTest, EmptyListGivesHeaderOnlyTableAndNotes) {
  Serve({JsonReply(R"({"code":0,"message":"success","data":[]})")});
  const ProcessResult r = RunProgram();
  EXPECT_EQ(r.out, reporttest::kEmptyReport);
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(EndToEndTest, GzipReplyIsDecodedTransparently) {
  Serve({HttpReply(200, {{"Content-Type", "application/json"}, {"Content-Encoding", "GZIP"}},
                   testsupport::Gzip(kTwoRecords))});
  const ProcessResult r = RunProgram();
  EXPECT_EQ(r.out, reporttest::kTwoRecordReport);
  EXPECT_EQ(r.err, "");
}

TEST_F(EndToEndTest, RedirectIsFollowed) {
  Serve({testsupport::RedirectReply(302, "/exchanges/ns/moved"), JsonReply(kTwoRecords)});
  const ProcessResult r = RunProgram();
  EXPECT_EQ(r.out, reporttest::kTwoRecordReport);
  ASSERT_EQ(server_->requests().size(), 2u);
  EXPECT_EQ(server_->requests()[1].rfind("GET /exchanges/ns/moved HTTP/1.1\r\n", 0), 0u);
}

TEST_F(EndToEndTest, FailedFetchWritesOneFailureLineAndNothingElse) {
  const std::string body = R"({"code":-1,"message":"系统繁忙","data":null})";
  Serve({HttpReply(503, {{"Content-Type", "application/json"}}, body)});
  const ProcessResult r = RunProgram();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 0);
  const std::regex line(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d 获取工商银行牌价错误：resp code is -1, body is )" +
                        std::regex_replace(body, std::regex(R"([\[\]{}().*+?^$|\\])"), R"(\$&)") + "\r\n");
  EXPECT_TRUE(std::regex_match(r.err, line)) << r.err;
}

TEST_F(EndToEndTest, HtmlErrorPageFailsWithTheSyntaxError) {
  Serve({HttpReply(404, {{"Content-Type", "text/html"}}, "<html><body>Not Found</body></html>")});
  const ProcessResult r = RunProgram();
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("获取工商银行牌价错误：invalid character '<' looking for beginning of value\r\n"),
            std::string::npos)
      << r.err;
}

TEST_F(EndToEndTest, ReaderGoneBeforeTheFirstLineEndsTheProcessBySigpipe) {
  Serve({JsonReply(kTwoRecords)});
  testsupport::ProcessOptions options;
  options.stdoutReaderGone = true;
  const ProcessResult r = RunProgram(options);
  EXPECT_EQ(r.signal, SIGPIPE);
  EXPECT_EQ(r.err, "");
}

// A reply of many rows, so that the table outgrows a pipe's buffer.
std::string ManyRecords(int count) {
  std::string json = R"({"code":0,"data":[)";
  for (int i = 0; i < count; ++i) {
    json += std::string(i ? "," : "") + R"({"currencyCHName":"美元","currencyENName":"USD","foreignBuy":")" +
            std::to_string(i) + R"(","publishDate":"2026-12-16","publishTime":"09:30:00"})";
  }
  return json + "]}";
}

TEST_F(EndToEndTest, PipeIntoHeadEndsTheProcessBySigpipe) {
  // The program is still writing when head has read its one line and gone.
  Serve({JsonReply(ManyRecords(4000))});
  testsupport::ProcessOptions options;
  options.environment = EnvironmentFor(*server_);
  const ProcessResult r = testsupport::RunProcess(
      {"/bin/bash", "-c", "\"$0\" | head -n 1; echo \"status ${PIPESTATUS[0]}\" >&2", kProgram}, options);
  EXPECT_EQ(r.out, "+------+------+------------+------------+------------+------------+---------------------+\n");
  EXPECT_EQ(r.err, "status " + std::to_string(128 + SIGPIPE) + "\n");
}

// A caller may hand the program a non-blocking pipe and read it late: every row still arrives.
TEST_F(EndToEndTest, NonBlockingPipeReadLateGetsEveryLine) {
  Serve({JsonReply(ManyRecords(4000))});
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  const ProgramImage program(*server_);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
    program.Exec();
  }
  close(fds[1]);
  usleep(300 * 1000);  // late, so that the pipe fills up while the program writes
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Top rule, header, header rule, 4,000 rows, bottom rule and the three notes.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4000 + 4 + 3);
  EXPECT_NE(out.find("| 美元 | USD  | 3999 "), std::string::npos);
  EXPECT_TRUE(out.ends_with("成交价以各地分行实际交易汇率为准。\n"));
}

// Runs the program with standard output on a pseudo-terminal in raw mode, so the bytes read from
// the terminal's master side are exactly the bytes the program wrote.
std::string OutputOnTerminal(const TlsTestServer& server) {
  int master = -1;
  termios raw{};
  cfmakeraw(&raw);
  const ProgramImage program(server);
  const pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
    program.Exec();
  }
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has ended and closed the terminal
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

TEST_F(EndToEndTest, TerminalGetsTheSameBytesAsAFile) {
  Serve({JsonReply(kTwoRecords), JsonReply(kTwoRecords)});
  const std::string onTerminal = OutputOnTerminal(*server_);
  const ProcessResult toPipe = RunProgram();
  EXPECT_EQ(onTerminal, reporttest::kTwoRecordReport);
  EXPECT_EQ(toPipe.out, onTerminal);
}

// Two suites on one machine: each test server takes a free port and the program is told it, so two
// servers serve two runs at once, and a listener on the port these tests once used is in nobody's way.
TEST(EndToEndPorts, TwoServersAtOnceEachServeTheirOwnRun) {
  constexpr std::uint16_t kFormerFixedPort = 18443;
  const int stranger = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(kFormerFixedPort);
  // Taken already means someone listens there, which serves as well.
  if (bind(stranger, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    ASSERT_EQ(listen(stranger, 8), 0);
  }

  const TlsTestServer full(ServerIdentity(), testsupport::InOrder({JsonReply(kTwoRecords)}));
  const TlsTestServer empty(ServerIdentity(),
                            testsupport::InOrder({JsonReply(R"({"code":0,"message":"success","data":[]})")}));
  ASSERT_NE(full.port(), empty.port());
  ProcessResult fullRun, emptyRun;
  std::thread other([&] { fullRun = RunAgainst(full); });
  emptyRun = RunAgainst(empty);
  other.join();
  close(stranger);

  EXPECT_EQ(fullRun.out, reporttest::kTwoRecordReport);
  EXPECT_EQ(fullRun.err, "");
  EXPECT_EQ(emptyRun.out, reporttest::kEmptyReport);
  EXPECT_EQ(emptyRun.err, "");
  EXPECT_EQ(full.requests().size(), 1u);
  EXPECT_EQ(empty.requests().size(), 1u);
}

// Only the test builds learn a port from the environment: the shipped program has no such knob, and
// not even the variable's name is in it.
TEST(EndToEndPorts, OnlyTestBuildsReadThePortVariable) {
  const std::string variable = TESQUAL_TEST_PORT_VARIABLE;
  EXPECT_NE(ReadFile(kProgram).find(variable), std::string::npos);
  EXPECT_EQ(ReadFile(SHIPPED_PROGRAM).find(variable), std::string::npos);
}

}  // namespace
