#include "rates/detail/tls_session.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <ctime>

#include "text/ip_address.h"

namespace rates::detail {
namespace {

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

std::string CommonName(X509* cert) {
  char buf[256] = {0};
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buf, sizeof buf) < 0) return {};
  return buf;
}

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
  if (X509_STORE_CTX_get_error(store) == X509_V_OK) X509_STORE_CTX_set_error(store, facts.faults.front().error);
  return 0;
}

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

void OnInfo(const SSL* ssl, int where, int ret) {
  if ((where & SSL_CB_EXIT) == 0 || ret > 0) return;
  TlsSession* session = SessionOf(ssl);
  if (session == nullptr) return;
  const int kind = SSL_get_error(ssl, ret);
  if (kind != SSL_ERROR_SSL && kind != SSL_ERROR_SYSCALL) return;  // only waiting for the socket
  const unsigned long error = ERR_peek_last_error();
  if (error != 0 && session->facts().handshakeError == 0) session->mutableFacts().handshakeError = error;
}

}  // namespace

void TlsSession::BeginRequest(const std::string& host) {
  host_ = host;
  facts_ = TlsFacts{};
  facts_.checkedHost = host;
}

bool TlsSession::Configure(SSL_CTX* ctx) {
  if (!trust_.InstallInto(ctx)) return false;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);

  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
  if (text::IsIpAddress(host_)) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host_.c_str());
  } else {
    // Only subjectAltName counts; a wildcard stands for one whole leftmost label.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    X509_VERIFY_PARAM_set1_host(param, host_.c_str(), 0);
  }

  SSL_CTX_set_ex_data(ctx, SessionIndex(), this);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, OnVerifyStep);
  SSL_CTX_set_cert_verify_callback(ctx, OnVerifyChain, this);
  SSL_CTX_set_msg_callback(ctx, OnMessage);
  SSL_CTX_set_keylog_callback(ctx, nullptr);  // session secrets are never handed out
  SSL_CTX_set_info_callback(ctx, OnInfo);
  // No close_notify when libcurl closes the connection: after a failed read it would be written into a
  // connection already gone, and libcurl would keep that write's errno in place of the read's.
  SSL_CTX_set_quiet_shutdown(ctx, 1);
  return true;
}

}  // namespace rates::detail
