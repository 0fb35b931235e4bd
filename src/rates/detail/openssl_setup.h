#pragma once
// The one set-up of OpenSSL, made before anything else of the client touches it.

namespace rates::detail {

// Tells OpenSSL never to read a configuration file (OPENSSL_CONF or the system's): the TLS settings are
// the client's own and nothing else. OpenSSL takes its configuration at its first initialisation, so
// this must come before any other OpenSSL call. A one-shot process also skips OpenSSL's tear-down at
// exit: the kernel takes its memory back. Nor are error texts loaded (those of the crypto libraries,
// a quarter of a megabyte and about 3% of a run's CPU time, never; those of the TLS library only by
// LoadTlsErrorTexts, when a failure is worded). Safe to call any number of times.
void InitOpenSslOnce();

// Loads the texts of the TLS library's error codes, which ERR_reason_error_string gives: about 0.15 M
// instructions and a few hundred small allocations that a run without a failed handshake never needs.
// Safe to call any number of times.
void LoadTlsErrorTexts();

}  // namespace rates::detail
