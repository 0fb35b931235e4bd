#pragma once
// The texts of a well-formed reply whose value does not fit the field it is meant for.
#include <string_view>

#include "reply/decode_error.h"

namespace reply::detail {

// "json: cannot unmarshal <kind> into field <field> of type <type>", e.g. kind "string", field
// "GetLatestBody.code", type "int64".
DecodeError FieldTypeError(std::string_view kind, std::string_view field, std::string_view type);

// The top-level value is not an object: "json: cannot unmarshal <kind> into value of type <type>".
DecodeError ValueTypeError(std::string_view kind, std::string_view type);

}  // namespace reply::detail
