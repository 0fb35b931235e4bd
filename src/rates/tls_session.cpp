/*
 * Builds one OpenSSL client context per TlsSession and runs the handshake over a SocketStream,
 * gathering in TlsFacts what happened so that a failure can be explained. Prepare makes the
 * context once and stores this session in its ex_data; the verify and message callbacks find the
 * session through it and fill the facts. Handshake resets the facts, sets the host check and SNI
 * for one connection, and hands the SSL to a TlsStream, which drives the handshake and owns the
 * SSL from then on. Without a successful Prepare, Handshake reports out of memory.
 */
#include "rates/detail/tls_session.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <cstring>
#include <ctime>

#include "rates/detail/failure_text.h"
#include "rates/detail/openssl_setup.h"
#include "rates/detail/socket_stream.h"
#include "rates/detail/tls_stream.h"
#include "text/ip_address.h"

namespace rates::detail {
namespace {

// One index shared by all contexts, taken on the first call; initializing the static makes
// concurrent first calls agree.
int SessionIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

TlsSession* SessionOf(const SSL* ssl) {
  return static_cast<TlsSession*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), SessionIndex()));
}

std::string Rfc3339(const struct tm& tm) {
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string Rfc3339(const ASN1_TIME* time) {
  struct tm tm {};
  if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1) return "?";
  return Rfc3339(tm);
}

// Empty when the subject has no common name; a longer name is cut to fit the 256-byte buffer.
std::string CommonName(X509* cert) {
  char buf[256] = {0};
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buf, sizeof buf) < 0) return {};
  return buf;
}

// Keeps the leaf's common name and its DNS and IP subject alternative names, so that a host
// mismatch can be reported with what the certificate does name; leafHasAltNames tells an absent
// extension from an empty one.
void RecordLeaf(X509* leaf, TlsFacts& facts) {
  facts.leafDnsNames.clear();
  facts.leafIpAddresses.clear();
  facts.leafCommonName = CommonName(leaf);
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(leaf, NID_subject_alt_name, nullptr, nullptr));
  facts.leafHasAltNames = names != nullptr;
  if (names == nullptr) return;
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
    if (name->type == GEN_DNS) {
      const ASN1_IA5STRING* dns = name->d.dNSName;
      facts.leafDnsNames.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)),
                                      static_cast<std::size_t>(ASN1_STRING_length(dns)));
    } else if (name->type == GEN_IPADD) {
      const ASN1_OCTET_STRING* ip = name->d.iPAddress;
      char text[INET6_ADDRSTRLEN] = {0};
      const int len = ASN1_STRING_length(ip);
      // A 4-byte address is IPv4 and a 16-byte one IPv6; any other length is skipped.
      if ((len == 4 || len == 16) &&
          inet_ntop(len == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(ip), text, sizeof text) != nullptr) {
        facts.leafIpAddresses.emplace_back(text);
      }
    }
  }
  GENERAL_NAMES_free(names);
}

// Called by OpenSSL for each certificate of the chain and for each fault it finds. Every fault is
// recorded and verification goes on, so that the most telling one can be reported; the chain is
// refused afterwards in OnVerifyChain.
int OnVerifyStep(int ok, X509_STORE_CTX* store) {
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  TlsSession* session = ssl != nullptr ? SessionOf(ssl) : nullptr;
  if (session == nullptr) return ok;
  if (!ok) {
    TlsFacts::VerifyFault fault;
    fault.error = X509_STORE_CTX_get_error(store);
    fault.depth = X509_STORE_CTX_get_error_depth(store);
    if (X509* cert = X509_STORE_CTX_get_current_cert(store)) {
      fault.subjectName = CommonName(cert);
      fault.notBefore = Rfc3339(X509_get0_notBefore(cert));
      fault.notAfter = Rfc3339(X509_get0_notAfter(cert));
    }
    session->mutableFacts().faults.push_back(std::move(fault));
  }
  return 1;
}

// Replaces OpenSSL's chain check: it notes the time and the leaf, runs the normal
// X509_verify_cert, which calls OnVerifyStep for each fault, and refuses the chain whenever a
// fault was noted, even when verification reported success because OnVerifyStep returned 1.
int OnVerifyChain(X509_STORE_CTX* store, void* arg) {
  auto* session = static_cast<TlsSession*>(arg);
  TlsFacts& facts = session->mutableFacts();
  facts.faults.clear();
  const std::time_t now = std::time(nullptr);
  struct tm tm {};
  gmtime_r(&now, &tm);
  facts.verifyTime = Rfc3339(tm);
  if (X509* leaf = X509_STORE_CTX_get0_cert(store)) RecordLeaf(leaf, facts);
  const int ok = X509_verify_cert(store);
  if (facts.faults.empty()) return ok;
  // Keeps the store's error nonzero so the handshake fails with a verification reason; the first
  // noted fault stands for the rest.
  if (X509_STORE_CTX_get_error(store) == X509_V_OK) X509_STORE_CTX_set_error(store, facts.faults.front().error);
  return 0;
}

// Watches only incoming records. The first 5-byte record header shows whether the server answered
// in plain HTTP, and the first fatal alert, or first warning other than close_notify or
// user_canceled, is kept as the peer's reason.
void OnMessage(int writing, int /*version*/, int contentType, const void* buf, std::size_t len, SSL* ssl, void*) {
  if (writing) return;
  TlsSession* session = SessionOf(ssl);
  if (session == nullptr) return;
  TlsFacts& facts = session->mutableFacts();
  const auto* bytes = static_cast<const unsigned char*>(buf);
  if (contentType == SSL3_RT_HEADER && len >= 5 && !facts.firstRecordSeen) {
    facts.firstRecordSeen = true;
    facts.plainHttpAnswer = std::memcmp(bytes, "HTTP/", 5) == 0;
  } else if (contentType == SSL3_RT_ALERT && len >= 2 && facts.receivedAlert < 0) {
    const bool closing = bytes[1] == SSL_AD_CLOSE_NOTIFY || bytes[1] == SSL_AD_USER_CANCELLED;
    if (bytes[0] == SSL3_AL_FATAL || !closing) facts.receivedAlert = bytes[1];
  }
}

}  // namespace

TlsSession::~TlsSession() { SSL_CTX_free(ctx_); }

bool TlsSession::Prepare() {
  if (ctx_ != nullptr) return true;
  InitOpenSslOnce();
  // Nothing may write the session secrets out. OpenSSL itself never reads this variable and the key-log
  // callback stays unset; it is removed all the same, so that no library loaded later can act on it.
  unsetenv("SSLKEYLOGFILE");
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) return false;
  if (!trust_.InstallInto(ctx) || SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) != 1) {
    SSL_CTX_free(ctx);
    return false;
  }
  // The callbacks reach the session only through this pointer.
  SSL_CTX_set_ex_data(ctx, SessionIndex(), this);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, OnVerifyStep);
  SSL_CTX_set_cert_verify_callback(ctx, OnVerifyChain, this);
  SSL_CTX_set_msg_callback(ctx, OnMessage);
  SSL_CTX_set_keylog_callback(ctx, nullptr);  // session secrets are never handed out
  // One request per connection: nothing to resume, and no tickets to keep.
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
  ctx_ = ctx;
  // The generator is seeded by its first use; here that is while the name is looked up, not in the
  // handshake.
  unsigned char seed = 0;
  static_cast<void>(RAND_bytes(&seed, 1));
  return true;
}

IoOr<std::unique_ptr<TlsStream>> TlsSession::Handshake(std::unique_ptr<SocketStream> socket, const std::string& host,
                                                       const Deadline& deadline) {
  // The callbacks only add to the facts, so each handshake starts them empty.
  facts_ = TlsFacts{};
  facts_.checkedHost = host;
  SSL* ssl = ctx_ != nullptr ? SSL_new(ctx_) : nullptr;
  if (ssl == nullptr) return IoFault{false, OutOfMemoryCause()};
  // Taken before the socket moves into the stream.
  const int fd = socket->fd();
  // The stream owns the SSL from here, so each early return below frees it.
  auto stream = std::make_unique<TlsStream>(ssl, std::move(socket), *this);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  bool ready = SSL_set_fd(ssl, fd) == 1;
  // An IP literal is checked against the certificate's IP addresses and sent without SNI, which
  // carries host names only.
  if (text::IsIpAddress(host)) {
    ready = ready && X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
  } else {
    // Only subjectAltName counts; a wildcard stands for one whole leftmost label.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    ready = ready && X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1 &&
            SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
  }
  if (!ready) return IoFault{false, OutOfMemoryCause()};
  auto shaken = stream->Handshake(deadline);
  if (!shaken.ok()) return std::move(shaken).error();
  return stream;
}

}  // namespace rates::detail
