// libFuzzer target for the reader of one HTTP/1.1 reply, fed as a connection delivers the bytes.
//
// Input: a byte that chooses how the reply is cut into pieces, a byte of flags (bit 0: the peer closes
// after the last byte; the other bits: how far to stretch the reply), two bytes that say where the
// stretch starts, then the reply's bytes. Stretching repeats the bytes from there on, so that short
// inputs reach the bounds: 64 KiB of head or trailers, 1 MiB of body.
// The reply is read twice, in one piece and in pieces, as a caller does: the body started after the
// final head, the rest of a piece handed over again, nothing more once the reply is done.
// Properties:
// - No more is used than was handed over; in the head all is used until the head is complete, in the
//   body all until the body is done.
// - The head never takes more than its bound, the body never holds more than its bound, and the heap
//   the reader holds stays within a small multiple of those bounds.
// - A failure is one line of plain text, and every later call gives it again.
// - Both readings end alike: the same stage, status, failure, body and bytes used.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "rates/detail/reply_reader.h"
#include "support/heap_counter.h"

namespace {

using fuzz::Require;
using rates::detail::Cause;
using rates::detail::kMaxBodyBytes;
using rates::detail::kMaxHeadBytes;
using rates::detail::ReplyReader;
using Stage = ReplyReader::Stage;

// The heap a reader may hold: a body string grown by doubling past the body bound, the gzip state,
// and a head of the smallest header lines, each kept as a field of two strings.
constexpr long long kMaxHeldBytes = 8ll << 20;

struct Outcome {
  Stage stage = Stage::kHead;
  int status = 0;
  std::optional<std::string> cause;
  std::string body;
  std::size_t used = 0;
};

void CheckFailure(const Cause& cause, ReplyReader& reader) {
  Require(!cause.text.empty(), "a failure without words", cause.text);
  Require(cause.text.find_first_of("\r\n") == std::string::npos, "a failure of more than one line", cause.text);
  Require(fuzz::ShowsPlainly(cause.text), "a failure text does not show plainly", cause.text);
  Require(cause.text.size() <= 64 + 10 * rates::detail::kMaxFirstLine, "a failure text beyond its bound", cause.text);
  const auto again = reader.Take("HTTP/1.1 200 OK\r\n\r\n");
  Require(!again.ok() && again.error().text == cause.text, "a failure was not final", cause.text);
}

// Reads `wire` in pieces of the given sizes (the last one repeated to the end).
Outcome Read(std::string_view wire, const std::vector<std::size_t>& sizes, bool closed) {
  ReplyReader reader;
  Outcome outcome;
  const long long heapBefore = heap_counter::LiveBytes();
  heap_counter::ResetPeak();
  std::size_t headUsed = 0;
  const auto fail = [&](const Cause& cause) {
    CheckFailure(cause, reader);
    outcome.cause = cause.text;
    outcome.used = 0;
  };
  for (std::size_t i = 0; !wire.empty() && reader.stage() != Stage::kDone && !outcome.cause; ++i) {
    std::string_view piece = wire.substr(0, sizes[std::min(i, sizes.size() - 1)]);
    wire.remove_prefix(piece.size());
    while (!piece.empty() && reader.stage() != Stage::kDone) {
      const Stage stage = reader.stage();
      const auto taken = reader.Take(piece);
      if (!taken.ok()) {
        fail(taken.error());
        break;
      }
      const std::size_t used = taken.value();
      Require(used <= piece.size(), "more used than handed over", piece);
      piece.remove_prefix(used);
      outcome.used += used;
      if (stage == Stage::kHead) {
        headUsed += used;
        Require(headUsed <= kMaxHeadBytes, "the head took more than its bound", piece);
        Require(piece.empty() || reader.head().complete(), "bytes left before the head was complete", piece);
        if (reader.head().complete()) {
          const auto started = reader.StartBody();
          if (!started.ok()) {
            fail(started.error());
            break;
          }
        }
      } else {
        Require(piece.empty() || reader.stage() == Stage::kDone, "bytes left before the body was done", piece);
      }
      Require(reader.body().size() <= kMaxBodyBytes, "a body beyond its bound", reader.body().substr(0, 64));
    }
  }
  if (closed && !outcome.cause && reader.stage() != Stage::kDone) {
    const auto ended = reader.TakeEnd();
    if (!ended.ok()) fail(ended.error());
  }
  const long long held = heap_counter::PeakBytes() - heapBefore;
  Require(held <= kMaxHeldBytes, "the reader held too much of the heap", std::to_string(held));
  outcome.stage = reader.stage();
  outcome.status = reader.head().status();
  if (!outcome.cause) outcome.body = reader.body();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::uint8_t cutting = input.Byte();
  const std::uint8_t flags = input.Byte();
  const std::size_t stretchFrom = input.Byte() | (static_cast<std::size_t>(input.Byte()) << 8);
  const std::string_view text = input.Rest();

  std::string wire(text);
  const std::string_view repeated = text.substr(std::min(stretchFrom, text.size()));
  const std::size_t stretch = static_cast<std::size_t>(flags >> 1) * (20u << 10);
  if (!repeated.empty()) {
    while (wire.size() < text.size() + stretch) wire.append(repeated);
  }

  // Pieces of one size, or of sizes that vary: 1 to 2^k bytes.
  std::vector<std::size_t> sizes;
  const std::size_t largest = std::size_t{1} << (cutting % 13);
  std::uint32_t state = cutting | 1u;
  for (std::size_t covered = 0; covered < wire.size() && sizes.size() < 4096;) {
    state = state * 1103515245u + 12345u;
    const std::size_t piece = (cutting & 0x80) ? largest : 1 + (state >> 8) % largest;
    sizes.push_back(piece);
    covered += piece;
  }
  if (sizes.empty()) sizes.push_back(1);

  const bool closed = flags & 1;
  const Outcome whole = Read(wire, {wire.size() + 1}, closed);
  const Outcome pieces = Read(wire, sizes, closed);
  Require(whole.stage == pieces.stage && whole.status == pieces.status, "the stage or status depends on the pieces",
          wire.substr(0, 256));
  Require(whole.cause == pieces.cause, "the failure depends on the pieces", whole.cause.value_or(""));
  Require(whole.body == pieces.body && whole.used == pieces.used, "the body depends on the pieces",
          whole.body.substr(0, 256));
  return 0;
}
