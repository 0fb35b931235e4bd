// The standalone test server program, driven as an end-to-end test will drive it.
#include <gtest/gtest.h>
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

TEST(RateServerProgram, ServesItsReplyFileWithItsOwnCertificates) {
  const fs::path dir = fs::temp_directory_path() / ("tesqual-rate-server-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::string server = TESQUAL_RATE_SERVER;
  ASSERT_EQ(std::system((ShellQuoted(server) + " --make-certs " + ShellQuoted(dir.string())).c_str()), 0);
  ASSERT_TRUE(fs::exists(dir / "ca.pem") && fs::exists(dir / "server-chain.pem") && fs::exists(dir / "server-key.pem"));

  const std::string json = R"({"code":0,"data":[{"currencyENName":"USD"},{"currencyENName":"EUR"}]})";
  std::ofstream(dir / "reply.http", std::ios::binary)
      << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " << json.size() << "\r\n\r\n"
      << json;

  const std::string command = ShellQuoted(server) + " --cert " + ShellQuoted((dir / "server-chain.pem").string()) +
                              " --key " + ShellQuoted((dir / "server-key.pem").string()) + " --reply " +
                              ShellQuoted((dir / "reply.http").string()) + " --count 1 --lifetime 30 --record " +
                              ShellQuoted((dir / "requests.txt").string());
  FILE* running = popen(command.c_str(), "r");
  ASSERT_NE(running, nullptr);
  char line[128] = {0};
  ASSERT_NE(std::fgets(line, sizeof line, running), nullptr);
  const std::string ready = line;
  ASSERT_EQ(ready.rfind("listening on 127.0.0.1:", 0), 0u) << ready;
  const std::string hostPort = ready.substr(ready.find("127.0.0.1:"), ready.find('\n') - ready.find("127.0.0.1:"));

  const testsupport::TrustIndex trusted(ReadFile(dir / "ca.pem"));
  const rates::RateClient client(rates::ServiceSettings{hostPort, "https://www.bank.example", std::chrono::seconds(5)},
                                 trusted.roots());
  const auto result = rates::GetLatest(client);
  const int status = pclose(running);

  ASSERT_TRUE(result.ok()) << result.error().text;
  const auto& records = result.value();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].CurrencyENName, "EUR");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(
      ReadFile(dir / "requests.txt").rfind("POST /exchanges/ns/getLatest HTTP/1.1\r\nHost: " + hostPort + "\r\n", 0),
      0u);
  fs::remove_all(dir);
}

}  // namespace
