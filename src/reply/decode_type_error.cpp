/*
 * Builds the decoder's type-mismatch texts by joining the given parts in order, with no quoting or
 * escaping, so each part appears in the text exactly as passed.
 */
#include "reply/detail/decode_type_error.h"

#include <string>
#include <utility>

namespace reply::detail {

DecodeError FieldTypeError(std::string_view kind, std::string_view field, std::string_view type) {
  std::string text = "json: cannot unmarshal ";
  text += kind;
  text += " into field ";
  text += field;
  text += " of type ";
  text += type;
  return DecodeError{std::move(text)};
}

DecodeError ValueTypeError(std::string_view kind, std::string_view type) {
  std::string text = "json: cannot unmarshal ";
  text += kind;
  text += " into value of type ";
  text += type;
  return DecodeError{std::move(text)};
}

}  // namespace reply::detail
