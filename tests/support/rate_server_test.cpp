// The standalone test server program, driven as an end-to-end test will drive it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "rates/rates.h"
#include "support/files.h"
#include "support/shell_quote.h"
#include "support/trust_index.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;
using testsupport::ShellQuoted;

// Drives the server program through the shell, first to make certificates in a folder named for
// this process, then as a background server for one connection, and checks a real RateClient
// request against it.
TEST(RateServerProgram, ServesItsReplyFileWithItsOwnCertificates) {
  // The process id keeps parallel runs apart; remove_all clears what an earlier run left behind.
  const fs::path dir = fs::temp_directory_path() / ("tesqual-rate-server-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::string server = TESQUAL_RATE_SERVER;
  // std::system returns the shell's wait status, which is 0 only when the command exited with 0.
  ASSERT_EQ(std::system((ShellQuoted(server) + " --make-certs " + ShellQuoted(dir.string())).c_str()), 0);
  ASSERT_TRUE(fs::exists(dir / "ca.pem") && fs::exists(dir / "server-chain.pem") && fs::exists(dir / "server-key.pem"));

  const std::string json = R"({"code":0,"data":[{"currencyENName":"USD"},{"currencyENName":"EUR"}]})";
  std::ofstream(dir / "reply.http", std::ios::binary)
      << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " << json.size() << "\r\n\r\n"
      << json;

  // --count 1 stops the server after one finished connection, and --lifetime 30 bounds it if the
  // client never arrives.
  const std::string command = ShellQuoted(server) + " --cert " + ShellQuoted((dir / "server-chain.pem").string()) +
                              " --key " + ShellQuoted((dir / "server-key.pem").string()) + " --reply " +
                              ShellQuoted((dir / "reply.http").string()) + " --count 1 --lifetime 30 --record " +
                              ShellQuoted((dir / "requests.txt").string());
  // Opened for reading, popen hands back the server's standard output, which carries the ready
  // line.
  FILE* running = popen(command.c_str(), "r");
  ASSERT_NE(running, nullptr);
  char line[128] = {0};
  // Blocks until the ready line arrives, so the client never connects before the server listens.
  ASSERT_NE(std::fgets(line, sizeof line, running), nullptr);
  const std::string ready = line;
  ASSERT_EQ(ready.rfind("listening on 127.0.0.1:", 0), 0u) << ready;
  const std::string hostPort = ready.substr(ready.find("127.0.0.1:"), ready.find('\n') - ready.find("127.0.0.1:"));

  // Only the root just made is trusted, so the call succeeds only against this server's chain.
  const testsupport::TrustIndex trusted(ReadFile(dir / "ca.pem"));
  const rates::RateClient client(rates::ServiceSettings{hostPort, "https://www.bank.example", std::chrono::seconds(5)},
                                 trusted.roots());
  const auto result = rates::GetLatest(client);
  // pclose waits for the server to exit, after it has written the record file.
  const int status = pclose(running);

  ASSERT_TRUE(result.ok()) << result.error().text;
  const auto& records = result.value();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].CurrencyENName, "EUR");
  EXPECT_EQ(status, 0);
  // The recorded request must begin with the expected request line and a Host header naming the
  // server's address.
  EXPECT_EQ(
      ReadFile(dir / "requests.txt").rfind("POST /exchanges/ns/getLatest HTTP/1.1\r\nHost: " + hostPort + "\r\n", 0),
      0u);
  fs::remove_all(dir);
}

// The protocol version a bare OpenSSL client willing to speak any version gets from 127.0.0.1:port.
std::string NegotiatedVersion(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string version;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // TLS_client_method with no version bounds offers every version it supports, so the result is
    // the highest one the server allows.
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) == 1) version = SSL_get_version(ssl);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
  }
  close(fd);
  return version;
}

TEST(RateServerProgram, SpeaksAtMostTheTlsVersionItIsGiven) {
  const testsupport::TempDir dir;
  const std::string server = TESQUAL_RATE_SERVER;
  ASSERT_EQ(std::system((ShellQuoted(server) + " --make-certs " + ShellQuoted(dir.Path().string())).c_str()), 0);
  const fs::path reply = dir.Write("reply.http", "HTTP/1.1 204 No Content\r\n\r\n");
  const struct {
    std::string options;
    std::string version;
  } cases[] = {{"", "TLSv1.3"}, {" --max-tls 1.3", "TLSv1.3"}, {" --max-tls 1.2", "TLSv1.2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string command = ShellQuoted(server) + " --cert " +
                                ShellQuoted((dir.Path() / "server-chain.pem").string()) + " --key " +
                                ShellQuoted((dir.Path() / "server-key.pem").string()) + " --reply " +
                                ShellQuoted(reply.string()) + " --count 1 --lifetime 30" + c.options;
    FILE* running = popen(command.c_str(), "r");
    ASSERT_NE(running, nullptr);
    char line[128] = {0};
    ASSERT_NE(std::fgets(line, sizeof line, running), nullptr);
    const std::string ready = line;
    ASSERT_EQ(ready.rfind("listening on 127.0.0.1:", 0), 0u) << ready;
    // The port follows the first ':' in the line; atoi stops at the newline.
    EXPECT_EQ(NegotiatedVersion(std::atoi(ready.c_str() + ready.find(':') + 1)), c.version);
    // The probe's connection counts as the single connection of --count 1, so the server ends with
    // status 0.
    EXPECT_EQ(pclose(running), 0);
  }
  // A version the server cannot be held to is a usage error, not a silent default.
  EXPECT_NE(std::system((ShellQuoted(server) + " --cert x --key y --reply z --max-tls 1.1 2>/dev/null").c_str()), 0);
}

}  // namespace
