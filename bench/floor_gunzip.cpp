/*
 * Gunzips a whole gzip body in one inflate call into a static 256 KiB buffer and writes it to
 * standard output only if the stream ends.
 */
#include "floor_gunzip.h"

#include <zlib.h>

#include <cstdio>

bool WriteGunzipped(const char* body, std::size_t size) {
  static unsigned char text[1 << 18];
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body));
  z.avail_in = static_cast<uInt>(size);
  z.next_out = text;
  z.avail_out = sizeof text;
  // Z_FINISH in one call: truncated input or text over 256 KiB stops short of Z_STREAM_END and
  // counts as not whole.
  const bool whole = inflate(&z, Z_FINISH) == Z_STREAM_END;
  if (whole) std::fwrite(text, 1, sizeof text - z.avail_out, stdout);
  inflateEnd(&z);
  return whole;
}
