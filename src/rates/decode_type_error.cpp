/*
 * Builds decode error texts of fixed wording, e.g. FieldTypeError("string", "code", "int64") gives
 * "json: cannot unmarshal string into field code of type int64"; ValueTypeError says "into value
 * of type" instead.
 */
#include "rates/decode_type_error.h"

#include <string>
#include <utility>

namespace rates::detail {

Error FieldTypeError(std::string_view kind, std::string_view field, std::string_view type) {
  std::string text = "json: cannot unmarshal ";
  text += kind;
  text += " into field ";
  text += field;
  text += " of type ";
  text += type;
  return Error{std::move(text)};
}

Error ValueTypeError(std::string_view kind, std::string_view type) {
  std::string text = "json: cannot unmarshal ";
  text += kind;
  text += " into value of type ";
  text += type;
  return Error{std::move(text)};
}

}  // namespace rates::detail
