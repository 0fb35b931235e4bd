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

// Fills the envelope from a body that passed validation. Each step gives false at the first value that
// does not fit its field, and decoding stops there: nothing later can change the result.
class EnvelopeDecoder {
 public:
  explicit EnvelopeDecoder(std::string_view validatedBody) : cursor_(validatedBody) {}

  result::Result<GetLatestBody, DecodeError> Run() {
    GetLatestBody envelope;
    const JsonKind kind = cursor_.Kind();
    if (kind == JsonKind::kObject) {
      if (!Envelope(envelope)) return std::move(mismatch_);
    } else if (kind != JsonKind::kNull) {  // null stores nothing
      return detail::ValueTypeError(KindName(kind), "GetLatestBody");
    }
    return envelope;
  }

 private:
  bool Envelope(GetLatestBody& envelope) {
    if (!cursor_.Enter()) return true;
    do {
      const std::string_view key = UnescapedKey();
      bool fits = true;
      if (detail::KeySelects(key, "code")) {
        fits = Code(envelope.Code);
      } else if (detail::KeySelects(key, "message")) {
        fits = Text(envelope.Message, "GetLatestBody.message");
      } else if (detail::KeySelects(key, "data")) {
        fits = List(envelope.Data);
      } else {
        cursor_.SkipValue();
      }
      if (!fits) return false;
    } while (cursor_.Next());
    return true;
  }

  bool Code(std::int64_t& code) {
    const JsonKind kind = cursor_.Kind();
    if (kind == JsonKind::kNull) {
      cursor_.SkipValue();
      return true;
    }
    if (kind != JsonKind::kNumber) return Mismatch(KindName(kind), "GetLatestBody.code", "int64");
    // Only an integer literal within range fits; the grammar already ruled out a plus sign and
    // leading zeros, so whatever from_chars does not consume whole is a fraction or an exponent.
    const std::string_view literal = cursor_.Scalar();
    const char* const end = literal.data() + literal.size();
    std::int64_t value = 0;
    const auto [stop, failure] = std::from_chars(literal.data(), end, value);
    if (failure != std::errc{} || stop != end) {
      return Mismatch("number " + std::string(literal), "GetLatestBody.code", "int64");
    }
    code = value;
    return true;
  }

  bool Text(std::string& text, std::string_view errorName) {
    const JsonKind kind = cursor_.Kind();
    if (kind == JsonKind::kString) {
      detail::AssignUnescaped(cursor_.RawString(), text);
    } else if (kind == JsonKind::kNull) {
      cursor_.SkipValue();
    } else {
      return Mismatch(KindName(kind), errorName, "string");
    }
    return true;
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
  bool List(std::vector<GetLatestData>& list) {
    const JsonKind kind = cursor_.Kind();
    if (kind == JsonKind::kNull) {
      cursor_.SkipValue();
      list.clear();
      return true;
    }
    if (kind != JsonKind::kArray) return Mismatch(KindName(kind), "GetLatestBody.data", "[]GetLatestData");
    // Growing the list record by record would move every record several times over; its final
    // length is known from one quick look ahead, which also tells whether the list can succeed.
    const ListShape shape = LookAhead(cursor_);
    if (!shape.onlyRecords) return FailingList();
    list.reserve(shape.items);
    std::size_t count = 0;
    if (cursor_.Enter()) {
      do {
        if (count == list.size()) list.emplace_back();
        if (!Element(list[count])) return false;
        ++count;
      } while (cursor_.Next());
    }
    list.resize(count);
    return true;
  }

  // A list with an element of the wrong kind fails, so none of its records is kept: they all go
  // through one scratch record, and a body full of small numbers costs no record memory. Its
  // elements are still decoded up to that one, so that a mismatch inside an earlier record stays the
  // one reported.
  bool FailingList() {
    GetLatestData scratch;
    if (cursor_.Enter()) {
      while (Element(scratch) && cursor_.Next()) {
      }
    }
    return false;  // the look ahead found the element that fails
  }

  bool Element(GetLatestData& record) {
    const JsonKind kind = cursor_.Kind();
    if (kind == JsonKind::kObject) return Record(record);
    if (kind != JsonKind::kNull) return Mismatch(KindName(kind), "GetLatestBody.data", "GetLatestData");
    cursor_.SkipValue();  // leaves the record as it is
    return true;
  }

  bool Record(GetLatestData& record) {
    if (!cursor_.Enter()) return true;
    do {
      if (const RecordField* field = FindRecordField(UnescapedKey())) {
        if (!Text(record.*(field->member), field->errorName)) return false;
      } else {
        cursor_.SkipValue();
      }
    } while (cursor_.Next());
    return true;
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

  // Notes the value at the cursor as the one that does not fit; false, so that decoding stops.
  bool Mismatch(std::string_view kind, std::string_view errorName, std::string_view type) {
    mismatch_ = detail::FieldTypeError(kind, errorName, type);
    return false;
  }

  JsonCursor cursor_;
  std::string keyBuffer_;
  DecodeError mismatch_;
};

}  // namespace

result::Result<GetLatestBody, DecodeError> Decode(std::string_view body) {
  if (auto valid = detail::ValidateJson(body); !valid.ok()) return std::move(valid).error();
  return EnvelopeDecoder(body).Run();
}

}  // namespace reply
