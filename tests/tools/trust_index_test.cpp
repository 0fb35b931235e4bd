// Which certificates of a PEM bundle the indexer takes, and how it files them.
#include "trust_index/trust_index.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "support/certificate_factory.h"

namespace {

using testsupport::TestPki;
using trustindex::IndexPemBundle;

// The base64 body of a PEM block, between its BEGIN and END lines.
std::string Body(const std::string& pem) {
  // Takes everything after the first line feed, which ends the BEGIN line, up to the END marker,
  // including the body's final line feed, so Block(type, Body(pem)) rebuilds the same body under
  // another label.
  const auto start = pem.find('\n') + 1;
  const auto end = pem.find("-----END");
  return pem.substr(start, end - start);
}

// The headers go between the BEGIN line and the body, so the caller supplies their closing blank
// line. The body must end in a line feed of its own, because the END line follows it directly.
std::string Block(const std::string& type, const std::string& body, const std::string& headers = "") {
  return "-----BEGIN " + type + "-----\n" + headers + body + "-----END " + type + "-----\n";
}

// Writes a DER SEQUENCE: tag 0x30, then the length. Under 128 bytes this is one short-form byte;
// otherwise it is 0x82 and two big-endian bytes, so 300 bytes of content give 0x82 0x01 0x2C.
// Content must stay under 65536 bytes.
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
  // Four base64 characters per three input bytes, rounded up, plus one byte for the NUL that
  // EVP_EncodeBlock writes. A 100-byte input gives 4 * 34 + 1 = 137, and the resize to n then
  // drops the NUL.
  std::string b64(4 * ((der.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                reinterpret_cast<const unsigned char*>(der.data()), static_cast<int>(der.size()));
  b64.resize(static_cast<std::size_t>(n));
  std::string lines;
  // Splits the base64 into lines of 64 characters, each ending in a line feed, the layout PEM
  // uses.
  for (std::size_t at = 0; at < b64.size(); at += 64) lines += b64.substr(at, 64) + "\n";
  return Block("CERTIFICATE", lines);
}

// Lets unique_ptr release a certificate with X509_free.
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};

// Reads the first certificate block of the text. The pointer is null when none parses, and the
// buffer is freed once reading is done.
std::unique_ptr<X509, X509Free> ParsePem(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return cert;
}

// A block with the outline of a certificate and the test root's subject, but no certificate inside.
std::string OutlineOfRoot() {
  const auto root = ParsePem(TestPki::Shared().root.certPem());
  unsigned char* name = nullptr;
  const int nameLen = i2d_X509_NAME(X509_get_subject_name(root.get()), &name);
  const std::string subject(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameLen));
  OPENSSL_free(name);
  // An INTEGER 1 and three empty sequences stand before the root's subject bytes, and the result
  // is wrapped once more as the outer sequence. There is no signature algorithm or signature, so
  // the subject matches the root but no full certificate parses.
  const std::string tbs =
      DerSequence(std::string("\x02\x01\x01", 3) + DerSequence("") + DerSequence("") + DerSequence("") + subject);
  return PemCertificateBlock(DerSequence(tbs));
}

TEST(TrustIndex, OnlyCertificatesOpenSslReadsWholeCount) {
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
      {"encrypted", Block("CERTIFICATE", Body(root), "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00\n\n") + other,
       1},
      {"not X.509", Block("CERTIFICATE", "aGVsbG8gd29ybGQ=\n") + other, 1},
      {"outline without a certificate", OutlineOfRoot() + other, 1},
      {"damaged base64", Block("CERTIFICATE", "!!!! not base64 !!!!\n") + other, 1},
      {"junk blocks around", Block("CERTIFICATE", "aGVsbG8=\n") + root + Block("PRIVATE KEY", "aGVsbG8=\n") + other, 2},
      {"unterminated last block", other + "-----BEGIN CERTIFICATE-----\n" + Body(root), 1},
  };
  // The duplicate case counts 2, so a repeated certificate is filed once.
  for (const auto& c : cases) EXPECT_EQ(IndexPemBundle(c.pem).size(), c.count) << c.name;
}

// Each entry is the certificate's DER and OpenSSL's own subject hash, by which verification looks
// issuers up; entries come ordered by that hash.
TEST(TrustIndex, FilesDerBytesUnderOpenSslsSubjectHash) {
  const std::string root = TestPki::Shared().root.certPem();
  const std::string other = TestPki::Shared().otherRoot.certPem();
  const auto index = IndexPemBundle(root + other);
  ASSERT_EQ(index.size(), 2u);
  // The entries come sorted by hash, so in a two-entry index the first hash is never greater than
  // the second.
  EXPECT_LE(index[0].subjectHash, index[1].subjectHash);
  for (const std::string& pem : {root, other}) {
    const auto cert = ParsePem(pem);
    ASSERT_NE(cert, nullptr);
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert.get(), &der);
    const std::string expected(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    const auto hash = static_cast<std::uint32_t>(X509_subject_name_hash(cert.get()));
    // Which certificate lands first depends on the hashes, so either entry may hold the match.
    const bool found = (index[0].der == expected && index[0].subjectHash == hash) ||
                       (index[1].der == expected && index[1].subjectHash == hash);
    EXPECT_TRUE(found) << pem;
  }
}

}  // namespace
