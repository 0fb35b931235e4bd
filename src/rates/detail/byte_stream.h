#pragma once
// A connection's bytes in both directions, plain or through TLS, every wait bounded by the deadline.
#include <cstddef>
#include <string_view>

#include "rates/detail/deadline.h"
#include "rates/detail/failure.h"

namespace rates::detail {

// Why a read or write did not complete: the deadline passed first (no words: the stage of the fetch
// decides them), or the cause in words.
struct IoFault {
  bool timedOut = false;
  Cause cause;

  static IoFault TimedOut() { return {true, {}}; }
};

template <class T>
using IoOr = result::Result<T, IoFault>;

class ByteStream {
 public:
  virtual ~ByteStream() = default;

  // Writes all of `bytes`.
  virtual IoOr<Done> WriteAll(std::string_view bytes, const Deadline& deadline) = 0;
  // Waits for bytes and reads what has arrived into `buffer`: their count, or 0 once the peer has
  // ended the connection.
  virtual IoOr<std::size_t> ReadSome(char* buffer, std::size_t size, const Deadline& deadline) = 0;
};

}  // namespace rates::detail
