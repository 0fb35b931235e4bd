#pragma once
// How a failure travels through the client. The step that finds it gives its bare words (a Cause);
// the layer that knows where in the fetch it happened places it (a Failure); FailureText
// (failure_text.h) alone turns a Failure into the text the user is shown.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "result/result.h"

namespace rates::detail {

using result::Done;

// Why a step failed, in words that do not yet say where in the fetch.
struct Cause {
  std::string text;
};

// A failure of the fetch and the stage it happened at, which decides how it is shown.
struct Failure {
  enum class Stage {
    kUrl,     // the request URL is none: `parse "<url>": <cause>`
    kSend,    // before the final reply's headers: `Post "<url>": <cause>`, the URL without its password
    kRead,    // while the body was read: the cause as it stands
    kDecode,  // the body is no reply: the decoder's text as it stands
    kCode,    // the reply's code is not 0: `resp code is <code>, body is <body>`
  };

  static Failure Url(std::string_view url, Cause reason) {
    return {Stage::kUrl, std::move(reason.text), std::string(url), 0};
  }
  static Failure Send(std::string_view url, Cause cause) {
    return {Stage::kSend, std::move(cause.text), std::string(url), 0};
  }
  static Failure Read(Cause cause) { return {Stage::kRead, std::move(cause.text), {}, 0}; }
  static Failure Decode(std::string text) { return {Stage::kDecode, std::move(text), {}, 0}; }
  static Failure Code(std::int64_t code, std::string body) { return {Stage::kCode, std::move(body), {}, code}; }

  Stage stage;
  std::string text;       // the cause; kDecode: the decoder's text; kCode: the body
  std::string url;        // kUrl and kSend: the URL of the request
  std::int64_t code = 0;  // kCode
};

// What a step gives: its value, or the cause of its failure.
template <class T>
using CauseOr = result::Result<T, Cause>;

// What a stage of the fetch gives: its value, or the placed failure.
template <class T>
using FailureOr = result::Result<T, Failure>;

}  // namespace rates::detail
