#pragma once
// The floor clients' trust: the program's embedded root index behind an X509_STORE lookup that parses
// a root only when a chain asks for its subject, as the program does, and the peer's name checked
// as the program checks it.
#include <openssl/ssl.h>

// Gives `ctx` a store over the embedded index and the verification settings for FLOOR_HOST. False
// when OpenSSL refuses any of it.
bool UseFloorTrust(SSL_CTX* ctx);
