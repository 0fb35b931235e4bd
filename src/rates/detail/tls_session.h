#pragma once
// The TLS side of a series of exchanges: each new connection's set-up, and what its handshake revealed.
#include <string>
#include <vector>

#include "rates/detail/trust_store.h"

namespace rates::detail {

// Raw observations of the handshake, turned into words only by the failure texts.
struct TlsFacts {
  struct VerifyFault {
    int error = 0;            // X509_V_ERR_*
    int depth = 0;            // 0: the server's own certificate
    std::string subjectName;  // common name of the certificate at that depth
    std::string notBefore;    // its validity, RFC 3339 in UTC
    std::string notAfter;
  };
  std::vector<VerifyFault> faults;  // in the order verification met them
  std::string verifyTime;           // RFC 3339 in UTC
  std::string checkedHost;          // the name or address the certificate had to carry
  std::vector<std::string> leafDnsNames;
  std::vector<std::string> leafIpAddresses;
  bool leafHasAltNames = false;
  std::string leafCommonName;
  int receivedAlert = -1;        // description number of an alert the server sent; -1 when none
  bool plainHttpAnswer = false;  // the server's first record began with "HTTP/"
  bool firstRecordSeen = false;
  unsigned long handshakeError = 0;  // the OpenSSL error that ended the handshake; 0 when none
};

class TlsSession {
 public:
  explicit TlsSession(const TrustStore& trust) : trust_(trust) {}
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  // Starts a request to `host` (a name, or an address without brackets); forgets earlier facts.
  void BeginRequest(const std::string& host);

  // Sets up the context of a new connection: the trust store as the only trust, the name check,
  // verification that records every fault, and the observers. The context must not outlive *this.
  // False when the trust store could not be made (OpenSSL out of memory): nothing may be trusted then.
  [[nodiscard]] bool Configure(SSL_CTX* ctx);

  const TlsFacts& facts() const { return facts_; }
  TlsFacts& mutableFacts() { return facts_; }

 private:
  const TrustStore& trust_;
  std::string host_;
  TlsFacts facts_;
};

}  // namespace rates::detail
