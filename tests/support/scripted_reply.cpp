/*
 * Builds Reply scripts and the HTTP bytes they send. The chaining methods append one step and
 * return the same Reply, so steps run in call order. The static factories set a mode other than
 * Http, and PlainText also adds its single Send step. ReplyText adds a Content-Length unless the
 * headers already frame the body, and HttpReply, JsonReply and RedirectReply wrap that text in a
 * one-step Reply. Chunked and Gzip produce body encodings to put inside such replies.
 */
#include "support/scripted_reply.h"

#include <strings.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace testsupport {

Reply& Reply::Send(std::string bytes) {
  steps.push_back(ReplyStep{ReplyStep::Kind::Send, std::move(bytes), {}});
  return *this;
}

Reply& Reply::Wait(std::chrono::milliseconds wait) {
  steps.push_back(ReplyStep{ReplyStep::Kind::Wait, {}, wait});
  return *this;
}

Reply& Reply::Cut() {
  steps.push_back(ReplyStep{ReplyStep::Kind::Cut, {}, {}});
  return *this;
}

Reply& Reply::Reset() {
  steps.push_back(ReplyStep{ReplyStep::Kind::Reset, {}, {}});
  return *this;
}

Reply Reply::PlainText(std::string bytes) {
  Reply reply;
  reply.mode = Mode::PlainText;
  reply.Send(std::move(bytes));
  return reply;
}

Reply Reply::Alert(int description) {
  Reply reply;
  reply.mode = Mode::Alert;
  reply.alert = description;
  return reply;
}

Reply Reply::CloseAtOnce() {
  Reply reply;
  reply.mode = Mode::CloseAtOnce;
  return reply;
}

Reply Reply::Stall() {
  Reply reply;
  reply.mode = Mode::Stall;
  return reply;
}

std::string ReplyHead(int status, const HeaderList& headers) {
  // The reason phrase is fixed; only the status number varies.
  std::string head = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  return head;
}

std::string ReplyText(int status, HeaderList headers, std::string_view body) {
  bool hasLength = false;
  for (const auto& header : headers) {
    // Names are compared case-insensitively. A Transfer-Encoding header also suppresses the added
    // length, so a chunked body stays framed only by its chunks.
    if (strcasecmp(header.first.c_str(), "Content-Length") == 0 ||
        strcasecmp(header.first.c_str(), "Transfer-Encoding") == 0) {
      hasLength = true;
    }
  }
  if (!hasLength) headers.emplace_back("Content-Length", std::to_string(body.size()));
  return ReplyHead(status, headers) + std::string(body);
}

Reply HttpReply(int status, HeaderList headers, std::string_view body) {
  return Reply{}.Send(ReplyText(status, std::move(headers), body));
}

Reply JsonReply(std::string_view json) { return HttpReply(200, {{"Content-Type", "application/json"}}, json); }

Reply RedirectReply(int status, std::string_view location) {
  return HttpReply(status, {{"Location", std::string(location)}}, "");
}

std::string Chunked(const std::vector<std::string>& chunks, bool complete) {
  std::string out;
  for (const auto& chunk : chunks) {
    char size[32];
    // The size is lowercase hex without leading zeros: a 26-byte chunk gets the line "1a\r\n".
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    out += size + chunk + "\r\n";
  }
  // Leaving out the zero-size chunk yields a body that ends before its coding does.
  if (complete) out += "0\r\n\r\n";
  return out;
}

std::string Gzip(std::string_view data) {
  z_stream zs{};
  // Window bits 15 + 16 ask zlib for a gzip header and trailer instead of the zlib wrapper.
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound gives a worst-case size, so one deflate call with Z_FINISH has room for
  // everything, with 32 bytes of extra margin.
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  // deflateEnd frees zlib's state before any throw, so a failure leaks nothing.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace testsupport
