#pragma once
// The one set-up of OpenSSL, made before anything else of the client touches it.

namespace rates::detail {

// Tells OpenSSL never to read a configuration file (OPENSSL_CONF or the system's): the TLS settings are
// the client's own and nothing else. OpenSSL takes its configuration at its first initialisation, so
// this must come before any other OpenSSL call. A one-shot process also skips OpenSSL's tear-down at
// exit: the kernel takes its memory back. Safe to call any number of times.
void InitOpenSslOnce();

}  // namespace rates::detail
