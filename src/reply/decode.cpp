#include "reply/decode.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "reply/detail/decode_type_error.h"
#include "reply/detail/json_cursor.h"
#include "reply/detail/json_key_match.h"
#include "reply/detail/json_unescape.h"
#include "reply/detail/json_validate.h"

namespace reply {
namespace {

using detail::JsonCursor;
using detail::JsonKind;

std::string_view KindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::kString: return "string";
    case JsonKind::kNumber: return "number";
    case JsonKind::kBool: return "bool";
    case JsonKind::kNull: return "null";
    case JsonKind::kArray: return "array";
    case JsonKind::kObject: return "object";
  }
  return "value";
}

// A text field of a rate record: its JSON key and the name an error text gives it.
struct RecordField {
  std::string_view key;
  std::string_view errorName;
  std::string GetLatestData::*member;
};

constexpr RecordField kRecordFields[] = {
    {"currencyType", "GetLatestData.data.currencyType", &GetLatestData::CurrencyType},
    {"currencyCHName", "GetLatestData.data.currencyCHName", &GetLatestData::CurrencyCHName},
    {"currencyENName", "GetLatestData.data.currencyENName", &GetLatestData::CurrencyENName},
    {"reference", "GetLatestData.data.reference", &GetLatestData::Reference},
    {"foreignBuy", "GetLatestData.data.foreignBuy", &GetLatestData::ForeignBuy},
    {"foreignSell", "GetLatestData.data.foreignSell", &GetLatestData::ForeignSell},
    {"cashBuy", "GetLatestData.data.cashBuy", &GetLatestData::CashBuy},
    {"cashSell", "GetLatestData.data.cashSell", &GetLatestData::CashSell},
    {"publishDate", "GetLatestData.data.publishDate", &GetLatestData::PublishDate},
    {"publishTime", "GetLatestData.data.publishTime", &GetLatestData::PublishTime},
};

const RecordField* FindRecordField(std::string_view key) {
  // Exact keys are the rule in real replies; try them all before the slower folded comparison.
  for (const RecordField& field : kRecordFields) {
    if (key == field.key) return &field;
  }
  for (const RecordField& field : kRecordFields) {
    if (detail::KeySelects(key, field.key)) return &field;
  }
  return nullptr;
}

// Fills the envelope from a body that passed validation. A value that does not fit its field is
// skipped and decoding goes on; the first such mismatch in document order is the result.
class EnvelopeDecoder {
 public:
  explicit EnvelopeDecoder(std::string_view validatedBody) : cursor_(validatedBody) {}

  std::optional<DecodeError> Run(GetLatestBody& envelope) {
    const JsonKind kind = cursor_.Kind();
    if (kind == JsonKind::kObject) {
      Envelope(envelope);
    } else if (kind != JsonKind::kNull) {  // null stores nothing
      firstMismatch_ = detail::ValueTypeError(KindName(kind), "GetLatestBody");
    }
    return std::move(firstMismatch_);
  }

 private:
  void Envelope(GetLatestBody& envelope) {
    if (!cursor_.Enter()) return;
    do {
      const std::string_view key = UnescapedKey();
      if (detail::KeySelects(key, "code")) {
        Code(envelope.Code);
      } else if (detail::KeySelects(key, "message")) {
        Text(envelope.Message, "GetLatestBody.message");
      } else if (detail::KeySelects(key, "data")) {
        List(envelope.Data);
      } else {
        cursor_.SkipValue();
      }
    } while (cursor_.Next());
  }

  void Code(std::int64_t& code) {
    const JsonKind kind = cursor_.Kind();
    if (kind == JsonKind::kNull) {
      cursor_.SkipValue();
      return;
    }
    if (kind != JsonKind::kNumber) {
      Mismatch(KindName(kind), "GetLatestBody.code", "int64");
      return;
    }
    // Only an integer literal within range fits; the grammar already ruled out a plus sign and
    // leading zeros, so whatever from_chars does not consume whole is a fraction or an exponent.
    const std::string_view literal = cursor_.Scalar();
    const char* const end = literal.data() + literal.size();
    std::int64_t value = 0;
    const auto [stop, failure] = std::from_chars(literal.data(), end, value);
    if (failure != std::errc{} || stop != end) {
      Note(detail::FieldTypeError("number " + std::string(literal), "GetLatestBody.code", "int64"));
      return;
    }
    code = value;
  }

  void Text(std::string& text, std::string_view errorName) {
    const JsonKind kind = cursor_.Kind();
    if (kind == JsonKind::kString) {
      detail::AssignUnescaped(cursor_.RawString(), text);
    } else if (kind == JsonKind::kNull) {
      cursor_.SkipValue();
    } else {
      Mismatch(KindName(kind), errorName, "string");
    }
  }

  struct ListShape {
    std::size_t items = 0;
    bool onlyRecords = true;  // every element an object or null
  };

  static ListShape LookAhead(JsonCursor ahead) {
    ListShape shape;
    if (ahead.Enter()) {
      do {
        const JsonKind kind = ahead.Kind();
        if (kind != JsonKind::kObject && kind != JsonKind::kNull) {
          shape.onlyRecords = false;  // the count no longer matters
          return shape;
        }
        ahead.SkipValue();
        ++shape.items;
      } while (ahead.Next());
    }
    return shape;
  }

  // A later list is decoded over the one already there: records at shared positions keep what the
  // later elements do not set, and the list takes the later length.
  void List(std::vector<GetLatestData>& list) {
    const JsonKind kind = cursor_.Kind();
    if (kind == JsonKind::kNull) {
      cursor_.SkipValue();
      list.clear();
      return;
    }
    if (kind != JsonKind::kArray) {
      Mismatch(KindName(kind), "GetLatestBody.data", "[]GetLatestData");
      return;
    }
    // Growing the list record by record would move every record several times over; its final
    // length is known from one quick look ahead, which also tells whether the list can succeed.
    const ListShape shape = LookAhead(cursor_);
    if (!shape.onlyRecords) {
      FailingList();
      return;
    }
    list.reserve(shape.items);
    std::size_t count = 0;
    if (cursor_.Enter()) {
      do {
        if (count == list.size()) list.emplace_back();
        Element(list[count]);
        ++count;
      } while (cursor_.Next());
    }
    list.resize(count);
  }

  // A list with an element of the wrong kind makes the whole decode fail, and the caller drops the
  // envelope then, so none of its records is stored: a body full of small numbers costs no record
  // memory. Its elements are still visited up to the first mismatch, so that a mismatch inside an
  // earlier record stays the one reported.
  void FailingList() {
    if (firstMismatch_) {  // an earlier value has decided the result already
      cursor_.SkipValue();
      return;
    }
    if (!cursor_.Enter()) return;
    GetLatestData scratch;
    do {
      if (firstMismatch_) {
        cursor_.SkipValue();
      } else {
        Element(scratch);
      }
    } while (cursor_.Next());
  }

  void Element(GetLatestData& record) {
    const JsonKind kind = cursor_.Kind();
    if (kind == JsonKind::kObject) {
      Record(record);
    } else if (kind == JsonKind::kNull) {  // leaves the record as it is
      cursor_.SkipValue();
    } else {
      Mismatch(KindName(kind), "GetLatestBody.data", "GetLatestData");
    }
  }

  void Record(GetLatestData& record) {
    if (!cursor_.Enter()) return;
    do {
      if (const RecordField* field = FindRecordField(UnescapedKey())) {
        Text(record.*(field->member), field->errorName);
      } else {
        cursor_.SkipValue();
      }
    } while (cursor_.Next());
  }

  // The key of the member at the cursor, valid until the next key is read.
  std::string_view UnescapedKey() {
    const std::string_view raw = cursor_.Key();
    // Without escapes the key is matched as written: malformed UTF-8 in it can match no field key
    // either way, so replacing it first would change nothing.
    if (raw.find('\\') == std::string_view::npos) return raw;
    detail::AssignUnescaped(raw, keyBuffer_);
    return keyBuffer_;
  }

  void Mismatch(std::string_view kind, std::string_view errorName, std::string_view type) {
    if (!firstMismatch_) firstMismatch_ = detail::FieldTypeError(kind, errorName, type);
    cursor_.SkipValue();
  }

  void Note(DecodeError mismatch) {
    if (!firstMismatch_) firstMismatch_ = std::move(mismatch);
  }

  JsonCursor cursor_;
  std::string keyBuffer_;
  std::optional<DecodeError> firstMismatch_;
};

}  // namespace

std::optional<DecodeError> Decode(std::string_view body, GetLatestBody& envelope) {
  if (auto syntaxError = detail::ValidateJson(body)) return syntaxError;
  return EnvelopeDecoder(body).Run(envelope);
}

}  // namespace reply
