// The one time-out of an exchange: wrapped while waiting for the headers, unwrapped while reading the body.
#include <gtest/gtest.h>

#include "support/client_fixture.h"
#include "support/tls_test_server.h"

namespace {

using namespace std::chrono_literals;
using clienttest::ErrorText;
using clienttest::MakeClient;
using clienttest::RateUrl;
using testsupport::InOrder;
using testsupport::Reply;
using testsupport::ReplyHead;
using testsupport::TestPki;
using testsupport::TlsTestServer;

constexpr char kBodyTimeout[] = "context deadline exceeded (client time-out or cancellation while reading body)";
constexpr char kHeadersTimeout[] = "context deadline exceeded (client time-out exceeded while awaiting headers)";

const std::string kBody = R"({"code":0,"data":[]})";
const std::string kHead = ReplyHead(200, {{"Content-Length", std::to_string(kBody.size())}});

struct Timed {
  std::string text;
  std::chrono::steady_clock::duration took;
};

Timed Fetch(Reply reply, std::chrono::milliseconds timeout, std::string* hostPort = nullptr) {
  TlsTestServer server(TestPki::Shared().good, InOrder({std::move(reply)}));
  if (hostPort != nullptr) *hostPort = server.hostPort();
  const auto client = MakeClient(server.hostPort(), timeout);
  const auto started = std::chrono::steady_clock::now();
  std::string text = ErrorText(rates::GetLatest(*client));
  return {std::move(text), std::chrono::steady_clock::now() - started};
}

TEST(ClientTimeout, SlowHeadersGiveTheWrappedText) {
  std::string hostPort;
  const Timed t = Fetch(Reply{}.Wait(3s).Send(kHead + kBody), 400ms, &hostPort);
  EXPECT_EQ(t.text, "Post \"" + RateUrl(hostPort) + "\": " + kHeadersTimeout);
  EXPECT_GE(t.took, 400ms);  // every wait ends at the deadline, never before it
  EXPECT_LT(t.took, 2s);
}

TEST(ClientTimeout, StalledHandshakeGivesTheWrappedText) {
  std::string hostPort;
  const Timed t = Fetch(Reply::Stall(), 400ms, &hostPort);
  EXPECT_EQ(t.text, "Post \"" + RateUrl(hostPort) + "\": " + kHeadersTimeout);
  EXPECT_LT(t.took, 2s);
}

TEST(ClientTimeout, SlowBodyGivesTheUnwrappedText) {
  const Timed t = Fetch(Reply{}.Send(kHead + kBody.substr(0, 5)).Wait(3s).Send(kBody.substr(5)), 400ms);
  EXPECT_EQ(t.text, kBodyTimeout);
  EXPECT_LT(t.took, 2s);
}

TEST(ClientTimeout, ReplyJustInTimeSucceeds) {
  const Timed t = Fetch(Reply{}.Wait(200ms).Send(kHead).Wait(200ms).Send(kBody), 1500ms);
  EXPECT_EQ(t.text, "");
}

// The shipped setting. That it also covers reading the body is shown end to end by the hostile
// server's BodyTricklesPastTheTimeout case (the shipped program, its body one byte per 200 ms), and
// with a short time-out by SlowBodyGivesTheUnwrappedText above.
TEST(ClientTimeout, DefaultIsFiveSeconds) { EXPECT_EQ(rates::ServiceSettings{}.timeout, 5000ms); }

}  // namespace
