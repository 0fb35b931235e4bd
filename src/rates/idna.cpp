#include "rates/detail/idna.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace rates::detail {
namespace {

// The one entry point used, as the library declares it; its result is malloc'ed and freed with free().
using LookupFunction = int (*)(const std::uint8_t* src, std::uint8_t** lookupName, int flags);
constexpr int kIdnaOk = 0;
constexpr int kNonTransitional = 8;  // UTS 46 mapping, non-transitional processing

// The library stays loaded for the life of the process once a name needed it.
LookupFunction Load(const char* library) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  void* symbol = dlsym(handle, "idn2_lookup_u8");
  if (symbol == nullptr) {
    dlclose(handle);
    return nullptr;
  }
  return reinterpret_cast<LookupFunction>(symbol);
}

CauseOr<std::string> Convert(LookupFunction lookup, const char* library, std::string_view host) {
  if (lookup == nullptr) {
    return Cause{"international host name needs " + std::string(library) + ", which cannot be loaded"};
  }
  const std::string input(host);
  std::uint8_t* output = nullptr;
  const int rc = lookup(reinterpret_cast<const std::uint8_t*>(input.c_str()), &output, kNonTransitional);
  const std::unique_ptr<std::uint8_t, decltype(&std::free)> owned(output, &std::free);
  if (rc != kIdnaOk || output == nullptr) return Cause{"invalid international host name"};
  return std::string(reinterpret_cast<const char*>(output));
}

}  // namespace

CauseOr<std::string> ToALabels(std::string_view host) {
  static const LookupFunction lookup = Load(kIdnaLibrary);
  return Convert(lookup, kIdnaLibrary, host);
}

CauseOr<std::string> ToALabelsWith(const char* library, std::string_view host) {
  return Convert(Load(library), library, host);
}

}  // namespace rates::detail
