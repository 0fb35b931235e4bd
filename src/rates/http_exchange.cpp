#include "rates/detail/http_exchange.h"

#include <array>
#include <charconv>
#include <memory>
#include <optional>

#include "rates/detail/connector.h"
#include "rates/detail/failure_text.h"
#include "rates/detail/name_lookup.h"
#include "rates/detail/reply_reader.h"
#include "rates/detail/tls_stream.h"

namespace rates::detail {
namespace {

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Places what went wrong with a connection of `request`: before the reply head is complete nothing
// of the reply has been taken, so it is a failure to send; after, a failure to read.
Failure Placed(const ExchangeRequest& request, bool headComplete, IoFault fault) {
  if (headComplete) return Failure::Read(fault.timedOut ? BodyTimeoutCause() : std::move(fault.cause));
  return Failure::Send(request.url.text, fault.timedOut ? HeadersTimeoutCause() : std::move(fault.cause));
}

// Reads the reply from `stream` into `reader` until the head is complete and, unless the head says
// there is nothing more to read, until the body ends.
FailureOr<ExchangeReply> ReadReply(ByteStream& stream, const ExchangeRequest& request, const Deadline& deadline) {
  ReplyReader reader;
  const auto placed = [&](Cause cause) {
    return Placed(request, reader.head().complete(), IoFault{false, std::move(cause)});
  };
  std::array<char, 16 << 10> buffer;
  for (;;) {
    auto got = stream.ReadSome(buffer.data(), buffer.size(), deadline);
    if (!got.ok()) return Placed(request, reader.head().complete(), std::move(got).error());
    if (got.value() == 0) {
      auto ended = reader.TakeEnd();
      if (!ended.ok()) return placed(std::move(ended).error());
      break;
    }
    std::string_view bytes(buffer.data(), got.value());
    while (!bytes.empty() && reader.stage() != ReplyReader::Stage::kDone) {
      const bool inHead = !reader.head().complete();
      auto taken = reader.Take(bytes);
      if (!taken.ok()) return placed(std::move(taken).error());
      bytes.remove_prefix(taken.value());
      if (!inHead || !reader.head().complete()) continue;
      const ReplyHead& head = reader.head();
      // The client asked for no protocol switch, and a 101 reply has no content: whatever follows it
      // is not a body of this exchange.
      if (head.status() == 101) return ExchangeReply{101, {}, {}};
      const std::string* location = head.Find("Location");
      // What matters of a redirect is in its head; its body would only cost time.
      if (IsRedirectStatus(head.status()) && location != nullptr && !location->empty()) {
        return ExchangeReply{head.status(), *location, {}};
      }
      auto started = reader.StartBody();
      if (!started.ok()) return placed(std::move(started).error());
    }
    if (reader.stage() == ReplyReader::Stage::kDone) break;
  }
  return ExchangeReply{reader.head().status(), {}, std::move(reader.body())};
}

std::optional<std::uint16_t> PortNumber(const std::string& text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::string RequestBytes(const ExchangeRequest& request) {
  std::string bytes = request.post ? "POST " : "GET ";
  bytes.append(request.url.target).append(" HTTP/1.1\r\n");
  for (const std::string& line : request.headerLines) bytes.append(line).append("\r\n");
  bytes.append("\r\n");
  return bytes;
}

FailureOr<ExchangeReply> ExchangeOver(ByteStream& stream, const ExchangeRequest& request, const Deadline& deadline) {
  // The whole request in one write: one TLS record, one segment on the wire.
  auto written = stream.WriteAll(RequestBytes(request), deadline);
  if (!written.ok()) return Placed(request, false, std::move(written).error());
  return ReadReply(stream, request, deadline);
}

FailureOr<ExchangeReply> HttpTransport::Exchange(const ExchangeRequest& request, const Deadline& deadline) {
  const RequestUrl& url = request.url;
  const auto sendFailure = [&](IoFault fault) { return Placed(request, false, std::move(fault)); };
  const std::optional<std::uint16_t> port = PortNumber(url.port);
  if (!port) return sendFailure({false, Cause{"invalid port " + url.port}});

  // The look-up runs on its own thread while the TLS context is made ready here.
  std::optional<std::vector<SocketAddress>> addresses = AddressesWithoutLookup(url.host);
  std::optional<NameLookup> lookup;
  if (!addresses) lookup.emplace(url.host);
  const bool https = url.scheme == "https";
  if (https && !tls_.Prepare()) return sendFailure({false, OutOfMemoryCause()});
  if (lookup) {
    auto found = lookup->Await(deadline);
    if (!found.ok()) return sendFailure(std::move(found).error());
    addresses = std::move(found).value();
  }

  auto connected = Connect(*addresses, *port, deadline);
  if (!connected.ok()) return sendFailure(std::move(connected).error());
  if (!https) return ExchangeOver(*connected.value(), request, deadline);
  auto secured = tls_.Handshake(std::move(connected).value(), url.serverName, deadline);
  if (!secured.ok()) return sendFailure(std::move(secured).error());
  return ExchangeOver(*secured.value(), request, deadline);
}

}  // namespace rates::detail
