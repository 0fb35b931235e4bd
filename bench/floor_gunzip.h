#pragma once
// The floor clients' last step: the gzip body gunzipped, as the program does, and written out.
#include <cstddef>

// Gunzips `body` (one whole gzip stream, at most 256 KiB once gunzipped) to standard output. False when
// it is not one whole stream.
bool WriteGunzipped(const char* body, std::size_t size);
