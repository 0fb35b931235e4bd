// The trust store the client builds from an index laid out as the build embeds it: which roots it
// finds, that nothing else is trusted, and that it fails closed when OpenSSL runs out of memory.
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "certs/root_bundle.h"
#include "rates/detail/trust_store.h"
#include "support/client_fixture.h"
#include "support/tls_test_server.h"
#include "support/trust_index.h"

namespace {

using testsupport::TestPki;
using testsupport::TrustIndex;

// OpenSSL's allocations pass through here, so that a test can make the n-th one from a given moment
// fail. Installed before main, since OpenSSL takes allocation functions only before its first use.
int allocationsUntilFailure = 0;  // 0: none fails
bool allocationFailed = false;

void* TestMalloc(std::size_t size, const char*, int) {
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) {
    allocationFailed = true;
    return nullptr;
  }
  return std::malloc(size);
}
void* TestRealloc(void* p, std::size_t size, const char* file, int line) {
  if (p == nullptr) return TestMalloc(size, file, line);
  return std::realloc(p, size);
}
void TestFree(void* p, const char*, int) { std::free(p); }

const bool allocationHooksInstalled = CRYPTO_set_mem_functions(TestMalloc, TestRealloc, TestFree) == 1;

TEST(TrustStore, TheShippedBundleGivesAll148Roots) { EXPECT_EQ(certs::trustedRoots.size(), 148u); }

// The index compiled into the program holds what the indexer makes of the same text, byte for byte:
// same certificates, same subject hashes, same order.
TEST(TrustStore, EmbeddedIndexMatchesTheBundleText) {
  const TrustIndex expected(certs::rootBundle);
  ASSERT_EQ(certs::trustedRoots.size(), expected.roots().size());
  for (std::size_t i = 0; i < expected.roots().size(); ++i) {
    EXPECT_EQ(certs::trustedRoots[i].subjectHash, expected.roots()[i].subjectHash) << i;
    EXPECT_EQ(certs::trustedRoots[i].der, expected.roots()[i].der) << i;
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

rates::ServiceSettings SettingsFor(const testsupport::TlsTestServer& server) {
  return {server.hostPort(), clienttest::kOrigin, std::chrono::seconds(3)};
}

// An entry filed under the test root's subject whose bytes are no certificate: certificates are parsed
// only when asked for, so the store takes it, yet never trusts it; the real root filed after it under
// the same hash is found all the same.
TEST(TrustStore, EntryThatDoesNotParseIsNeverTrusted) {
  const TrustIndex real(TestPki::Shared().root.certPem());
  ASSERT_EQ(real.roots().size(), 1u);
  const certs::Root bogus{real.roots()[0].subjectHash, std::string_view("\x30\x03\x02\x01\x01", 5)};
  testsupport::TlsTestServer server(TestPki::Shared().good,
                                    testsupport::InOrder({testsupport::JsonReply("{}"), testsupport::JsonReply("{}")}));

  const std::vector<certs::Root> onlyBogus{bogus};
  const std::string text = clienttest::ErrorText(rates::GetLatest(rates::RateClient(SettingsFor(server), onlyBogus)));
  EXPECT_NE(text.find("x509: certificate signed by unknown authority"), std::string::npos) << text;

  const std::vector<certs::Root> bogusThenReal{bogus, real.roots()[0]};
  EXPECT_EQ(clienttest::ErrorText(rates::GetLatest(rates::RateClient(SettingsFor(server), bogusThenReal))), "");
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
  const TrustIndex index(std::string(certs::rootBundle) + TestPki::Shared().root.certPem());
  const auto roots = index.roots();
  testsupport::TlsTestServer server(TestPki::Shared().good, testsupport::InOrder({testsupport::JsonReply("{}")}));
  EXPECT_EQ(clienttest::ErrorText(rates::GetLatest(rates::RateClient(SettingsFor(server), roots))), "");
  // The other CA is not among them.
  testsupport::TlsTestServer other(TestPki::Shared().untrusted, testsupport::InOrder({testsupport::JsonReply("{}")}));
  const std::string text = clienttest::ErrorText(rates::GetLatest(rates::RateClient(SettingsFor(other), roots)));
  EXPECT_NE(text.find("x509: certificate signed by unknown authority"), std::string::npos) << text;
}

// Each allocation that making the OpenSSL store takes may fail: the store then reports it, trusts
// nothing and does not crash; once none fails, it is installed.
TEST(TrustStore, FailsClosedWhenOpenSslCannotAllocate) {
  ASSERT_TRUE(allocationHooksInstalled) << "OpenSSL allocated before the test's hooks were installed";
  const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(rates::detail::TrustStore(certs::trustedRoots).InstallInto(ctx.get()));  // one-time set-up done

  for (int failing = 1;; ++failing) {
    ASSERT_LT(failing, 100) << "the store never finished";
    const rates::detail::TrustStore store(certs::trustedRoots);
    allocationFailed = false;
    allocationsUntilFailure = failing;
    const bool installed = store.InstallInto(ctx.get());
    allocationsUntilFailure = 0;
    if (!allocationFailed) {
      EXPECT_TRUE(installed);
      EXPECT_GT(failing, 2) << "making the store allocates";
      break;
    }
    EXPECT_FALSE(installed) << "allocation " << failing << " failed unreported";
    EXPECT_FALSE(store.InstallInto(ctx.get())) << "a store that could not be made stays unusable";
  }
}

}  // namespace
