// The whole program against rate services that misbehave on purpose: every case must end within the
// 5-second time-out and a margin, print nothing to standard output, write exactly one failure line,
// exit with status 0, and stay within a memory bound whatever the server sends.
#include <gtest/gtest.h>
#include <malloc.h>
#include <openssl/ssl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/expected_report.h"
#include "support/files.h"
#include "support/process_runner.h"
#include "support/program_port.h"
#include "support/scripted_reply.h"
#include "support/tls_test_server.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ProcessResult;
using testsupport::Reply;
using testsupport::ReplyHead;
using testsupport::Responder;
using testsupport::TlsTestServer;

// Texts that name the test server's port hold this mark; each run puts in the port its server got.
constexpr std::string_view kPortMark = "{port}";
const std::string kUrl = "https://localhost:{port}/exchanges/ns/getLatest";

std::string WithPort(std::string text, std::uint16_t port) {
  for (std::size_t at; (at = text.find(kPortMark)) != std::string::npos;) {
    text.replace(at, kPortMark.size(), std::to_string(port));
  }
  return text;
}

// The time-out is 5 s. The servers hold out for 10 s and more, and the hanging look-up for 12 s, so a
// run that waits for them instead of its deadline ends after this bound, while start-up on a loaded
// machine has 4 s of margin.
constexpr auto kWallBound = 9s;

// A normal run peaks at about 7 MiB (OpenSSL and the trust store). A hostile reply may add at most the
// raw and the decompressed body, 1 MiB each, plus the reader's and zlib's buffers; 64 MiB
// leaves room for allocator slack while any unbounded growth (a 1 GB body, a gzip bomb, a header
// flood) would cross it within a fraction of the time-out.
constexpr long kPeakRssBoundKiB = 64 * 1024;

// AddressSanitizer's shadow memory and quarantine make resident sizes meaningless; they are then
// printed but not checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRssIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRssIsMeaningful = false;
#else
constexpr bool kRssIsMeaningful = true;
#endif
#else
constexpr bool kRssIsMeaningful = true;
#endif

using testsupport::ReadFile;

// The anonymous memory of this process. A forked child counts it in its own peak (Linux keeps the
// peak of the image that execve replaced), so a child's ru_maxrss is the program's own peak only
// when it is larger than this; either way it is an upper bound of the program's peak.
long OwnAnonymousKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
  }
  return -1;
}

// Just under 1 MiB of gzip that inflates to 1000 MiB of zeros (deflate's best ratio). Every MiB of zeros
// compresses to the same bytes after a full flush, so the block is made once and repeated; the
// trailer carries the checksum and length of the whole gigabyte.
const std::string& GzipBomb() {
  static const std::string bomb = [] {
    constexpr int kPieces = 1000;  // 1000 MiB; the raw bytes stay below the 1 MiB bound
    const std::string zeros(1 << 20, '\0');
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("deflateInit2");
    }
    const auto compress = [&](int flush) {
      std::string out(deflateBound(&zs, zeros.size()), '\0');
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      zs.avail_in = flush == Z_FINISH ? 0 : static_cast<uInt>(zeros.size());
      zs.next_out = reinterpret_cast<Bytef*>(out.data());
      zs.avail_out = static_cast<uInt>(out.size());
      deflate(&zs, flush);
      out.resize(out.size() - zs.avail_out);
      return out;
    };
    const std::string first = compress(Z_FULL_FLUSH);  // the gzip header, then the block
    const std::string block = compress(Z_FULL_FLUSH);
    std::string end = compress(Z_FINISH);  // the last, empty block and the trailer
    deflateEnd(&zs);
    if (first.size() <= block.size() || first.compare(first.size() - block.size(), block.size(), block) != 0 ||
        end.size() < 8) {
      throw std::runtime_error("gzip bomb: the flushed blocks differ");
    }
    const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    uLong crc = pieceCrc;
    for (int i = 1; i < kPieces; ++i) crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(zeros.size()));
    const std::uint64_t length = static_cast<std::uint64_t>(kPieces) * zeros.size();
    for (int i = 0; i < 4; ++i) {
      end[end.size() - 8 + i] = static_cast<char>((crc >> (8 * i)) & 0xff);
      end[end.size() - 4 + i] = static_cast<char>((length >> (8 * i)) & 0xff);
    }
    std::string bomb = first;
    for (int i = 1; i < kPieces; ++i) bomb += block;
    return bomb + end;
  }();
  return bomb;
}

// A script that sends `text` one byte every 200 ms.
Reply Trickle(Reply reply, const std::string& text) {
  for (char c : text) reply.Send(std::string(1, c)).Wait(200ms);
  return reply;
}

// Filler for a body far larger than the bound, sent as fast as the client takes it. The client gives
// up after its first MiB, so 2 MiB ready to go stand for any size; more would only swell this process.
Reply Flood(Reply reply) {
  const std::string piece(256 << 10, '7');
  for (int i = 0; i < 8; ++i) reply.Send(piece);
  return reply;
}

// Makes the script of a test server once the port it listens on is known (a redirect to itself names it).
using ScriptForPort = std::function<Responder(std::uint16_t port)>;

ScriptForPort Fixed(Responder responder) {
  return [responder = std::move(responder)](std::uint16_t) { return responder; };
}

struct Scenario {
  std::string name;
  ScriptForPort server;
  std::string failure;               // the failure text after the line's date, time and fixed words; {port} marked
  std::size_t expectedRequests = 0;  // 0: not checked
  bool failureIsPattern = false;     // `failure` is a regular expression (for texts that carry a port)
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

Responder Always(Reply reply) { return testsupport::InOrder({std::move(reply)}); }

std::string Wrapped(const std::string& cause) { return "Post \"" + kUrl + "\": " + cause; }

// A reply head with the given extra header lines, written as they stand, and a body of
// {"code":0} that a 10-byte length would cut to a complete reply.
std::string HeadWithLines(const std::string& lines) {
  return "HTTP/1.1 200 OK\r\n" + lines + "\r\n" + R"({"code":0}{"code":1}    )";
}

// Redirects for ever to the rate URL with credentials in it.
Responder RedirectsWithPassword(std::uint16_t port) {
  return Responder([port](std::size_t connection) {
    return testsupport::RedirectReply(302, "https://user:secret@localhost:" + std::to_string(port) +
                                               "/exchanges/ns/getLatest?hop=" + std::to_string(connection + 1));
  });
}

// A finished chunked body, then trailer lines without end: 8 MiB of them, as fast as they are taken.
Reply EndlessTrailers() {
  Reply reply;
  reply.Send(ReplyHead(200, {{"Transfer-Encoding", "chunked"}}) +
             testsupport::Chunked({R"({"code":0,"data":[]})"}, false) + "0\r\n");
  std::string lines;
  while (lines.size() < (256u << 10)) lines += "X-Trailer: 0123456789abcdef0123456789abcdef\r\n";
  for (int i = 0; i < 32; ++i) reply.Send(lines);
  return reply.Send("\r\n").Wait(10s);
}

const Scenario kScenarios[] = {
    {"SlowlorisHeaders",
     [](std::uint16_t) {
       return Always(
           Trickle(Reply{}, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Slow: " + std::string(200, 'z')));
     },
     Wrapped("context deadline exceeded (client time-out exceeded while awaiting headers)")},
    {"BodyTricklesPastTheTimeout",
     [](std::uint16_t) {
       return Always(Trickle(Reply{}.Send(ReplyHead(200, {{"Content-Length", "200"}})), std::string(200, ' ')));
     },
     "context deadline exceeded (client time-out or cancellation while reading body)"},
    {"GzipBomb",
     [](std::uint16_t) {
       return Always(Reply{}.Send(testsupport::ReplyText(
           200, {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}}, GzipBomb())));
     },
     "reply body exceeds 1048576 bytes after decompression"},
    {"GigabyteBodyAnnounced",
     [](std::uint16_t) {
       return Always(Flood(Reply{}.Send(ReplyHead(200, {{"Content-Length", "1000000000"}}))).Wait(10s));
     },
     "reply body exceeds 1048576 bytes"},
    // No length: the body runs until the connection closes.
    {"GigabyteBodyUntilClose",
     [](std::uint16_t) {
       return Always(Flood(Reply{}.Send(ReplyHead(200, {{"Content-Type", "application/json"}}))).Wait(10s));
     },
     "reply body exceeds 1048576 bytes"},
    {"GigabyteBodyChunked",
     [](std::uint16_t) {
       Reply reply;
       reply.Send(ReplyHead(200, {{"Transfer-Encoding", "chunked"}}));
       const std::string chunk = testsupport::Chunked({std::string(256 << 10, '7')}, false);
       for (int i = 0; i < 8; ++i) reply.Send(chunk);
       return Always(reply.Wait(10s));
     },
     "reply body exceeds 1048576 bytes"},
    {"HeaderFlood",
     [](std::uint16_t) {
       Reply reply;
       reply.Send("HTTP/1.1 200 OK\r\n");
       std::string lines;
       for (int i = 0; i < 1 << 17; ++i) lines += "A:\r\n";  // 512 KiB of the smallest header lines
       return Always(reply.Send(lines).Wait(10s));
     },
     Wrapped("reply headers exceed 65536 bytes")},
    {"GiantHeaderLine",
     [](std::uint16_t) {
       return Always(Reply{}.Send("HTTP/1.1 200 OK\r\nX-Giant: " + std::string(256 << 10, 'g')).Wait(10s));
     },
     Wrapped("reply headers exceed 65536 bytes")},
    {"TenThousandRedirects",
     [](std::uint16_t port) {
       return Responder([port](std::size_t connection) {
         if (connection >= 10000) return testsupport::JsonReply(R"({"code":0,"data":[]})");
         return testsupport::RedirectReply(302, WithPort(kUrl, port) + "?hop=" + std::to_string(connection + 1));
       });
     },
     "Post \"" + kUrl + "?hop=10\": stopped after 10 redirects", 10},
    {"ResetInMidBody",
     [](std::uint16_t) {
       return Always(
           Reply{}
               .Send(ReplyHead(200, {{"Content-Length", "1000"}}) + R"({"code":0,"data":[)" + std::string(400, ' '))
               .Cut());
     },
     "unexpected EOF"},
    {"AlertHandshakeFailure", [](std::uint16_t) { return Always(Reply::Alert(SSL_AD_HANDSHAKE_FAILURE)); },
     Wrapped("remote error: tls: handshake failure")},
    {"AlertInternalError", [](std::uint16_t) { return Always(Reply::Alert(SSL_AD_INTERNAL_ERROR)); },
     Wrapped("remote error: tls: internal error")},
    // Worded by OpenSSL's text for its error code, which the program loads only when it needs it.
    {"GarbageInsteadOfHandshake", [](std::uint16_t) { return Always(Reply::PlainText("SSH-2.0-OpenSSH_9.2\r\n")); },
     Wrapped("tls: wrong version number")},
    {"EndlessTrailers", [](std::uint16_t) { return Always(EndlessTrailers()); }, "reply trailers exceed 65536 bytes"},
    // A body cut to the first of two lengths would pass for a whole reply.
    {"TwoContentLengths",
     [](std::uint16_t) {
       return Always(Reply{}.Send(HeadWithLines("Content-Length: 10\r\nContent-Length: 24\r\n")).Wait(10s));
     },
     Wrapped("conflicting Content-Length values \"10\" and \"24\"")},
    {"ContentLengthList",
     [](std::uint16_t) { return Always(Reply{}.Send(HeadWithLines("Content-Length: 10, 24\r\n")).Wait(10s)); },
     Wrapped("conflicting Content-Length values \"10\" and \"24\"")},
    {"SignedContentLength",
     [](std::uint16_t) { return Always(Reply{}.Send(HeadWithLines("Content-Length: +10\r\n")).Wait(10s)); },
     Wrapped("malformed Content-Length \"+10\"")},
    {"RedirectsWithPassword", RedirectsWithPassword,
     "Post \"https://user:xxxxx@localhost:{port}/exchanges/ns/getLatest?hop=10\": stopped after 10 redirects", 10},
    {"RedirectWithPasswordToAClosedPort",
     [](std::uint16_t) { return Always(testsupport::RedirectReply(307, "https://user:secret@127.0.0.1:1/rates")); },
     "Post \"https://user:xxxxx@127.0.0.1:1/rates\": dial tcp 127.0.0.1:1: connect: connection refused"},
    {"UnparsableLocationWithPassword",
     [](std::uint16_t) { return Always(testsupport::RedirectReply(302, "https://user:secret@bad host/")); },
     Wrapped("failed to parse Location header \"https://user:xxxxx@bad host/\": invalid character in host name")},
    {"FoldedFirstHeaderLine",
     [](std::uint16_t) {
       return Always(Reply{}.Send("HTTP/1.1 200 OK\r\n X-Folded: a\r\nContent-Length: 2\r\n\r\n{}"));
     },
     Wrapped("malformed HTTP header line")},
    {"StatusCodeNotDigits", [](std::uint16_t) { return Always(Reply{}.Send("HTTP/1.1 abc OK\r\n\r\n")); },
     Wrapped("malformed HTTP status line")},
    {"StatusLineOfHttp2", [](std::uint16_t) { return Always(Reply{}.Send("HTTP/2 200\r\n\r\n")); },
     Wrapped("malformed HTTP status line")},
    {"BadChunkLength",
     [](std::uint16_t) {
       return Always(Reply{}.Send(ReplyHead(200, {{"Transfer-Encoding", "chunked"}}) + "zz\r\n{}\r\n0\r\n\r\n"));
     },
     "malformed chunked encoding"},
    {"TcpResetInMidBody",
     [](std::uint16_t) {
       return Always(
           Reply{}.Send(ReplyHead(200, {{"Content-Length", "1000"}}) + R"({"code":0,"data":[)").Wait(200ms).Reset());
     },
     R"(read tcp 127\.0\.0\.1:\d+->127\.0\.0\.1:{port}: read: connection reset by peer)", 0, true},
};

struct Outcome {
  ProcessResult result;
  std::chrono::milliseconds wall{0};
  long floorKiB = 0;
  std::size_t requests = 0;  // requests the server read
  std::uint16_t port = 0;    // the server's
};

// Runs `command` (a test build, or a shell that starts one) once against a server on a free port, with `environment`
// ("NAME=value" each) added to ours. The script is made once the port is known and reaches the server's connections
// through a future, which also orders its making before its first use.
Outcome RunProgramAgainst(const std::vector<std::string>& command, const testsupport::ServerIdentity& identity,
                          const ScriptForPort& script, testsupport::ProcessOptions processOptions,
                          std::vector<std::string> environment = {}) {
  std::promise<Responder> scriptMade;
  std::shared_future<Responder> made = scriptMade.get_future().share();
  TlsTestServer server(identity, [made](std::size_t connection) { return made.get()(connection); });
  scriptMade.set_value(script(server.port()));
  environment.push_back(testsupport::RateServicePortSetting(server.port()));
  processOptions.environment = testsupport::EnvironmentWith(environment);
  Outcome run;
  run.port = server.port();
  malloc_trim(0);  // what earlier cases freed would otherwise count in the child's peak
  run.floorKiB = OwnAnonymousKiB();
  const auto started = std::chrono::steady_clock::now();
  run.result = testsupport::RunProcess(command, processOptions);
  run.wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  run.requests = server.requests().size();
  return run;
}

Outcome RunAgainst(const testsupport::ServerIdentity& identity, const ScriptForPort& script,
                   std::chrono::milliseconds timeout = 30s) {
  testsupport::ProcessOptions processOptions;
  processOptions.timeout = timeout;
  return RunProgramAgainst({E2E_PROGRAM}, identity, script, processOptions);
}

testsupport::ServerIdentity IdentityFromFiles(const std::string& stem) {
  return {ReadFile(E2E_PKI "/" + stem + "-chain.pem"), ReadFile(E2E_PKI "/" + stem + "-key.pem")};
}

void Report(const std::string& name, const Outcome& run) {
  std::printf("[ measured ] %s: wall %.2f s, peak RSS %ld KiB (this process's anonymous memory at start: %ld KiB)\n",
              name.c_str(), static_cast<double>(run.wall.count()) / 1000.0, run.result.maxRssKiB, run.floorKiB);
  std::fflush(stdout);
}

void ExpectPeakBelow(const Outcome& run, long boundKiB) {
  EXPECT_GT(run.result.maxRssKiB, 0);
  if (kRssIsMeaningful) {
    EXPECT_LT(run.result.maxRssKiB, boundKiB);
  }
}

// The failure line: local date and time, the fixed words, the failure text, "\r\n"; nothing else.
void ExpectOneFailureLine(const std::string& err, const std::string& failure, bool failureIsPattern = false) {
  static const std::regex line(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d 获取工商银行牌价错误：([^\r\n]*)\r\n$)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(err, match, line)) << err;
  if (failureIsPattern) {
    EXPECT_TRUE(std::regex_match(match[1].str(), std::regex(failure))) << match[1].str();
  } else {
    EXPECT_EQ(match[1].str(), failure);
  }
  EXPECT_EQ(err.find("secret"), std::string::npos) << err;
}

class HostileServerTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(HostileServerTest, EndsInTimeWithOneFailureLineAndBoundedMemory) {
  const Scenario& scenario = GetParam();
  const Outcome run = RunAgainst(IdentityFromFiles("server"), scenario.server);
  Report(scenario.name, run);
  EXPECT_FALSE(run.result.timedOut);
  EXPECT_EQ(run.result.signal, 0);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.out, "");
  ExpectOneFailureLine(run.result.err, WithPort(scenario.failure, run.port), scenario.failureIsPattern);
  EXPECT_LT(run.wall, kWallBound);
  ExpectPeakBelow(run, kPeakRssBoundKiB);
  if (scenario.expectedRequests != 0) {
    EXPECT_EQ(run.requests, scenario.expectedRequests);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostileServerTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

using reporttest::kEmptyReport;

// OpenSSL verifies chains up to 100 intermediates deep by default, and the program leaves that as it
// is: a chain of 50 below the trusted root is verified like a short one. What bounds the work is the
// size of the server's certificate message (100 KiB at most), which no chain can outgrow.
TEST(HostileServer, ChainOfFiftyIntermediatesIsVerified) {
  const testsupport::ServerIdentity identity = IdentityFromFiles("chain50");
  std::size_t certificates = 0;
  for (std::size_t at = 0; (at = identity.chainPem.find("BEGIN CERTIFICATE", at)) != std::string::npos; ++at) {
    ++certificates;
  }
  ASSERT_EQ(certificates, 51u);  // the leaf and 50 intermediates; the root is the program's own

  const Outcome run =
      RunAgainst(identity, Fixed(testsupport::InOrder({testsupport::JsonReply(R"({"code":0,"data":[]})")})));
  Report("ChainOfFiftyIntermediates", run);
  EXPECT_EQ(run.result.out, kEmptyReport);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_LT(run.wall, kWallBound);
  ExpectPeakBelow(run, kPeakRssBoundKiB);
}

// Under AddressSanitizer a preloaded fixture comes before the sanitizer's runtime, which then has to
// accept it; the options the suite runs with are kept.
std::string AsanAcceptingPreload() {
  const char* asanOptions = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (asanOptions != nullptr ? std::string(asanOptions) + ":" : "") +
         "verify_asan_link_order=0";
}

// LD_PRELOAD is a list split at spaces and colons, so a library in a folder whose name has either is
// preloaded through a link in a folder whose name has neither.
std::string PreloadSetting(const std::string& library) {
  if (library.find_first_of(" :") == std::string::npos) return "LD_PRELOAD=" + library;
  static const testsupport::TempDir links;
  const std::filesystem::path link = links.Path() / std::filesystem::path(library).filename();
  std::error_code ignored;
  std::filesystem::create_symlink(library, link, ignored);
  return "LD_PRELOAD=" + link.string();
}

// A name server that never answers: the look-up counts against the 5-second time-out, and the
// process reports and ends without waiting for the look-up to give up.
TEST(HostileServer, HangingNameLookupEndsWithTheTimeout) {
  testsupport::ProcessOptions options;
  const Outcome run = RunProgramAgainst({E2E_NAMED_PROGRAM}, IdentityFromFiles("server"),
                                        Fixed(testsupport::InOrder({testsupport::JsonReply("{}")})), options,
                                        {PreloadSetting(SLOW_LOOKUP_LIBRARY), AsanAcceptingPreload()});
  Report("HangingNameLookup", run);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.out, "");
  ExpectOneFailureLine(run.result.err, "Post \"https://rates.invalid:" + std::to_string(run.port) +
                                           "/exchanges/ns/getLatest\": context deadline exceeded (client time-out "
                                           "exceeded while awaiting headers)");
  EXPECT_LT(run.wall, kWallBound);
}

// The client looks names up itself: a failed look-up is told by the resolver's code and errno, in the
// system's words, and the addresses of one that succeeds are where the client connects.
TEST(HostileServer, NameLookupInTheSystemsWords) {
  const struct {
    const char* answer;
    const char* cause;
  } cases[] = {
      {"EAI_NONAME", "dial tcp: lookup rates.invalid: no such host"},
      {"EAI_AGAIN", "dial tcp: lookup rates.invalid: temporary failure in name resolution"},
      {"EMFILE", "dial tcp: lookup rates.invalid: too many open files"},
      // The server is reached at 127.0.0.1; its certificate is for localhost only.
      {"LOOPBACK", "tls: failed to verify certificate: x509: certificate is valid for localhost, not rates.invalid"},
  };
  for (const auto& c : cases) {
    const Outcome run = RunProgramAgainst({E2E_NAMED_PROGRAM}, IdentityFromFiles("server"),
                                          Fixed(testsupport::InOrder({testsupport::JsonReply("{}")})), {},
                                          {PreloadSetting(SCRIPTED_LOOKUP_LIBRARY), AsanAcceptingPreload(),
                                           std::string("TESQUAL_TEST_LOOKUP=") + c.answer});
    EXPECT_EQ(run.result.exitCode, 0) << c.answer;
    EXPECT_EQ(run.result.out, "") << c.answer;
    ExpectOneFailureLine(run.result.err, "Post \"https://rates.invalid:" + std::to_string(run.port) +
                                             "/exchanges/ns/getLatest\": " + c.cause);
    EXPECT_EQ(run.requests, 0u);
  }
}

// With no descriptor left for a socket, the failure line says so in the system's words and names the
// call and the last address tried (the loopback addresses of localhost, IPv4 first).
TEST(HostileServer, NoFreeDescriptorNamesTheSocketCall) {
  const Outcome run = RunProgramAgainst({E2E_PROGRAM}, IdentityFromFiles("server"),
                                        Fixed(testsupport::InOrder({testsupport::JsonReply("{}")})), {},
                                        {PreloadSetting(NO_FREE_SOCKET_LIBRARY), AsanAcceptingPreload()});
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.out, "");
  ExpectOneFailureLine(run.result.err, "Post \"https://localhost:" + std::to_string(run.port) +
                                           "/exchanges/ns/getLatest\": dial tcp [::1]:" + std::to_string(run.port) +
                                           ": socket: too many open files");
  EXPECT_EQ(run.requests, 0u);
}

// Runs the build aimed at rates.invalid with the scripted resolver in `mode`, against a server for
// that name whose first reply redirects to `location` ({port} marked) and whose next replies are empty
// reports. The names looked up, in order, are left in `lookups`.
Outcome RunNamedRedirect(const std::string& mode, const std::string& location, std::vector<std::string>& lookups,
                         std::vector<std::string> environment = {}) {
  const testsupport::TempDir scratch;
  const std::string log = (scratch.Path() / "lookups.log").string();
  environment.insert(environment.end(), {PreloadSetting(SCRIPTED_LOOKUP_LIBRARY), AsanAcceptingPreload(),
                                         "TESQUAL_TEST_LOOKUP=" + mode, "TESQUAL_TEST_LOOKUP_LOG=" + log});
  const Outcome run = RunProgramAgainst(
      {E2E_NAMED_PROGRAM}, IdentityFromFiles("named"),
      [location](std::uint16_t port) {
        return Responder([location = WithPort(location, port)](std::size_t connection) {
          if (connection == 0 && !location.empty()) return testsupport::RedirectReply(302, location);
          return testsupport::JsonReply(R"({"code":0,"data":[]})");
        });
      },
      {}, environment);
  std::istringstream names(ReadFile(log));
  lookups.clear();
  for (std::string name; std::getline(names, name);) lookups.push_back(name);
  return run;
}

// Each host is looked up once, by the client alone and as the URL gives it: with the root's trailing
// dot (checked in the certificate without it), or starting with a hyphen.
TEST(HostileServer, RedirectHostsAreLookedUpOnceAsGiven) {
  for (const std::string host : {"rates.invalid.", "-rates.invalid"}) {
    std::vector<std::string> lookups;
    const Outcome run = RunNamedRedirect("LOOPBACK", "https://" + host + ":{port}/final", lookups);
    EXPECT_EQ(run.result.err, "") << host;
    EXPECT_EQ(run.result.out, kEmptyReport) << host;
    EXPECT_EQ(lookups, (std::vector<std::string>{"rates.invalid", host}));
  }
}

// Addresses that refuse are left at once, however many come before the one that answers.
TEST(HostileServer, RefusingAddressesBeforeTheLiveOne) {
  for (const char* refusing : {"5", "20"}) {
    std::vector<std::string> lookups;
    const Outcome run =
        RunNamedRedirect("REFUSING", "", lookups, {std::string("TESQUAL_TEST_LOOKUP_REFUSING=") + refusing});
    Report(std::string("RefusingAddresses") + refusing, run);
    EXPECT_EQ(run.result.err, "") << refusing;
    EXPECT_EQ(run.result.out, kEmptyReport) << refusing;
    EXPECT_LT(run.wall, 2s) << refusing;  // a fallback delay of 200 ms per refusal would be 4 s for 20
  }
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Neither a key log nor an OpenSSL configuration named by the environment reaches the TLS layer: the
// secrets of the session are written nowhere, and the client's own TLS settings are the only ones.
TEST(HostileServer, EnvironmentDecidesNothingOfTls) {
  const testsupport::TempDir scratch;
  const std::string keyLog = (scratch.Path() / "keys.log").string();
  // If this configuration were loaded, no cipher the server offers would be left.
  const std::string config = (scratch.Path() / "openssl.cnf").string();
  std::ofstream(config) << "openssl_conf = tesqual_test\n"
                           "[tesqual_test]\nssl_conf = tesqual_ssl\n"
                           "[tesqual_ssl]\nsystem_default = tesqual_system\n"
                           "[tesqual_system]\nCipherString = NULL-SHA256@SECLEVEL=0\n"
                           "Ciphersuites = TLS_AES_128_CCM_8_SHA256\n";
  for (const std::string& variable : {"SSLKEYLOGFILE=" + keyLog, "OPENSSL_CONF=" + config}) {
    const Outcome run = RunProgramAgainst(
        {E2E_PROGRAM}, IdentityFromFiles("server"),
        Fixed(testsupport::InOrder({testsupport::JsonReply(R"({"code":0,"data":[]})")})), {}, {variable});
    EXPECT_EQ(run.result.err, "") << variable;
    EXPECT_EQ(run.result.out, kEmptyReport) << variable;
    EXPECT_FALSE(Exists(keyLog)) << variable;
  }
}

// The largest valid body the bound lets through, made of the cheapest records: "{}" costs 3 bytes of
// body and one 320-byte record, so 1 MiB of it is 349,519 empty rows. 107 MiB of records and about
// 14 MiB of start-up make 121 MiB; the table must not add much to that, let alone hold a second copy
// of the records or of its 27 MB of output.
TEST(HostileServer, WorstValidBodyWithinTheBound) {
  const std::string head = R"({"code":0,"data":[)";
  const std::string tail = "]}";
  const std::size_t records = ((1u << 20) - head.size() - tail.size() + 1) / 3;
  std::string body = head;
  for (std::size_t i = 0; i < records; ++i) body += i ? ",{}" : "{}";
  body += tail;
  ASSERT_EQ(body.size(), 1u << 20);

  const Outcome run =
      RunAgainst(IdentityFromFiles("server"), Fixed(testsupport::InOrder({testsupport::JsonReply(body)})), 300s);
  Report("WorstValidBodyWithinTheBound", run);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(static_cast<std::size_t>(std::count(run.result.out.begin(), run.result.out.end(), '\n')),
            3 + records + 1 + 3);  // header rule, titles, rule; the rows; closing rule; three notes
  ExpectPeakBelow(run, 160 * 1024);
}

}  // namespace
