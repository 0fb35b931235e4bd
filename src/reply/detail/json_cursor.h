#pragma once
// A reader over a body that has already passed ValidateJson: it steps from token to token without
// checking the grammar again, and skips whole values without recursion.
#include <string_view>

namespace reply::detail {

// The kinds of JSON value, as told by a value's first byte.
enum class JsonKind { kString, kNumber, kBool, kNull, kArray, kObject };

class JsonCursor {
 public:
  // The body must be one valid JSON value; the cursor starts at its first token.
  explicit JsonCursor(std::string_view validatedBody);

  // The kind of the value that starts at the cursor.
  JsonKind Kind() const;

  // At '{' or '[': steps inside. Returns whether the container holds an item.
  bool Enter();
  // After an item: steps over the comma and returns true, or over the closing bracket and returns false.
  bool Next();
  // At a member of an object: returns the key as written (escapes kept) and steps to the value.
  std::string_view Key();

  // At a string: returns its content as written (escapes kept) and steps past it.
  std::string_view RawString();
  // At a number or a literal: returns its text and steps past it.
  std::string_view Scalar();
  // Steps past the value at the cursor, whatever it is.
  void SkipValue();

 private:
  void SkipSpace();
  // From an opening quote to just past the closing one.
  void SkipString();

  const char* p_;
  const char* end_;
};

}  // namespace reply::detail
