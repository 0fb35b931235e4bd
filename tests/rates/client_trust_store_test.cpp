// Building the trust store from PEM text and from the index the build embeds: which blocks count, and
// that nothing else is trusted.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "certs/root_bundle.h"
#include "rates/detail/trust_store.h"
#include "support/client_fixture.h"
#include "support/tls_test_server.h"

namespace {

using rates::detail::IndexPemBundle;
using testsupport::TestPki;

// The base64 body of a PEM block, between its BEGIN and END lines.
std::string Body(const std::string& pem) {
  const auto start = pem.find('\n') + 1;
  const auto end = pem.find("-----END");
  return pem.substr(start, end - start);
}

std::string Block(const std::string& type, const std::string& body, const std::string& headers = "") {
  return "-----BEGIN " + type + "-----\n" + headers + body + "-----END " + type + "-----\n";
}

TEST(TrustStore, TheShippedBundleGivesAll148Roots) { EXPECT_EQ(certs::trustedRoots.size(), 148u); }

// The index compiled into the program is the one the run-time code makes from the same text: same
// certificates, same subject hashes, same order.
TEST(TrustStore, EmbeddedIndexMatchesTheBundleText) {
  const auto expected = IndexPemBundle(certs::rootBundle);
  ASSERT_EQ(certs::trustedRoots.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(certs::trustedRoots[i].subjectHash, expected[i].subjectHash) << i;
    EXPECT_EQ(certs::trustedRoots[i].der, expected[i].der) << i;
  }
  // The subject hash is OpenSSL's own, which verification looks certificates up by.
  const auto* p = reinterpret_cast<const unsigned char*>(certs::trustedRoots[0].der.data());
  X509* first = d2i_X509(nullptr, &p, static_cast<long>(certs::trustedRoots[0].der.size()));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(X509_subject_name_hash(first), certs::trustedRoots[0].subjectHash);
  X509_free(first);
  for (std::size_t i = 1; i < certs::trustedRoots.size(); ++i) {
    EXPECT_LE(certs::trustedRoots[i - 1].subjectHash, certs::trustedRoots[i].subjectHash) << i;
  }
}

TEST(TrustStore, OnlyUsableCertificateBlocksCount) {
  const std::string root = TestPki::Shared().root.certPem();
  const std::string other = TestPki::Shared().otherRoot.certPem();
  const struct {
    const char* name;
    std::string pem;
    std::size_t count;
  } cases[] = {
      {"empty", "", 0},
      {"text only", "## comments\nname\n=====\n", 0},
      {"one, with text around", "## bundle\n\nTest Root\n=========\n" + root + "\ntrailing words\n", 1},
      {"duplicate", root + root + other, 2},
      {"other block type", Block("TRUSTED CERTIFICATE", Body(root)) + Block("X509 CRL", Body(root)) + other, 1},
      {"header lines", Block("CERTIFICATE", Body(root), "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00\n\n") + other,
       1},
      {"not X.509", Block("CERTIFICATE", "aGVsbG8gd29ybGQ=\n") + other, 1},
      {"damaged base64", Block("CERTIFICATE", "!!!! not base64 !!!!\n") + other, 1},
      {"unterminated last block", other + "-----BEGIN CERTIFICATE-----\n" + Body(root), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(IndexPemBundle(c.pem).size(), c.count) << c.name;
}

// A bundle of junk and one good root still verifies a server that chains to that root.
TEST(TrustStore, UsableRootsAmongJunkAreTrusted) {
  const std::string bundle = Block("CERTIFICATE", "aGVsbG8=\n") + std::string(certs::rootBundle) +
                             TestPki::Shared().root.certPem() + Block("PRIVATE KEY", "aGVsbG8=\n");
  testsupport::TlsTestServer server(TestPki::Shared().good, testsupport::InOrder({testsupport::JsonReply("{}")}));
  EXPECT_EQ(clienttest::ErrorText(
                rates::GetLatest(*clienttest::MakeClient(server.hostPort(), std::chrono::seconds(3), bundle))),
            "");
}

std::string DerSequence(const std::string& content) {
  std::string out = "\x30";
  if (content.size() < 128) {
    out += static_cast<char>(content.size());
  } else {
    out += "\x82";
    out += static_cast<char>(content.size() >> 8);
    out += static_cast<char>(content.size() & 0xff);
  }
  return out + content;
}

std::string PemCertificateBlock(const std::string& der) {
  std::string b64(4 * ((der.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                reinterpret_cast<const unsigned char*>(der.data()), static_cast<int>(der.size()));
  b64.resize(static_cast<std::size_t>(n));
  std::string lines;
  for (std::size_t at = 0; at < b64.size(); at += 64) lines += b64.substr(at, 64) + "\n";
  return Block("CERTIFICATE", lines);
}

// A block with the outline of a certificate and the test root's subject, but no certificate inside:
// it is taken at start-up, since certificates are parsed only when asked for, yet never trusted.
TEST(TrustStore, OutlineWithoutCertificateIsNeverTrusted) {
  const std::string rootPem = TestPki::Shared().root.certPem();
  BIO* bio = BIO_new_mem_buf(rootPem.data(), static_cast<int>(rootPem.size()));
  X509* root = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(root, nullptr);
  unsigned char* name = nullptr;
  const int nameLen = i2d_X509_NAME(X509_get_subject_name(root), &name);
  const std::string subject(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameLen));
  OPENSSL_free(name);
  X509_free(root);

  const std::string tbs =
      DerSequence(std::string("\x02\x01\x01", 3) + DerSequence("") + DerSequence("") + DerSequence("") + subject);
  const std::string bundle = PemCertificateBlock(DerSequence(tbs));
  EXPECT_EQ(IndexPemBundle(bundle).size(), 1u);

  testsupport::TlsTestServer server(TestPki::Shared().good, testsupport::InOrder({testsupport::JsonReply("{}")}));
  const std::string text = clienttest::ErrorText(
      rates::GetLatest(*clienttest::MakeClient(server.hostPort(), std::chrono::seconds(3), bundle)));
  EXPECT_NE(text.find("x509: certificate signed by unknown authority"), std::string::npos) << text;
  // The real root after it is found all the same.
  EXPECT_EQ(clienttest::ErrorText(rates::GetLatest(*clienttest::MakeClient(server.hostPort(), std::chrono::seconds(3),
                                                                           bundle + TestPki::Shared().root.certPem()))),
            "");
}

rates::ServiceSettings SettingsFor(const testsupport::TlsTestServer& server) {
  return {server.hostPort(), clienttest::kOrigin, std::chrono::seconds(3)};
}

// The shipped roots do not include the tests' CA: a server it signed is refused.
TEST(TrustStore, ShippedRootsDoNotTrustTheTestCa) {
  testsupport::TlsTestServer server(TestPki::Shared().good, testsupport::InOrder({testsupport::JsonReply("{}")}));
  const rates::RateClient client(SettingsFor(server), certs::trustedRoots);
  const std::string text = clienttest::ErrorText(rates::GetLatest(client));
  EXPECT_NE(text.find("x509: certificate signed by unknown authority"), std::string::npos) << text;
}

// An index laid out as the build embeds it, holding the shipped roots and the tests' CA, is searched by
// subject hash: a server the CA signed is trusted, whatever its place among the others.
TEST(TrustStore, EmbeddedIndexFindsItsRootBySubject) {
  const auto indexed = IndexPemBundle(std::string(certs::rootBundle) + TestPki::Shared().root.certPem());
  std::vector<certs::Root> roots;
  for (const auto& c : indexed) roots.push_back({c.subjectHash, c.der});
  testsupport::TlsTestServer server(TestPki::Shared().good, testsupport::InOrder({testsupport::JsonReply("{}")}));
  EXPECT_EQ(clienttest::ErrorText(rates::GetLatest(rates::RateClient(SettingsFor(server), roots))), "");
  // The other CA is not among them.
  testsupport::TlsTestServer other(TestPki::Shared().untrusted, testsupport::InOrder({testsupport::JsonReply("{}")}));
  const std::string text = clienttest::ErrorText(rates::GetLatest(rates::RateClient(SettingsFor(other), roots)));
  EXPECT_NE(text.find("x509: certificate signed by unknown authority"), std::string::npos) << text;
}

}  // namespace
