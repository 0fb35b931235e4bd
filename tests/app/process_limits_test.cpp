// The program under the limits a parent can set: a file-size limit on the files its output goes to,
// and an address-space limit. Neither may end the run by a signal: a write past the file-size limit
// fails and is ignored like any failed write, and memory that runs out ends the fetch in one failure
// line, with whole lines on standard output.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process_runner.h"
#include "support/program_port.h"
#include "support/scripted_reply.h"
#include "support/tls_test_server.h"

namespace {

using testsupport::ProcessOptions;
using testsupport::ProcessResult;
using testsupport::TlsTestServer;

// A reply of two records: its report is 700 bytes or so, well past the 200 let through below.
const std::string kTwoRecords =
    R"({"code":0,"data":[)"
    R"({"currencyCHName":"美元","currencyENName":"USD","foreignBuy":"712.34","foreignSell":"715.35",)"
    R"("cashBuy":"706.55","cashSell":"715.35","publishDate":"2024-01-02","publishTime":"09:30:00"},)"
    R"({"currencyCHName":"日元","currencyENName":"JPY","foreignBuy":"4.8621","foreignSell":"4.8989",)"
    R"("cashBuy":"4.7110","cashSell":"4.8989","publishDate":"2024-01-02","publishTime":"09:30:00"}]})";

// A reply within every bound of the client (1 MiB) whose records take about a hundred times that
// once decoded: each "{}" becomes a record of ten empty texts.
std::string EmptyRecordsReply() {
  std::string json = R"({"code":0,"data":[{})";
  while (json.size() < 1024 * 1024 - 8) json += ",{}";
  return json + "]}";
}

testsupport::ServerIdentity Identity() {
  return {testsupport::ReadFile(E2E_PKI "/server-chain.pem"), testsupport::ReadFile(E2E_PKI "/server-key.pem")};
}

// Runs the test build against a local server that gives every connection `json`.
class LimitedRun {
 public:
  explicit LimitedRun(const std::string& json)
      : server_(Identity(), testsupport::InOrder({testsupport::JsonReply(json)})) {}

  ProcessResult Run(ProcessOptions options) const {
    options.environment = testsupport::EnvironmentWith({testsupport::RateServicePortSetting(server_.port())});
    return testsupport::RunProcess({E2E_PROGRAM}, options);
  }

 private:
  TlsTestServer server_;
};

bool IsFailureLine(const std::string& err, const std::string& reason) {
  static const std::regex kStamp(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )");
  const std::string tail = "获取工商银行牌价错误：" + reason + "\r\n";
  return err.size() > tail.size() && err.compare(err.size() - tail.size(), tail.size(), tail) == 0 &&
         std::regex_match(err.substr(0, err.size() - tail.size()), kStamp);
}

TEST(FileSizeLimit, TableStopsAtTheLimitAndTheRunEndsNormally) {
  const LimitedRun run(kTwoRecords);
  ProcessOptions options;
  options.outputsToFiles = true;
  const ProcessResult whole = run.Run(options);
  ASSERT_EQ(whole.err, "");
  ASSERT_GT(whole.out.size(), 200u);
  for (const unsigned long long limit : {0ull, 200ull}) {
    options.fileSizeLimit = limit;
    const ProcessResult r = run.Run(options);
    EXPECT_EQ(r.signal, 0) << limit;
    EXPECT_EQ(r.exitCode, 0) << limit;
    EXPECT_EQ(r.out, whole.out.substr(0, limit)) << limit;
    EXPECT_EQ(r.err, "") << limit;
  }
}

TEST(FileSizeLimit, FailureLineStopsAtTheLimitAndTheRunEndsNormally) {
  ProcessOptions options;
  options.outputsToFiles = true;
  const ProcessResult whole = testsupport::RunProcess({REFUSED_PROGRAM}, options);
  ASSERT_TRUE(IsFailureLine(whole.err, R"(Post "https://127.0.0.1:1/exchanges/ns/getLatest": )"
                                       "dial tcp 127.0.0.1:1: connect: connection refused"))
      << whole.err;
  for (const unsigned long long limit : {0ull, 30ull}) {
    options.fileSizeLimit = limit;
    const ProcessResult r = testsupport::RunProcess({REFUSED_PROGRAM}, options);
    EXPECT_EQ(r.signal, 0) << limit;
    EXPECT_EQ(r.exitCode, 0) << limit;
    EXPECT_EQ(r.out, "") << limit;
    EXPECT_EQ(r.err, whole.err.substr(0, limit)) << limit;
  }
}

// AddressSanitizer reserves terabytes of address space for its shadow memory: no limit fits it.
#if defined(__SANITIZE_ADDRESS__)
#define TESQUAL_ADDRESS_SPACE_LIMITS_APPLY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESQUAL_ADDRESS_SPACE_LIMITS_APPLY 0
#endif
#endif
#ifndef TESQUAL_ADDRESS_SPACE_LIMITS_APPLY
#define TESQUAL_ADDRESS_SPACE_LIMITS_APPLY 1
#endif

constexpr unsigned long long kMiB = 1024 * 1024;

TEST(AddressSpaceLimit, DecodingPastTheLimitIsOneFailureLine) {
  if (!TESQUAL_ADDRESS_SPACE_LIMITS_APPLY) GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
  ProcessOptions options;
  options.addressSpaceLimit = 100 * kMiB;
  // The limit leaves room for everything a small reply needs, the connection and TLS included ...
  const ProcessResult small = LimitedRun(kTwoRecords).Run(options);
  ASSERT_EQ(small.err, "");
  ASSERT_EQ(small.exitCode, 0);
  // ... but not for the records of this one.
  const ProcessResult r = LimitedRun(EmptyRecordsReply()).Run(options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(IsFailureLine(r.err, "cannot allocate memory")) << r.err.substr(0, 500);
}

// Memory running out at any point of a run (the decoder, the table's layout, its lines): the run
// ends normally, standard output holds only whole lines, and a shortfall is told in one failure line.
TEST(AddressSpaceLimit, NoLimitTearsALineOrEndsTheRunBySignal) {
  if (!TESQUAL_ADDRESS_SPACE_LIMITS_APPLY) GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
  const LimitedRun run(EmptyRecordsReply());
  // The table's layout needs less than decoding did, so the window where the table runs short is
  // narrow: the steps are small.
  for (unsigned long long limit = 100 * kMiB; limit <= 400 * kMiB; limit += kMiB / 2) {
    ProcessOptions options;
    options.addressSpaceLimit = limit;
    options.timeout = std::chrono::seconds(60);
    const ProcessResult r = run.Run(options);
    const std::string trace = std::to_string(limit / 1024) + " KiB";
    EXPECT_EQ(r.signal, 0) << trace;
    EXPECT_EQ(r.exitCode, 0) << trace;
    EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << trace;
    if (r.err.empty()) break;  // enough memory for the whole run: higher limits change nothing
    EXPECT_TRUE(IsFailureLine(r.err, "cannot allocate memory")) << trace << ": " << r.err.substr(0, 500);
  }
}

}  // namespace
