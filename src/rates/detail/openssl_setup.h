#pragma once
// The one set-up of OpenSSL, made before anything else of the client touches it.

namespace rates::detail {

// Tells OpenSSL never to read a configuration file (OPENSSL_CONF or the system's): the TLS settings are
// the client's own and nothing else. OpenSSL takes its configuration at its first initialisation, so
// this must come before any other OpenSSL call. A one-shot process also skips OpenSSL's tear-down at
// exit: the kernel takes its memory back. Nor are the texts of the crypto libraries' own error codes
// loaded (a quarter of a megabyte, and about 3% of a run's CPU time): a failed handshake ends in an error
// of the TLS library, whose texts and the common ones OpenSSL loads with the first TLS context. Safe to
// call any number of times.
void InitOpenSslOnce();

}  // namespace rates::detail
