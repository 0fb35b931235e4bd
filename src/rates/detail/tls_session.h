#pragma once
// The TLS side of the client: the context of its connections, their handshakes, and what they revealed.
#include <memory>
#include <string>
#include <vector>

#include "rates/detail/byte_stream.h"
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
};

class TlsStream;
class SocketStream;

// The TLS side of a series of exchanges: one context for all its connections, each connection's
// set-up, and what its handshake revealed.
class TlsSession {
 public:
  explicit TlsSession(const TrustStore& trust) : trust_(trust) {}
  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  // Makes the context ready (the trust store as the only trust, TLS 1.2 and 1.3, no ALPN, verification
  // that records every fault, the observers) and the random generator seeded, so that the work is done
  // while a name is looked up or a socket connects. Once per session; false when OpenSSL is out of
  // memory, and no connection may be made then.
  [[nodiscard]] bool Prepare();

  // Runs the handshake over `socket` with the server name `host` (a name without a trailing dot, or an
  // address), which the certificate must be valid for. Forgets the facts of earlier connections.
  IoOr<std::unique_ptr<TlsStream>> Handshake(std::unique_ptr<SocketStream> socket, const std::string& host,
                                             const Deadline& deadline);

  const TlsFacts& facts() const { return facts_; }
  TlsFacts& mutableFacts() { return facts_; }

 private:
  const TrustStore& trust_;
  SSL_CTX* ctx_ = nullptr;
  TlsFacts facts_;
};

}  // namespace rates::detail
