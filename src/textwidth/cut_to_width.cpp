// CutToWidth: shortening a text to a number of columns, escape sequences kept whole.
#include "text/utf8.h"
#include "textwidth/detail/measure.h"
#include "textwidth/textwidth.h"

namespace textwidth {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr char32_t kEsc = 0x1B;
constexpr char32_t kBel = 0x07;

// An escape sequence met while walking the text, not yet complete.
class PendingSequence {
 public:
  bool Active() const { return active_; }
  bool IsCommand() const { return active_ && kind_ == U']'; }

  void Start() {
    bytes_.assign(1, '\x1b');
    active_ = true;
    count_ = 1;
    kind_ = 0;
    previous_ = kEsc;
  }
  void Abandon() {
    active_ = false;
    bytes_.clear();
  }
  // Whether `cp` may follow as the second character. Only "[" and "]" open a longer sequence; after
  // any other, the sequence is the ESC alone and that character is ordinary text, as when measuring.
  bool Opens(char32_t cp) const { return count_ != 1 || cp == U'[' || cp == U']'; }
  // Takes the next code point; true when it completes the sequence.
  bool Take(char32_t cp) {
    text::AppendUtf8(bytes_, cp);
    ++count_;
    bool complete = false;
    if (count_ == 2) {
      kind_ = cp;
    } else if (kind_ == U'[') {
      complete = cp >= 0x40 && cp <= 0x7E;
    } else {
      complete = cp == kBel || (cp == U'\\' && previous_ == kEsc);
    }
    previous_ = cp;
    return complete;
  }
  // Moves the sequence to the output.
  void CopyTo(std::string& out) {
    out += bytes_;
    Abandon();
  }

 private:
  std::string bytes_;
  bool active_ = false;
  std::size_t count_ = 0;  // code points taken, ESC included
  char32_t kind_ = 0;      // the second character
  char32_t previous_ = 0;
};

struct Walk {
  std::string out;
  bool copiedSequence = false;
  bool endedInsideSequence = false;
  std::size_t copiedColumns = 0;
};

// Copies code points while they fit in `budget`, escape sequences whole and free.
Walk WalkWithin(std::string_view text, std::size_t budget) {
  const bool wide = WideAmbiguous();
  const bool narrowBox = NarrowBoxDrawing();
  Walk walk;
  PendingSequence pending;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const text::Decoded decoded = text::DecodeAt(text, pos);
    const char32_t cp = decoded.codePoint;
    if (cp == kEsc && !pending.IsCommand()) {
      pending.Start();  // an unfinished sequence before it is dropped
      pos += decoded.length;
      continue;
    }
    if (pending.Active()) {
      if (pending.Opens(cp)) {
        if (pending.Take(cp)) {
          pending.CopyTo(walk.out);
          walk.copiedSequence = true;
        }
        pos += decoded.length;
        continue;
      }
      pending.CopyTo(walk.out);  // the lone ESC
      walk.copiedSequence = true;
    }
    const std::size_t columns = detail::CodePointColumns(cp, wide, narrowBox);
    if (budget == 0 || walk.copiedColumns + columns > budget) return walk;
    text::AppendUtf8(walk.out, cp);
    walk.copiedColumns += columns;
    pos += decoded.length;
  }
  walk.endedInsideSequence = pending.Active();  // an unfinished sequence is not copied
  return walk;
}

}  // namespace

std::string CutToWidth(std::string_view text, long long maxWidth, std::string_view suffix) {
  if (maxWidth < 0) return {};
  const auto limit = static_cast<unsigned long long>(maxWidth);
  const bool hasSuffix = !suffix.empty();
  const std::size_t width = TextColumns(text);
  const std::size_t suffixWidth = hasSuffix ? TextColumns(suffix) : 0;

  if (width == 0) {
    if (hasSuffix && suffixWidth <= limit) return std::string(suffix);
    if (limit == 0 && !text.empty()) return {};
    return std::string(text);
  }
  if (limit == 0) return {};

  if (width <= limit) {
    std::string out(text);
    if (text.find('\x1b') != std::string_view::npos && !text.ends_with(kReset)) out += kReset;
    if (hasSuffix && width + suffixWidth <= limit) out += suffix;
    return out;
  }

  if (WideAmbiguous() && hasSuffix && suffixWidth == limit) return std::string(suffix);
  if (suffixWidth > limit) return {};
  Walk walk = WalkWithin(text, static_cast<std::size_t>(limit - suffixWidth));
  const bool resetAfterSequences = walk.copiedSequence && !std::string_view(walk.out).ends_with(kReset);
  const bool resetAfterUnfinished =
      walk.endedInsideSequence && walk.copiedColumns > 0 && text.find("\x1b[") != std::string_view::npos;
  if (resetAfterSequences || resetAfterUnfinished) walk.out += kReset;
  walk.out += suffix;
  return walk.out;
}

}  // namespace textwidth
