#pragma once
// Finding a certificate's subject name in its DER bytes without parsing the rest of it.
#include <optional>
#include <string_view>

namespace rates::detail {

// The encoded subject Name of an X.509 certificate, or nothing when the bytes do not have the shape
// of one certificate: a SEQUENCE spanning all of them, holding a to-be-signed SEQUENCE with the
// optional version, the serial number, the signature algorithm, issuer, validity and subject.
std::optional<std::string_view> CertificateSubject(std::string_view der);

}  // namespace rates::detail
