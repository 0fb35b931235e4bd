// Certificate checks and TLS-level failures: the texts a user sees, wrapped with the request URL.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>

#include "certs/root_bundle.h"
#include "support/client_fixture.h"
#include "support/tls_test_server.h"

namespace {

using clienttest::ErrorText;
using clienttest::MakeClient;
using clienttest::RateUrl;
using testsupport::InOrder;
using testsupport::JsonReply;
using testsupport::Reply;
using testsupport::ServerIdentity;
using testsupport::TestPki;
using testsupport::TlsTestServer;

std::string Fetch(const ServerIdentity& identity, const std::string& hostName = "127.0.0.1") {
  TlsTestServer server(identity, InOrder({JsonReply("{}")}));
  const std::string host = hostName + ":" + std::to_string(server.port());
  return ErrorText(rates::GetLatest(*MakeClient(host)));
}

std::string Wrapped(const std::string& hostPort, const std::string& cause) {
  return "Post \"" + RateUrl(hostPort) + "\": " + cause;
}

TEST(ClientTls, ChainThroughIntermediatesVerifies) {
  EXPECT_EQ(Fetch(TestPki::Shared().ChainOf(3)), "");
  EXPECT_EQ(Fetch(TestPki::Shared().good, "localhost"), "");
}

struct CertificateCase {
  const char* name;
  const ServerIdentity& (*identity)();
  const char* hostName;
  std::string cause;  // after "tls: failed to verify certificate: x509: "; a regex
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const CertificateCase& c, std::ostream* os) { *os << c.name; }

class ClientCertificateFault : public testing::TestWithParam<CertificateCase> {};

TEST_P(ClientCertificateFault, IsRefusedWithItsCause) {
  const CertificateCase& c = GetParam();
  TlsTestServer server(c.identity(), InOrder({JsonReply("{}")}));
  const std::string host = std::string(c.hostName) + ":" + std::to_string(server.port());
  const std::string text = ErrorText(rates::GetLatest(*MakeClient(host)));
  const std::string prefix = Wrapped(host, "tls: failed to verify certificate: x509: ");
  ASSERT_EQ(text.substr(0, prefix.size()), prefix) << text;
  EXPECT_TRUE(std::regex_match(text.substr(prefix.size()), std::regex(c.cause))) << text;
  EXPECT_TRUE(server.requests().empty());
}

const char kRfc3339[] = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)";

INSTANTIATE_TEST_SUITE_P(
    Faults, ClientCertificateFault,
    testing::Values(
        CertificateCase{"UnknownAuthority", []() -> const ServerIdentity& { return TestPki::Shared().untrusted; },
                        "127.0.0.1", "certificate signed by unknown authority"},
        CertificateCase{"WrongName", []() -> const ServerIdentity& { return TestPki::Shared().otherName; }, "localhost",
                        "certificate is valid for other\\.example, not localhost"},
        CertificateCase{"NoAddressInCertificate", []() -> const ServerIdentity& { return TestPki::Shared().otherName; },
                        "127.0.0.1",
                        "cannot validate certificate for 127\\.0\\.0\\.1 because it doesn't contain any IP SANs"},
        CertificateCase{"Expired", []() -> const ServerIdentity& { return TestPki::Shared().expired; }, "127.0.0.1",
                        std::string("certificate has expired or is not yet valid: current time ") + kRfc3339 +
                            " is after " + kRfc3339},
        CertificateCase{"NotYetValid", []() -> const ServerIdentity& { return TestPki::Shared().notYetValid; },
                        "localhost",
                        std::string("certificate has expired or is not yet valid: current time ") + kRfc3339 +
                            " is before " + kRfc3339}),
    [](const testing::TestParamInfo<CertificateCase>& info) { return std::string(info.param.name); });

// A certificate's names reach the failure text before the server is trusted: whatever bytes they
// hold, the text stays one plain line, with controls written as escapes.
TEST(ClientTls, CertificateNamesAreEscapedInTheFailure) {
  testsupport::LeafOptions options;
  options.dnsNames = {
      "\x1b]0;owned\x07"
      "evil.example",
      "a.example\r\n2026/01/01 00:00:00 ok\x1b[2K\xc2\x85"};
  options.ipAddresses = {};
  TlsTestServer server(TestPki::Shared().root.IssueLeaf(options), InOrder({JsonReply("{}")}));
  const std::string host = "localhost:" + std::to_string(server.port());
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(host))),
            Wrapped(host,
                    "tls: failed to verify certificate: x509: certificate is valid for "
                    "\\x1b]0;owned\\aevil.example, a.example\\r\\n2026/01/01 00:00:00 ok\\x1b[2K\\u0085, "
                    "not localhost"));
}

TEST(ClientTls, ExpiredCertificateNamesTheRightMoment) {
  // The expired leaf ended a day ago: its notAfter is earlier than the current time shown.
  const std::string text = Fetch(TestPki::Shared().expired);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("current time (\\S+) is after (\\S+)$"))) << text;
  EXPECT_LT(m[2].str(), m[1].str());
}

TEST(ClientTls, EmptyTrustStoreTrustsNothing) {
  TlsTestServer server(TestPki::Shared().good, InOrder({JsonReply("{}")}));
  const std::string text = ErrorText(rates::GetLatest(*MakeClient(server.hostPort(), std::chrono::seconds(3), "")));
  EXPECT_EQ(text, Wrapped(server.hostPort(),
                          "tls: failed to verify certificate: x509: certificate signed by unknown authority"));
}

TEST(ClientTls, EmptyEmbeddedIndexTrustsNothing) {
  TlsTestServer server(TestPki::Shared().good, InOrder({JsonReply("{}")}));
  rates::ServiceSettings settings{server.hostPort(), clienttest::kOrigin, std::chrono::seconds(3)};
  const rates::RateClient client(settings, std::span<const certs::Root>{});
  EXPECT_EQ(
      ErrorText(rates::GetLatest(client)),
      Wrapped(server.hostPort(), "tls: failed to verify certificate: x509: certificate signed by unknown authority"));
}

// Certificate-file variables would make OpenSSL trust their CA; the client must not read them.
TEST(ClientTls, CertificateFileVariablesAreIgnored) {
  const auto dir = std::filesystem::temp_directory_path() / ("tesqual-certfile-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto caFile = dir / "other-ca.pem";
  std::ofstream(caFile) << TestPki::Shared().otherRoot.certPem();
  setenv("SSL_CERT_FILE", caFile.c_str(), 1);
  setenv("SSL_CERT_DIR", dir.c_str(), 1);
  setenv("CURL_CA_BUNDLE", caFile.c_str(), 1);
  const std::string text = Fetch(TestPki::Shared().untrusted);
  unsetenv("SSL_CERT_FILE");
  unsetenv("SSL_CERT_DIR");
  unsetenv("CURL_CA_BUNDLE");
  std::filesystem::remove_all(dir);
  EXPECT_NE(text.find("x509: certificate signed by unknown authority"), std::string::npos) << text;
}

TEST(ClientTls, ServerAlertIsNamed) {
  TlsTestServer server(TestPki::Shared().good, InOrder({Reply::Alert(SSL_AD_HANDSHAKE_FAILURE)}));
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(server.hostPort()))),
            Wrapped(server.hostPort(), "remote error: tls: handshake failure"));
}

TEST(ClientTls, PlainHttpAnswerIsRecognised) {
  TlsTestServer server(TestPki::Shared().good,
                       InOrder({Reply::PlainText("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")}));
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(server.hostPort()))),
            Wrapped(server.hostPort(), "http: server gave HTTP response to HTTPS client"));
}

// Other garbage instead of a handshake is a TLS failure, not mistaken for plain HTTP; its words are
// OpenSSL's reason, which must be there although the client loads no error texts of its own.
TEST(ClientTls, OtherGarbageIsNotCalledHttp) {
  TlsTestServer server(TestPki::Shared().good, InOrder({Reply::PlainText("SSH-2.0-OpenSSH_9.2\r\n")}));
  const std::string text = ErrorText(rates::GetLatest(*MakeClient(server.hostPort())));
  EXPECT_EQ(text, Wrapped(server.hostPort(), "tls: wrong version number"));
}

TEST(ClientTls, Tls12ServerIsAccepted) {
  testsupport::ServerOptions options;
  options.maxTlsVersion = TLS1_2_VERSION;
  TlsTestServer server(TestPki::Shared().good, InOrder({JsonReply("{}")}), options);
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(server.hostPort()))), "");
  EXPECT_EQ(server.connections().at(0).tlsVersion, "TLSv1.2");
}

}  // namespace
