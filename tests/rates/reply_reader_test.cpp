// A reply read from the bytes a connection delivers: the same outcome however the bytes are cut into
// pieces, the body framed as its head says, every bound holding as soon as it is crossed.
#include "rates/detail/reply_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/scripted_reply.h"

namespace rates::detail {
namespace {

using Stage = ReplyReader::Stage;

// Folds one read into a single comparable value. Stage and status are recorded for every outcome;
// body and unused are filled only when nothing failed, so a failure never equals a success even at
// the same stage.
struct Outcome {
  Stage stage = Stage::kHead;
  int status = 0;
  std::string body;        // when nothing failed
  std::size_t unused = 0;  // bytes at the end that were not used, when nothing failed
  std::string cause;       // the failure; empty for none

  // The defaulted comparison checks every field, so EXPECT_EQ compares whole outcomes and PrintTo
  // shows where they differ.
  bool operator==(const Outcome&) const = default;
};

// gtest finds this by argument-dependent lookup and uses it in failure messages. Body and cause
// are cut to 80 and 200 characters so that megabyte bodies from the hostile cases do not flood the
// output; the full body size is still printed.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "stage " << static_cast<int>(o.stage) << ", status " << o.status << ", body \"" << o.body.substr(0, 80)
      << "\" (" << o.body.size() << " bytes), unused " << o.unused << ", cause \"" << o.cause.substr(0, 200) << "\"";
}

// Reads `wire` handed over in pieces that end at `cuts`, as a connection would: after the final head
// the body is started and the rest of the piece handed over again; once the reply is done the rest is
// left. `closed`: the peer closes the connection after the last byte.
Outcome Read(std::string_view wire, const std::vector<std::size_t>& cuts, bool closed) {
  // A fresh reader for each call, so no state carries over from one cutting of the wire to the
  // next.
  ReplyReader reader;
  Outcome outcome;
  // Records where the reader stopped. Body and unused stay at their defaults, so for a failure
  // only the stage, status and cause are compared.
  const auto failed = [&](const Cause& cause) {
    outcome.stage = reader.stage();
    outcome.status = reader.head().status();
    outcome.cause = cause.text;
    return outcome;
  };
  // used is the count of bytes the reader accepted across all pieces. unused is the rest of the
  // wire after the reply: for a length of 5 followed by "helloEXTRA", 5 bytes are used by the body
  // and 5 are left over.
  std::size_t used = 0;
  std::size_t start = 0;
  // The loop runs one step past the last cut so that the tail from the last cut to the end of the
  // wire is handed over. It stops early once the reply is done, leaving the remaining pieces
  // unread.
  for (std::size_t i = 0; i <= cuts.size() && reader.stage() != Stage::kDone; ++i) {
    const std::size_t end = i < cuts.size() ? cuts[i] : wire.size();
    std::string_view piece = wire.substr(start, end - start);
    start = end;
    while (!piece.empty() && reader.stage() != Stage::kDone) {
      const auto taken = reader.Take(piece);
      if (!taken.ok()) return failed(taken.error());
      EXPECT_LE(taken.value(), piece.size());
      used += taken.value();
      piece.remove_prefix(taken.value());
      // Once the final head is complete, the reader waits in kHead and uses no more bytes until
      // StartBody is called. Starting the body here and looping hands the rest of the piece over
      // again.
      if (reader.stage() == Stage::kHead && reader.head().complete()) {
        const auto started = reader.StartBody();
        if (!started.ok()) return failed(started.error());
      } else if (!piece.empty() && reader.stage() != Stage::kDone) {
        ADD_FAILURE() << "bytes left unused before the reply ended";
        return outcome;
      }
    }
  }
  // The close is reported only for an unfinished reply. TakeEnd decides whether the end completes
  // the body (a body read until the close) or cuts it short ("unexpected EOF").
  if (closed && reader.stage() != Stage::kDone) {
    const auto ended = reader.TakeEnd();
    if (!ended.ok()) return failed(ended.error());
  }
  outcome.stage = reader.stage();
  outcome.status = reader.head().status();
  outcome.body = reader.body();
  // Every byte handed over counts as used unless the reply finished first, so an unfinished body
  // always shows unused 0.
  outcome.unused = wire.size() - used;
  return outcome;
}

struct Case {
  std::string name;
  std::string wire;
  // closed makes Read report the peer's close after the last byte.
  bool closed;
  Outcome expected;
};

// The outcome of `c` whole, cut once at every position (at evenly spread ones for a long reply), and
// one byte at a time.
void ExpectAnyCutting(const Case& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(Read(c.wire, {}, c.closed), c.expected) << "in one piece";
  // At most about 300 single cuts are spread over a long wire. A wire shorter than 600 bytes gets
  // a step of 1, so every position is tried; a wire of about 2 MiB gets a step near 7000.
  const std::size_t step = std::max<std::size_t>(1, c.wire.size() / 300);
  for (std::size_t cut = 1; cut < c.wire.size(); cut += step) {
    const Outcome split = Read(c.wire, {cut}, c.closed);
    // Only the first cut that differs is reported, to keep the output short.
    if (split != c.expected) {
      EXPECT_EQ(split, c.expected) << "cut at " << cut;
      break;
    }
  }
  // Cuts at 1 through size-1 hand the wire over one byte per piece. An empty wire gets no cuts;
  // Read then hands over one empty piece, which its inner loop skips, so only the close is seen.
  std::vector<std::size_t> everyByte(c.wire.size() > 0 ? c.wire.size() - 1 : 0);
  for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = i + 1;
  EXPECT_EQ(Read(c.wire, everyByte, c.closed), c.expected) << "one byte at a time";
}

// The reply finished; unused is the count of bytes that came after it.
Outcome Done(int status, std::string body, std::size_t unused = 0) {
  return {Stage::kDone, status, std::move(body), unused, {}};
}
// The body is still open, and every byte handed over was used.
Outcome InBody(int status, std::string body) { return {Stage::kBody, status, std::move(body), 0, {}}; }
// A failure leaves body empty and unused 0, matching what Read's failed lambda leaves.
Outcome HeadFailure(int status, std::string cause) { return {Stage::kHead, status, {}, 0, std::move(cause)}; }
Outcome BodyFailure(int status, std::string cause) { return {Stage::kBody, status, {}, 0, std::move(cause)}; }

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// The status line of this head is 17 bytes, which the "gzip by length" case strips with substr(17)
// so it can put its own line first.
std::string LengthHead(std::size_t length) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

TEST(ReplyReader, FramesTheBodyAsTheHeadSays) {
  // Two chunks of 100 and 90 bytes: 190 bytes of data, far below the body bound.
  const std::string chunked190 = testsupport::Chunked({std::string(100, 'a'), std::string(90, 'b')});
  // Left-over counts: a zero length leaves "{}" (2 bytes). A 204 has no body whatever its length
  // says, so all 5 bytes are unused. For the 304, "0\r\n\r\n" (5 bytes) is unused, and after the
  // 101, {"code":0} (10 bytes) is unused. Equal lengths such as 2 and "002, 2" agree. When the
  // codings do not end in chunked, the body runs until the close with its chunk framing kept as
  // data, and the Content-Length is ignored.
  const Case cases[] = {
      {"length, then bytes of no use", LengthHead(5) + "helloEXTRA", false, Done(200, "hello", 5)},
      {"length not yet reached", LengthHead(10) + "hello", false, InBody(200, "hello")},
      {"length cut by the close", LengthHead(10) + "hello", true, BodyFailure(200, "unexpected EOF")},
      {"length zero", LengthHead(0) + "{}", false, Done(200, "", 2)},
      {"equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 002, 2\r\n\r\n{}", false,
       Done(200, "{}")},
      {"until the close", "HTTP/1.0 200 OK\r\n\r\nabc", true, Done(200, "abc")},
      {"until the close, still open", "HTTP/1.1 200 OK\r\n\r\nabc", false, InBody(200, "abc")},
      {"chunked, extensions, trailers",
       kChunkedHead + "5\r\nhello\r\n3 ;a=1;b=\"x;y\"\r\nabc\r\n0;z\r\nX-T: 1\r\n\r\nNEXT", false,
       Done(200, "helloabc", 4)},
      {"chunked with bare line feeds", kChunkedHead + "5\nhello\na\n0123456789\n0\n\n", false,
       Done(200, "hello0123456789")},
      {"chunked, hex in either case", kChunkedHead + "b\r\n0123456789a\r\nB\r\n0123456789b\r\n0\r\n\r\n", false,
       Done(200, "0123456789a0123456789b")},
      {"chunked overrides a length past the bound",
       "HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked190, false,
       Done(200, std::string(100, 'a') + std::string(90, 'b'))},
      {"chunked last of two lines, any case",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 3\r\nTransfer-Encoding: , CHUNKED ,\r\n\r\n" +
           testsupport::Chunked({"xyz"}),
       false, Done(200, "xyz")},
      {"coding not ending in chunked: until the close",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, identity\r\nContent-Length: 1\r\n\r\n3\r\nabc", true,
       Done(200, "3\r\nabc")},
      {"204 with a body after", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello", false, Done(204, "", 5)},
      {"304 chunked", "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", false,
       Done(304, "", 5)},
      {"interim heads, then the reply",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + LengthHead(2) + "{}", false,
       Done(200, "{}")},
      {"101 ends the head", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n{\"code\":0}", false,
       Done(101, "", 10)},
      {"an announced length past the bound", LengthHead(1073741824), false,
       BodyFailure(200, "reply body exceeds 1048576 bytes")},
  };
  // An announced length of 1073741824 fails when the body starts, before any body byte arrives,
  // because it is past the 1048576-byte bound.
  for (const Case& c : cases) ExpectAnyCutting(c);
}

// A close before any byte gives "EOF", and a close partway through a reply gives "unexpected EOF".
// The status stays 0 until a status line is complete ("HTT") and is 200 afterwards. After the last
// chunk, the empty line that ends the trailers is still needed.
TEST(ReplyReader, TheConnectionEnds) {
  const Case cases[] = {
      {"before any byte", "", true, HeadFailure(0, "EOF")},
      {"in the status line", "HTT", true, HeadFailure(0, "unexpected EOF")},
      {"in the head", "HTTP/1.1 200 OK\r\nContent-Le", true, HeadFailure(200, "unexpected EOF")},
      {"in a chunk size", kChunkedHead + "1", true, BodyFailure(200, "unexpected EOF")},
      {"in a chunk", kChunkedHead + "a\r\n{\"co", true, BodyFailure(200, "unexpected EOF")},
      {"after the last chunk", kChunkedHead + "2\r\n{}\r\n0\r\n", true, BodyFailure(200, "unexpected EOF")},
      {"in the trailers", kChunkedHead + "0\r\nX-T: 1\r\n", true, BodyFailure(200, "unexpected EOF")},
  };
  for (const Case& c : cases) ExpectAnyCutting(c);
}

// The status is 0 when the status line itself fails, and otherwise the code of the last status
// line read, for example 100 after an interim head. A trailing comma in Content-Length is named as
// the empty item "".
TEST(ReplyReader, MalformedHeads) {
  const Case cases[] = {
      {"not HTTP", "garbage\r\n\r\n", false, HeadFailure(0, "malformed HTTP response \"garbage\"")},
      {"not HTTP, empty first line", "\r\n<html>", false, HeadFailure(0, "malformed HTTP response \"\"")},
      {"no code", "FOO BAR\r\n\r\n", false, HeadFailure(0, "malformed HTTP status code \"BAR\"")},
      {"no HTTP version", "ICY 200 OK\r\n\r\n", false, HeadFailure(0, "malformed HTTP version \"ICY\"")},
      {"letters for a code", "HTTP/1.1 abc OK\r\n\r\n", false, HeadFailure(0, "malformed HTTP status line")},
      {"four digits", "HTTP/1.1 2000 OK\r\n\r\n", false, HeadFailure(0, "malformed HTTP status line")},
      {"HTTP/2", "HTTP/2 200\r\n\r\n", false, HeadFailure(0, "malformed HTTP status line")},
      {"not HTTP after an interim head", "HTTP/1.1 100 Continue\r\n\r\n<html>\n", false,
       HeadFailure(100, "malformed HTTP response \"<html>\"")},
      {"no colon", "HTTP/1.1 200 OK\r\nNo colon here\r\n\r\n", false, HeadFailure(200, "malformed HTTP header line")},
      {"no name", "HTTP/1.1 200 OK\r\nA: b\r\n: c\r\n\r\n", false, HeadFailure(200, "malformed HTTP header line")},
      {"folded first line", "HTTP/1.1 200 OK\r\n X-Folded: a\r\nContent-Length: 2\r\n\r\n{}", false,
       HeadFailure(200, "malformed HTTP header line")},
      {"folded first line after an interim head", "HTTP/1.1 100 Continue\r\nA: 1\r\n\r\nHTTP/1.1 200 OK\r\n\tB\r\n\r\n",
       false, HeadFailure(200, "malformed HTTP header line")},
      {"a NUL in a value", std::string("HTTP/1.1 200 OK\r\nX-A: a\0b\r\n\r\n", 30), false,
       HeadFailure(200, "malformed HTTP header line")},
      {"lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Length: 24\r\n\r\n", false,
       HeadFailure(200, "conflicting Content-Length values \"10\" and \"24\"")},
      {"a list that disagrees", "HTTP/1.1 200 OK\r\nContent-Length: 10, 24\r\n\r\n", false,
       HeadFailure(200, "conflicting Content-Length values \"10\" and \"24\"")},
      {"a signed length", "HTTP/1.1 200 OK\r\nContent-Length: +10\r\n\r\n", false,
       HeadFailure(200, "malformed Content-Length \"+10\"")},
      {"an empty list item", "HTTP/1.1 200 OK\r\nContent-Length: 10,\r\n\r\n", false,
       HeadFailure(200, "malformed Content-Length \"\"")},
  };
  for (const Case& c : cases) ExpectAnyCutting(c);
}

// Sixteen hex digits are the most a size may have: seventeen fail even when they hold a small
// value. The size 100001 is one past the 1048576 (100000 hex) bound. The two sizes 80000 and 80001
// each fit, but together come to 1048577, one byte past the bound, so the check covers the running
// total.
TEST(ReplyReader, MalformedChunks) {
  const Case cases[] = {
      {"no hex size", kChunkedHead + "zz\r\n{}\r\n0\r\n\r\n", false, BodyFailure(200, "malformed chunked encoding")},
      {"a sign before the size", kChunkedHead + "+2\r\n{}\r\n0\r\n\r\n", false,
       BodyFailure(200, "malformed chunked encoding")},
      {"an empty size line", kChunkedHead + "\r\n", false, BodyFailure(200, "malformed chunked encoding")},
      {"a space inside the size", kChunkedHead + "1 0\r\n", false, BodyFailure(200, "malformed chunked encoding")},
      {"a bare CR after the size", kChunkedHead + "2\r{}\r\n", false, BodyFailure(200, "malformed chunked encoding")},
      {"data longer than its size", kChunkedHead + "2\r\n{}}\r\n0\r\n\r\n", false,
       BodyFailure(200, "malformed chunked encoding")},
      {"a bare CR after the data", kChunkedHead + "2\r\n{}\r0\r\n\r\n", false,
       BodyFailure(200, "malformed chunked encoding")},
      {"seventeen digits", kChunkedHead + "00000000000000002\r\n{}\r\n0\r\n\r\n", false,
       BodyFailure(200, "malformed chunked encoding")},
      {"sixteen digits", kChunkedHead + "0000000000000002\r\n{}\r\n0\r\n\r\n", false, Done(200, "{}")},
      {"an extension without end", kChunkedHead + "2;" + std::string(5000, 'e'), false,
       BodyFailure(200, "malformed chunked encoding")},
      {"a size past the bound", kChunkedHead + "100001\r\n", false,
       BodyFailure(200, "reply body exceeds 1048576 bytes")},
      {"a size past any integer", kChunkedHead + std::string(40, 'f') + "\r\n", false,
       BodyFailure(200, "reply body exceeds 1048576 bytes")},
      {"sizes past the bound together", kChunkedHead + "80000\r\n" + std::string(0x80000, 'x') + "\r\n80001\r\n", false,
       BodyFailure(200, "reply body exceeds 1048576 bytes")},
      {"a trailer without a colon", kChunkedHead + "0\r\nX-T 1\r\n\r\n", false,
       BodyFailure(200, "malformed HTTP trailer line")},
      {"a trailer without a name", kChunkedHead + "0\r\n: 1\r\n\r\n", false,
       BodyFailure(200, "malformed HTTP trailer line")},
      {"a folded first trailer", kChunkedHead + "0\r\n X-T: 1\r\n\r\n", false,
       BodyFailure(200, "malformed HTTP trailer line")},
      {"a bare CR for the empty line", kChunkedHead + "0\r\n\rX\r\n\r\n", false,
       BodyFailure(200, "malformed HTTP trailer line")},
      {"trailers folded and with CRs", kChunkedHead + "1\r\nx\r\n0\r\nA: 1\r\n \tmore\r\nB:\r\r\n\r\n", false,
       Done(200, "x")},
  };
  for (const Case& c : cases) ExpectAnyCutting(c);
}

// The whole head is taken in one call. The lower-case name is given as "Content-Encoding". The
// empty Location value continues on the folded line, and the bare CR and outer blanks yield "/a
// b". The extra CR after "one" is trimmed, and an empty value is kept as "".
TEST(ReplyReader, HeadLinesAsTheyAreMeant) {
  ReplyReader reader;
  const std::string wire =
      "HTTP/1.1 302 Found\r\nLocation:\r\n \t/a\rb \r\ncontent-encoding:\rgzip\r\nX-Note: one\r\r\nX-Empty:\r\n\r\n";
  const auto taken = reader.Take(wire);
  ASSERT_TRUE(taken.ok()) << taken.error().text;
  EXPECT_EQ(taken.value(), wire.size());
  const ReplyHead& head = reader.head();
  ASSERT_TRUE(head.complete());
  EXPECT_EQ(head.status(), 302);
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"Location", "/a b"}, {"Content-Encoding", "gzip"}, {"X-Note", "one"}, {"X-Empty", ""}};
  EXPECT_EQ(head.fields(), fields);
  EXPECT_EQ(reader.stage(), Stage::kHead);
  // After the final head the reader stays in kHead and takes nothing until StartBody is called;
  // Read depends on this.
  const auto more = reader.Take("body");
  ASSERT_TRUE(more.ok());
  EXPECT_EQ(more.value(), 0u) << "nothing is used before the body is started";
}

// Whole units are appended until at least atLeast bytes exist, so the result may be up to one unit
// longer than asked.
std::string Repeated(std::string_view unit, std::size_t atLeast) {
  std::string out;
  while (out.size() < atLeast) out += unit;
  return out;
}

// The head bound is 65536 bytes and counts interim heads too: endless "100 Continue" heads fail
// with status 100. The body bound of 1048576 bytes also holds after gzip decompression.
TEST(ReplyReader, HostileReplies) {
  const std::string tooLarge = "reply headers exceed 65536 bytes";
  const std::string bodyTooLarge = "reply body exceeds 1048576 bytes";
  const std::string status = "HTTP/1.1 200 OK\r\n";
  // A head of exactly the bound, and one byte more.
  const std::string padding = "X-Padding: " + std::string(kMaxHeadBytes - status.size() - 15, 'p') + "\r\n\r\n";
  std::string gigabyteChunked = kChunkedHead;
  // Eight chunks of 256 KiB carry 2 MiB of data, twice the body bound.
  for (int i = 0; i < 8; ++i) gigabyteChunked += testsupport::Chunked({std::string(256 << 10, '7')}, false);
  // At least 1 MiB of trailer lines, far past the 65536-byte trailer bound.
  const std::string trailers = Repeated("X-Trailer: 0123456789abcdef0123456789abcdef\r\n", 1u << 20);
  const std::string longTrailer = "X-Long: " + std::string(8000, 't') + "\r\n";
  const std::string json = R"({"code":0,"data":[]})";
  const std::string packed = testsupport::Gzip(json);
  // 3 MiB of '0' compresses to a small wire but inflates past the body bound, which is reported
  // with " after decompression".
  const std::string bomb = testsupport::Gzip(std::string(3u << 20, '0'));
  // The coding name matches in any case ("GZip"). A coding other than gzip, such as br, is left as
  // it arrived. A 10000-byte reason phrase fits within the head bound, and the endless first line
  // is quoted only up to kMaxFirstLine bytes.
  const Case cases[] = {
      {"header flood", status + Repeated("A:\r\n", 512u << 10), false, HeadFailure(200, tooLarge)},
      {"giant line", status + "X-Giant: " + std::string(256 << 10, 'g'), false, HeadFailure(200, tooLarge)},
      {"endless interim heads", Repeated("HTTP/1.1 100 Continue\r\n\r\n", 128u << 10), false,
       HeadFailure(100, tooLarge)},
      {"head at the bound", status + padding, true, Done(200, "")},
      {"head past the bound", status + "X" + padding, false, HeadFailure(200, tooLarge)},
      {"a long reason phrase", "HTTP/1.1 200 " + std::string(10000, 'r') + "\r\n\r\n", true, Done(200, "")},
      {"endless first line", std::string(256 << 10, 'x'), false,
       HeadFailure(0, "malformed HTTP response \"" + std::string(kMaxFirstLine, 'x') + "\"")},
      {"body past the bound", LengthHead(1000000000) + std::string(2u << 20, '7'), false,
       BodyFailure(200, bodyTooLarge)},
      {"body until the close past the bound", status + "\r\n" + std::string(2u << 20, '7'), true,
       BodyFailure(200, bodyTooLarge)},
      {"gigabyte chunked", gigabyteChunked, false, BodyFailure(200, bodyTooLarge)},
      {"chunked to the bound", kChunkedHead + testsupport::Chunked({std::string(kMaxBodyBytes, '7')}), false,
       Done(200, std::string(kMaxBodyBytes, '7'))},
      {"endless trailers", kChunkedHead + "0\r\n" + trailers, false,
       BodyFailure(200, "reply trailers exceed 65536 bytes")},
      {"trailers within the bound",
       kChunkedHead + "2\r\n{}\r\n0\r\n" + Repeated("X-Trailer: 0123456789abcdef\r\n", 60u << 10) + "\r\n", false,
       Done(200, "{}")},
      {"one trailer line over 4 KiB", kChunkedHead + "2\r\n{}\r\n0\r\n" + longTrailer + "\r\n", false, Done(200, "{}")},
      {"gzip by length",
       "HTTP/1.1 200 OK\r\nContent-Encoding: GZip\r\n" + LengthHead(packed.size()).substr(17) + packed, false,
       Done(200, json)},
      {"gzip chunked",
       "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
           testsupport::Chunked({packed.substr(0, 5), packed.substr(5)}),
       false, Done(200, json)},
      {"gzip until the close", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + packed, true, Done(200, json)},
      {"gzip cut by the close", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + packed.substr(0, 12), true,
       BodyFailure(200, "unexpected EOF")},
      {"gzip bomb", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + bomb, true,
       BodyFailure(200, bodyTooLarge + " after decompression")},
      {"other codings stay as they are", "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\n\r\n" + packed, true,
       Done(200, packed)},
  };
  for (const Case& c : cases) ExpectAnyCutting(c);
}

// The first fault in the order of the bytes wins, however they are cut: bad gzip data before the raw
// bound is reported as such whether the piece that holds it crosses the bound or not.
TEST(ReplyBody, FaultBeforeTheBoundWinsInAnyPieces) {
  // Passing true makes the body decode gzip, as the expected cause shows. 100 bytes of 'x' have an
  // invalid gzip header from the first byte, so with pieces of 1, 7, 64 or 100 bytes the header
  // fault is reported, even when a single piece also crosses the 64-byte bound.
  const std::string wire(100, 'x');
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, wire.size()}) {
    ReplyBody body(true, 64);
    std::string cause;
    for (std::size_t at = 0; at < wire.size() && cause.empty(); at += piece) {
      auto appended = body.Append(std::string_view(wire).substr(at, piece));
      if (!appended.ok()) cause = appended.error().text;
    }
    EXPECT_EQ(cause, "gzip: invalid header") << "pieces of " << piece;
  }
  // Without decoding, the 100 bytes cross the 64-byte bound; the first 64 are kept and the call
  // fails.
  ReplyBody plain(false, 64);
  EXPECT_EQ(plain.Append(wire).error().text, "reply body exceeds 64 bytes");
  EXPECT_EQ(plain.bytes(), wire.substr(0, 64));
}

// The bound holds the moment a byte crosses it: the reader does not wait for the end of the line.
TEST(ReplyReader, BoundsFailAtTheByteThatCrossesThem) {
  // Slices of at most 1000 bytes are fed, and fed counts the bytes accepted. bodyFrom moves the
  // count to where the bounded part starts: for trailers it skips the head and "0\r\n".
  const struct {
    std::string name;
    std::string wire;
    std::size_t bodyFrom;  // where the body starts: counted from there
    std::size_t bound;
  } cases[] = {
      {"giant head line", "HTTP/1.1 200 OK\r\nX-Giant: " + std::string(256 << 10, 'g'), 0, kMaxHeadBytes},
      {"giant trailer line", kChunkedHead + "0\r\nX-Giant: " + std::string(256 << 10, 'g'), kChunkedHead.size() + 3,
       kMaxHeadBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyReader reader;
    std::size_t fed = 0;
    std::string failure;
    for (; fed < c.wire.size() && failure.empty();) {
      const auto taken = reader.Take(std::string_view(c.wire).substr(fed, 1000));
      if (!taken.ok()) {
        failure = taken.error().text;
        break;
      }
      fed += taken.value();
      // Starting the body here lets the trailer case move past the head; without it, the reader
      // would take nothing more.
      if (reader.head().complete() && reader.stage() == Stage::kHead) {
        ASSERT_TRUE(reader.StartBody().ok());
      }
    }
    EXPECT_FALSE(failure.empty());
    // Together the two checks require the failure in the 1000-byte slice that crosses the bound,
    // not at the end of the 256 KiB line.
    EXPECT_LE(fed - c.bodyFrom, c.bound);
    EXPECT_GT(fed - c.bodyFrom + 1000, c.bound);
  }
}

// After a failure the reader stays failed.
TEST(ReplyReader, AFailureIsFinal) {
  // The first failure is kept: a later valid head gets the same text back, and TakeEnd and
  // StartBody fail as well.
  ReplyReader reader;
  ASSERT_FALSE(reader.Take("garbage\n").ok());
  const auto again = reader.Take("HTTP/1.1 200 OK\r\n\r\n");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().text, "malformed HTTP response \"garbage\"");
  ASSERT_FALSE(reader.TakeEnd().ok());
  EXPECT_FALSE(reader.StartBody().ok());
}

}  // namespace
}  // namespace rates::detail
