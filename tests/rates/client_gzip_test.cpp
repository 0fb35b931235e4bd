// gzip replies: decoded by the client, in one piece or many, with the read errors of damaged data.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rates/detail/gzip_stream.h"
#include "rates/detail/reply_body.h"
#include "support/client_fixture.h"
#include "support/tls_test_server.h"

namespace {

using rates::detail::GzipStream;
using testsupport::Gzip;

// The default output bound for Gunzip, 1 MiB.
constexpr std::size_t kLimit = 1 << 20;

// Holds the bytes decoded so far and the text of the first failure, if any.
struct Outcome {
  std::string out;
  std::optional<std::string> error;
};

// The text of a step's failure; none for a success.
std::optional<std::string> StepError(const rates::detail::CauseOr<rates::detail::Done>& step) {
  if (step.ok()) return std::nullopt;
  return step.error().text;
}

// Feeds `input` in pieces of `piece` bytes, then ends it.
Outcome Gunzip(const std::string& input, std::size_t piece = 1 << 16, std::size_t limit = kLimit) {
  // The cause passed here is the one reported when the output would pass `limit`.
  GzipStream stream(limit, {"too big"});
  Outcome o;
  // Feeding stops at the first error, and Finish runs only if every Feed succeeded. The reported
  // error is therefore always the first one. The last piece may be shorter than `piece`.
  for (std::size_t at = 0; at < input.size() && !o.error; at += piece) {
    o.error = StepError(stream.Feed(input.substr(at, piece), o.out));
  }
  if (!o.error) o.error = StepError(stream.Finish());
  return o;
}

std::string Patched(std::string s, std::size_t at, char value) {
  // at() throws if `at` lies past the end, so a bad offset fails the test loudly and does not
  // write out of bounds.
  s.at(at) = value;
  return s;
}

TEST(GzipStream, DecodesWholeAndBytewise) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "rate " + std::to_string(i * 7919 % 1000) + "\n";
  const std::string packed = Gzip(text);
  // Pieces of 1, 7 and the whole input split the header, the deflate data and the trailer at many
  // different points.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, packed.size()}) {
    const Outcome o = Gunzip(packed, piece);
    EXPECT_EQ(o.error, std::nullopt) << piece;
    EXPECT_EQ(o.out, text) << piece;
  }
}

TEST(GzipStream, DecodesEveryMember) {
  // The empty member in the middle must add nothing. The input is fed 3 bytes at a time, so member
  // boundaries fall inside pieces.
  const Outcome o = Gunzip(Gzip("first,") + Gzip("") + Gzip("second"), 3);
  EXPECT_EQ(o.error, std::nullopt);
  EXPECT_EQ(o.out, "first,second");
}

TEST(GzipStream, OptionalHeaderFieldsAreSkipped) {
  // FEXTRA, FNAME, FCOMMENT and FHCRC, built by hand around the deflate data of a real member.
  const std::string plain = Gzip("{\"code\":0}");
  std::string header = {'\x1f', '\x8b', '\x08', '\x1e', 0, 0, 0, 0, 0, '\x03'};
  header += std::string("\x04\x00", 2) + "abcd";  // extra field of 4 bytes
  header += std::string("rates.json") + '\0' + "a comment" + '\0';
  // Header CRC: the low 16 bits of the CRC-32 of the header so far; computed by zlib in the client,
  // so here a wrong value must be refused and the right one accepted.
  const std::string body = plain.substr(10);
  const Outcome wrong = Gunzip(header + std::string("\x00\x00", 2) + body);
  EXPECT_EQ(wrong.error, "gzip: invalid header");

  // A bitwise reflected CRC-32 over the hand-built header. The low 16 bits are then stored low
  // byte first.
  unsigned long crc = 0xffffffffUL;
  for (unsigned char c : header) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320UL & (0UL - (crc & 1)));
  }
  crc ^= 0xffffffffUL;
  const std::string headerCrc = {static_cast<char>(crc & 0xff), static_cast<char>((crc >> 8) & 0xff)};
  // Pieces of 5 bytes make the optional fields straddle Feed calls.
  const Outcome right = Gunzip(header + headerCrc + body, 5);
  EXPECT_EQ(right.error, std::nullopt);
  EXPECT_EQ(right.out, "{\"code\":0}");
}

TEST(GzipStream, DamagedInput) {
  const std::string packed = Gzip("{\"code\":0,\"data\":[]}");
  const std::size_t n = packed.size();
  struct Case {
    const char* name;
    std::string input;
    std::string error;
  };
  const Case cases[] = {
      {"not gzip at all", "{\"code\":0,\"data\":[]}", "gzip: invalid header"},
      {"wrong magic", Patched(packed, 1, 'x'), "gzip: invalid header"},
      {"wrong method", Patched(packed, 2, 7), "gzip: invalid header"},
      {"garbage after a member", packed + "0123456789abc", "gzip: invalid header"},
      {"short garbage after a member", packed + "xyz", "unexpected EOF"},
      {"crc", Patched(packed, n - 8, static_cast<char>(packed[n - 8] ^ 1)), "gzip: invalid checksum"},
      {"length", Patched(packed, n - 4, static_cast<char>(packed[n - 4] + 1)), "gzip: invalid checksum"},
      {"cut in the header", packed.substr(0, 6), "unexpected EOF"},
      {"cut in the data", packed.substr(0, n / 2), "unexpected EOF"},
      {"cut in the trailer", packed.substr(0, n - 3), "unexpected EOF"},
      {"reserved block type", Patched(packed, 10, '\x07'), "flate: corrupt input before offset 1"},
  };
  for (const Case& c : cases) {
    // Each case must give the same error whether fed whole or byte by byte.
    EXPECT_EQ(Gunzip(c.input).error, c.error) << c.name;
    EXPECT_EQ(Gunzip(c.input, 1).error, c.error) << c.name << ", bytewise";
  }
}

TEST(GzipStream, EmptyInputIsAnEmptyBody) {
  const Outcome o = Gunzip("");
  EXPECT_EQ(o.error, std::nullopt);
  EXPECT_EQ(o.out, "");
}

TEST(GzipStream, OutputIsBounded) {
  // 8 MiB of '0' compresses to a few KiB, which the ASSERT confirms is under 64 KiB.
  const std::string bomb = Gzip(std::string(8 << 20, '0'));  // about 8 KiB that grow to 8 MiB
  ASSERT_LT(bomb.size(), 64u << 10);
  const Outcome o = Gunzip(bomb, 1 << 16, kLimit);
  // The error is the cause handed to the constructor, and the output never passes the limit.
  EXPECT_EQ(o.error, "too big");
  EXPECT_LE(o.out.size(), kLimit);
}

TEST(GzipStream, ErrorsAreFinal) {
  GzipStream stream(kLimit, {"too big"});
  std::string out;
  // After the first error, later Feed and Finish calls return the same error and `out` does not
  // grow, even for valid gzip.
  EXPECT_EQ(StepError(stream.Feed("not gzip data", out)), "gzip: invalid header");
  EXPECT_EQ(StepError(stream.Feed(Gzip("{}"), out)), "gzip: invalid header");
  EXPECT_EQ(StepError(stream.Finish()), "gzip: invalid header");
  EXPECT_EQ(out, "");
}

// Through the client: the decoder sees the decompressed bytes, and so does a code error.
using clienttest::ErrorText;
using clienttest::MakeClient;
using testsupport::HttpReply;
using testsupport::InOrder;
using testsupport::TestPki;
using testsupport::TlsTestServer;

std::string FetchGzip(const std::string& coding, const std::string& body) {
  // Serves one 200 reply with the given Content-Encoding and body, and returns the client's error
  // text, which is empty on success.
  TlsTestServer server(TestPki::Shared().good, InOrder({HttpReply(200, {{"Content-Encoding", coding}}, body)}));
  return ErrorText(rates::GetLatest(*MakeClient(server.hostPort())));
}

TEST(ClientGzip, GzipReplyIsDecoded) {
  // The coding "GZip" is written in mixed case and must still be decoded.
  TlsTestServer server(TestPki::Shared().good,
                       InOrder({HttpReply(200, {{"Content-Encoding", "GZip"}}, Gzip(clienttest::kOneRecordJson))}));
  const auto result = rates::GetLatest(*MakeClient(server.hostPort()));
  EXPECT_EQ(ErrorText(result), "");
  EXPECT_EQ(clienttest::RecordCount(result), 1u);
}

TEST(ClientGzip, ChunkedMultiMemberReplyIsDecoded) {
  const std::string body = Gzip("{\"code\":0,") + Gzip("\"data\":[]}");
  TlsTestServer server(
      TestPki::Shared().good,
      InOrder({testsupport::Reply{}.Send(
          testsupport::ReplyHead(200, {{"Content-Encoding", "gzip"}, {"Transfer-Encoding", "chunked"}}) +
          testsupport::Chunked({body.substr(0, 5), body.substr(5)}))}));
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(server.hostPort()))), "");
}

TEST(ClientGzip, CodeErrorShowsTheDecompressedBody) {
  const std::string json = R"({"code":-1,"message":"系统繁忙","data":null})";
  // The error text carries the decompressed JSON, not the compressed bytes.
  EXPECT_EQ(FetchGzip("gzip", Gzip(json)), "resp code is -1, body is " + json);
}

TEST(ClientGzip, DamagedGzipIsAnUnwrappedReadError) {
  const std::string packed = Gzip("{}");
  // Damaged gzip gives bare read errors without the Post prefix. Changing the last byte alters the
  // stored length, which gives a checksum error.
  EXPECT_EQ(FetchGzip("gzip", Patched(packed, 0, 'x')), "gzip: invalid header");
  EXPECT_EQ(FetchGzip("gzip", packed.substr(0, packed.size() - 2)), "unexpected EOF");
  EXPECT_EQ(FetchGzip("gzip", Patched(packed, packed.size() - 1, 9)), "gzip: invalid checksum");
}

// An empty gzip body decodes to empty input, so the JSON decoder reports the end of input.
TEST(ClientGzip, EmptyGzipBodyIsAnEmptyBody) { EXPECT_EQ(FetchGzip("gzip", ""), "unexpected end of JSON input"); }

TEST(ClientGzip, OtherCodingsAreHandedOverUndecoded) {
  // "deflate" is not decoded, so the decoder meets the first gzip byte. A list such as "gzip,
  // identity" is not decoded either, which is why the plain "{}" parses.
  EXPECT_EQ(FetchGzip("deflate", Gzip("{}")), "invalid character '\\x1f' looking for beginning of value");
  EXPECT_EQ(FetchGzip("gzip, identity", "{}"), "");
}

TEST(ClientGzip, GzipBombStopsAtTheBound) {
  const std::string bomb = Gzip(std::string(rates::detail::kMaxBodyBytes + 1, ' '));
  // Spaces one past the bound are refused, and the cause notes that the limit was hit after
  // decompression.
  EXPECT_EQ(FetchGzip("gzip", bomb), "reply body exceeds 1048576 bytes after decompression");
  // A body that grows to exactly the bound is whole: code 0 and a message of spaces.
  std::string atTheBound = R"({"code":0,"message":""})";
  // The same padding as PaddedReply gives exactly kMaxBodyBytes of valid JSON.
  atTheBound.insert(atTheBound.size() - 2, rates::detail::kMaxBodyBytes - atTheBound.size(), ' ');
  EXPECT_EQ(FetchGzip("gzip", Gzip(atTheBound)), "");
}

}  // namespace
