// tesqual_test_rate_server: serves one fixed reply over HTTPS on 127.0.0.1, for end-to-end tests and
// demonstrations of the program against a local rate service.
//
//   tesqual_test_rate_server --make-certs DIR
//       writes DIR/ca.pem (a fresh test root), DIR/server-chain.pem and DIR/server-key.pem (a server
//       certificate for localhost and 127.0.0.1 issued by it), and DIR/chain50-chain.pem and
//       DIR/chain50-key.pem (the same kind of server certificate, issued through a chain of 50
//       intermediate CAs below that root, all sent by the server), and DIR/named-chain.pem and
//       DIR/named-key.pem (a server certificate for rates.invalid and -rates.invalid), then exits.
//   tesqual_test_rate_server --cert CHAIN.pem --key KEY.pem --reply FILE [--port N] [--count N]
//                            [--lifetime SECONDS] [--record FILE] [--max-tls 1.2|1.3]
//       answers every request with the bytes of FILE exactly as they are (status line, headers and
//       body). Prints "listening on 127.0.0.1:<port>" once ready. Runs until SIGINT or SIGTERM, until
//       N connections have been served, or until SECONDS have passed, whichever comes first; then
//       writes the raw requests received to the --record file, one after another. --max-tls 1.2 stands
//       for a server that does not speak TLS 1.3 (its handshake then takes two round trips).
#include <openssl/ssl.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "support/certificate_factory.h"
#include "support/files.h"
#include "support/tls_test_server.h"

namespace {

int Usage() {
  std::cerr << "usage: tesqual_test_rate_server --make-certs DIR\n"
               "       tesqual_test_rate_server --cert CHAIN.pem --key KEY.pem --reply FILE [--port N] [--count N]"
               " [--lifetime SECONDS] [--record FILE] [--max-tls 1.2|1.3]\n";
  return 2;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::optional<std::string> bytes = testsupport::ReadFileIfReadable(path);
  if (bytes) out = std::move(*bytes);
  return bytes.has_value();
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

int MakeCerts(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  testsupport::CertificateAuthority root("tesqual local rate service root");
  testsupport::LeafOptions spec;
  spec.notAfter = std::chrono::hours(24 * 3650);
  const testsupport::ServerIdentity identity = root.IssueLeaf(spec);
  // A chain far longer than any real one, for tests of how deep the client is willing to verify.
  testsupport::CertificateAuthority issuer = root;
  for (int i = 1; i <= 50; ++i) issuer = issuer.Intermediate("tesqual local intermediate " + std::to_string(i));
  const testsupport::ServerIdentity chain50 = issuer.IssueLeaf(spec);
  // A server for builds aimed at a name only a (scripted) look-up knows, and the names it redirects to.
  testsupport::LeafOptions namedSpec = spec;
  namedSpec.dnsNames = {"rates.invalid", "-rates.invalid"};
  namedSpec.ipAddresses = {};
  const testsupport::ServerIdentity named = root.IssueLeaf(namedSpec);
  if (!WriteFile(dir / "ca.pem", root.certPem()) || !WriteFile(dir / "server-chain.pem", identity.chainPem) ||
      !WriteFile(dir / "server-key.pem", identity.keyPem) || !WriteFile(dir / "chain50-chain.pem", chain50.chainPem) ||
      !WriteFile(dir / "chain50-key.pem", chain50.keyPem) || !WriteFile(dir / "named-chain.pem", named.chainPem) ||
      !WriteFile(dir / "named-key.pem", named.keyPem)) {
    std::cerr << "tesqual_test_rate_server: cannot write to " << dir << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string certFile, keyFile, replyFile, recordFile, makeCertsDir;
  long port = 0;
  long count = 0;
  long lifetime = 0;
  int maxTlsVersion = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--cert")
      certFile = value;
    else if (arg == "--key")
      keyFile = value;
    else if (arg == "--reply")
      replyFile = value;
    else if (arg == "--record")
      recordFile = value;
    else if (arg == "--make-certs")
      makeCertsDir = value;
    else if (arg == "--port")
      port = std::strtol(value.c_str(), nullptr, 10);
    else if (arg == "--count")
      count = std::strtol(value.c_str(), nullptr, 10);
    else if (arg == "--lifetime")
      lifetime = std::strtol(value.c_str(), nullptr, 10);
    else if (arg == "--max-tls" && (value == "1.2" || value == "1.3"))
      maxTlsVersion = value == "1.2" ? TLS1_2_VERSION : TLS1_3_VERSION;
    else
      return Usage();
  }
  if (!makeCertsDir.empty()) return MakeCerts(makeCertsDir);
  if (certFile.empty() || keyFile.empty() || replyFile.empty() || port < 0 || port > 65535 || count < 0 ||
      lifetime < 0) {
    return Usage();
  }

  testsupport::ServerIdentity identity;
  std::string reply;
  if (!ReadFile(certFile, identity.chainPem) || !ReadFile(keyFile, identity.keyPem) || !ReadFile(replyFile, reply)) {
    std::cerr << "tesqual_test_rate_server: cannot read the certificate, key or reply file\n";
    return 1;
  }

  // Handled by waiting below; blocked before the server's threads exist, so they inherit the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  testsupport::ServerOptions options;
  options.port = static_cast<std::uint16_t>(port);
  options.maxTlsVersion = maxTlsVersion;
  testsupport::TlsTestServer server(identity, testsupport::InOrder({testsupport::Reply{}.Send(reply)}), options);
  std::cout << "listening on " << server.hostPort() << std::endl;

  const timespec tick{0, 100 * 1000 * 1000};
  const auto endOfLife = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
  for (;;) {
    if (lifetime > 0 && std::chrono::steady_clock::now() >= endOfLife) break;
    if (count > 0 && server.WaitForFinished(static_cast<std::size_t>(count), std::chrono::milliseconds(0))) break;
    if (sigtimedwait(&stopSignals, nullptr, &tick) > 0) break;
  }
  server.Stop();

  if (!recordFile.empty()) {
    std::string all;
    for (const auto& request : server.requests()) all += request;
    if (!WriteFile(recordFile, all)) return 1;
  }
  return 0;
}
