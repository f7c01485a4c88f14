#include "api/bootstrap_reader.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "records/json_reading.h"
#include "support/json_parse.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

[[noreturn]] void brokenAnswer() {
  throw UserError("La réponse du service est illisible.", "invalid_answer");
}

// Raised inside the scanner for a value it hands to nlohmann instead: an object with a key
// twice (an ordered_json keeps the first place and the last value). Rare enough that a parse
// of that one value costs nothing.
struct NeedsParsedValue {};

// Bytes that stand for themselves inside a JSON string and in its compact form.
constexpr std::array<bool, 256> kPlainInString = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

void appendUtf8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// A code point written as nlohmann's compact dump writes it inside a string: the short
// escapes, \u00xx for the other control characters, everything else as UTF-8.
void appendEscaped(std::string& out, uint32_t codePoint) {
  switch (codePoint) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (codePoint < 0x20) {
    char escape[7];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(codePoint));
    out.append(escape, 6);
    return;
  }
  appendUtf8(out, codePoint);
}

// The integer nlohmann would read from an integral number token and give as int64_t: a
// negative number within int64_t, or a non-negative one within uint64_t (cast, as get<int64_t>
// does). Beyond those it reads a floating-point number: nullopt.
std::optional<int64_t> integerOfToken(std::string_view token) {
  const char* first = token.data();
  const char* last = token.data() + token.size();
  if (token.front() == '-') {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return std::nullopt;
  return static_cast<int64_t>(value);
}

// Walks the answer's text once. Values it keeps are written as the compact text nlohmann's
// dump would give of them, so that a record's data comes out as recordFromJson makes it.
class AnswerScanner {
 public:
  explicit AnswerScanner(std::string_view text)
      : at_(text.data()), end_(text.data() + text.size()) {
    if (text.size() >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
  }

  BootstrapSummary read(const BootstrapRecordSink& onRecord) {
    BootstrapSummary summary;
    bool recordsSeen = false;
    forEachMember([&] {
      if (key_ == "schoolId") {
        if (peekValue() == '"') {
          summary.schoolId.emplace();
          readString<false>(*summary.schoolId);
        } else {
          skipValue();
          summary.schoolId.reset();
        }
      } else if (key_ == "cursor") {
        summary.cursor = readInteger();
      } else if (key_ == "records") {
        if (recordsSeen) brokenAnswer();
        recordsSeen = true;
        if (peekValue() == '[') {
          summary.recordCount = readRecords(onRecord);
        } else {
          skipValue();
        }
      } else {
        skipValue();
      }
    });
    skipBlanks();
    if (at_ != end_) brokenAnswer();
    if (recordRefused_) invalidRecord();
    return summary;
  }

 private:
  enum class Field {
    kSchool,
    kType,
    kId,
    kVersion,
    kData,
    kDeletedAt,
    kMutation,
    kUpdated,
    kOther
  };

  static Field fieldOf(std::string_view key) {
    static constexpr std::pair<std::string_view, Field> kFields[] = {
        {"schoolId", Field::kSchool},
        {"entityType", Field::kType},
        {"entityId", Field::kId},
        {"version", Field::kVersion},
        {"data", Field::kData},
        {"deletedAt", Field::kDeletedAt},
        {"lastMutationId", Field::kMutation},
        {"clientUpdatedAt", Field::kUpdated}};
    for (const auto& [name, field] : kFields)
      if (key == name) return field;
    return Field::kOther;
  }

  void skipBlanks() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  // The first character of the next value, not consumed.
  char peekValue() {
    skipBlanks();
    if (at_ == end_) brokenAnswer();
    return *at_;
  }

  void expect(char c) {
    if (peekValue() != c) brokenAnswer();
    ++at_;
  }

  // Calls `member` with key_ set and the scanner on the member's value, for each member of
  // the object that starts here.
  template <typename Member>
  void forEachMember(Member&& member) {
    expect('{');
    if (peekValue() == '}') {
      ++at_;
      return;
    }
    ++depth_;
    for (;;) {
      if (peekValue() != '"') brokenAnswer();
      key_.clear();
      readString<false>(key_);
      expect(':');
      member();
      const char next = peekValue();
      ++at_;
      if (next == '}') break;
      if (next != ',') brokenAnswer();
    }
    --depth_;
  }

  size_t readRecords(const BootstrapRecordSink& onRecord) {
    expect('[');
    size_t count = 0;
    if (peekValue() == ']') {
      ++at_;
      return count;
    }
    ++depth_;
    for (;;) {
      // After a refused record the rest is still read: broken text further on is the
      // error to raise, as it is when the whole answer is parsed first.
      if (readRecord() && !recordRefused_) {
        onRecord(fields_);
      } else {
        recordRefused_ = true;
      }
      ++count;
      const char next = peekValue();
      ++at_;
      if (next == ']') break;
      if (next != ',') brokenAnswer();
    }
    --depth_;
    return count;
  }

  // Reads one element into fields_ with recordFromJson's rules; false when they refuse it. A
  // key given twice counts once, with its last value, as in the parsed object.
  bool readRecord() {
    if (peekValue() != '{') {
      skipValue();
      return false;
    }
    fields_.schoolId.clear();
    fields_.entityType.clear();
    fields_.entityId.clear();
    fields_.version = 0;
    fields_.data.assign("{}");
    fields_.deletedAt.reset();
    fields_.lastMutationId.reset();
    fields_.clientUpdatedAt.clear();
    // Fields of a type recordFromJson refuses, one bit per Field.
    unsigned refused = 0;
    const auto mark = [&refused](Field field, bool isRefused) {
      const unsigned bit = 1u << static_cast<unsigned>(field);
      refused = isRefused ? refused | bit : refused & ~bit;
    };
    forEachMember([&] {
      const Field field = fieldOf(key_);
      switch (field) {
        case Field::kSchool:
          mark(field, !readText(fields_.schoolId));
          break;
        case Field::kType:
          mark(field, !readText(fields_.entityType));
          break;
        case Field::kId:
          mark(field, !readText(fields_.entityId));
          break;
        case Field::kUpdated:
          mark(field, !readText(fields_.clientUpdatedAt));
          break;
        case Field::kDeletedAt:
          mark(field, !readOptionalText(fields_.deletedAt));
          break;
        case Field::kMutation:
          mark(field, !readOptionalText(fields_.lastMutationId));
          break;
        case Field::kVersion:
          mark(field, !readVersion());
          break;
        case Field::kData: {
          const bool isObject = peekValue() == '{';
          fields_.data.clear();
          writeValue(fields_.data);
          if (!isObject) fields_.data.assign("{}");
          break;
        }
        case Field::kOther:
          skipValue();
          break;
      }
    });
    return !refused && !fields_.entityType.empty() && !fields_.entityId.empty();
  }

  // Text or null ("") into `out`; false, with the value skipped, for any other type.
  bool readText(std::string& out) {
    out.clear();
    const char first = peekValue();
    if (first == '"') {
      readString<false>(out);
      return true;
    }
    skipValue();
    return first == 'n';  // skipValue read it whole: it was null
  }

  bool readOptionalText(std::optional<std::string>& out) {
    const char first = peekValue();
    if (first == '"') {
      if (!out) out.emplace();
      out->clear();
      readString<false>(*out);
      return true;
    }
    out.reset();
    skipValue();
    return first == 'n';
  }

  // A version: null is 0; false for anything but an integer from 0 up to INT64_MAX.
  bool readVersion() {
    fields_.version = 0;
    const char first = peekValue();
    if (first == 'n') {
      skipValue();
      return true;
    }
    if (first != '-' && !isDigit(first)) {
      skipValue();
      return false;
    }
    bool integral = false;
    const std::string_view token = numberToken(integral);
    const std::optional<int64_t> version = integral ? integerOfToken(token) : std::nullopt;
    if (!version || *version < 0) return false;
    fields_.version = *version;
    return true;
  }

  // An integral number as the parsed answer gives it to get<int64_t>(); nullopt for a
  // floating-point number or a value of another type.
  std::optional<int64_t> readInteger() {
    const char first = peekValue();
    if (first != '-' && !isDigit(first)) {
      skipValue();
      return std::nullopt;
    }
    bool integral = false;
    const std::string_view token = numberToken(integral);
    return integral ? integerOfToken(token) : std::nullopt;
  }

  // Checks the next value and forgets it.
  void skipValue() {
    scratch_.clear();
    writeValue(scratch_);
  }

  // Appends the compact text of the next value to `out`.
  void writeValue(std::string& out) {
    skipBlanks();
    const char* start = at_;
    const size_t written = out.size();
    try {
      writeNested(out, depth_);
      return;
    } catch (const NeedsParsedValue&) {
    }
    keys_.clear();
    out.resize(written);
    at_ = start;
    skipContainer();
    const Json value =
        parseJsonWithin(std::string_view(start, size_t(at_ - start)), kMaxAnswerDepth - depth_);
    if (value.is_discarded()) brokenAnswer();
    out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }

  void writeNested(std::string& out, int depth) {
    switch (peekValue()) {
      case '{':
        writeObject(out, depth + 1);
        return;
      case '[':
        writeArray(out, depth + 1);
        return;
      case '"':
        readString<true>(out);
        return;
      case 't':
        writeLiteral(out, "true");
        return;
      case 'f':
        writeLiteral(out, "false");
        return;
      case 'n':
        writeLiteral(out, "null");
        return;
      default:
        writeNumber(out);
        return;
    }
  }

  // `depth` counts the answer's own levels: the record's object is the third.
  void writeObject(std::string& out, int depth) {
    if (depth > kMaxAnswerDepth) brokenAnswer();
    ++at_;
    out += '{';
    if (peekValue() == '}') {
      ++at_;
      out += '}';
      return;
    }
    const size_t firstKey = keys_.size();
    for (;;) {
      if (peekValue() != '"') brokenAnswer();
      const size_t keyStart = out.size();
      readString<true>(out);
      const size_t keyLength = out.size() - keyStart;
      // Compact keys compare as their decoded texts do: each text has one compact form.
      for (size_t k = firstKey; k < keys_.size(); ++k) {
        if (keys_[k].second == keyLength &&
            std::memcmp(out.data() + keys_[k].first, out.data() + keyStart, keyLength) == 0)
          throw NeedsParsedValue{};
      }
      keys_.emplace_back(keyStart, keyLength);
      expect(':');
      out += ':';
      writeNested(out, depth);
      const char next = peekValue();
      ++at_;
      if (next == '}') break;
      if (next != ',') brokenAnswer();
      out += ',';
    }
    keys_.resize(firstKey);
    out += '}';
  }

  void writeArray(std::string& out, int depth) {
    if (depth > kMaxAnswerDepth) brokenAnswer();
    ++at_;
    out += '[';
    if (peekValue() == ']') {
      ++at_;
      out += ']';
      return;
    }
    for (;;) {
      writeNested(out, depth);
      const char next = peekValue();
      ++at_;
      if (next == ']') break;
      if (next != ',') brokenAnswer();
      out += ',';
    }
    out += ']';
  }

  void writeLiteral(std::string& out, std::string_view word) {
    if (static_cast<size_t>(end_ - at_) < word.size() ||
        std::memcmp(at_, word.data(), word.size()) != 0)
      brokenAnswer();
    at_ += word.size();
    out += word;
  }

  // Numbers as nlohmann reads and writes them: an integer within (u)int64 as its digits
  // ("-0" as "0"), anything else as a double in nlohmann's shortest form.
  void writeNumber(std::string& out) {
    bool integral = false;
    const std::string_view token = numberToken(integral);
    if (integral && token.size() <= 18) {  // at most 18 digits: within int64_t
      if (token == "-0")
        out += '0';
      else
        out += token;
      return;
    }
    if (!integral) {
      double value = 0;
      const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
      if (error == std::errc() && end == token.data() + token.size()) {
        out += Json(value).dump();
        return;
      }
    }
    // Long integers, and doubles out of range (nlohmann gives 0 below, refuses above).
    try {
      out += Json::parse(token).dump();
    } catch (const Json::exception&) {
      brokenAnswer();
    }
  }

  // The token of the number that starts here; `integral` tells whether it has neither a
  // fraction nor an exponent.
  std::string_view numberToken(bool& integral) {
    const char* start = at_;
    if (at_ != end_ && *at_ == '-') ++at_;
    if (at_ == end_ || !isDigit(*at_)) brokenAnswer();
    if (*at_++ != '0') skipDigits();
    integral = true;
    if (at_ != end_ && *at_ == '.') {
      ++at_;
      if (at_ == end_ || !isDigit(*at_)) brokenAnswer();
      skipDigits();
      integral = false;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ == end_ || !isDigit(*at_)) brokenAnswer();
      skipDigits();
      integral = false;
    }
    return {start, static_cast<size_t>(at_ - start)};
  }

  void skipDigits() {
    while (at_ != end_ && isDigit(*at_)) ++at_;
  }

  // Reads the string that starts here: decoded into `out` (kCompact false), or appended in
  // its compact form, quotes included (kCompact true).
  template <bool kCompact>
  void readString(std::string& out) {
    ++at_;
    if constexpr (kCompact) out += '"';
    for (;;) {
      const char* run = at_;
      while (at_ != end_ && kPlainInString[static_cast<unsigned char>(*at_)]) ++at_;
      out.append(run, at_);
      if (at_ == end_) brokenAnswer();
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        ++at_;
        if constexpr (kCompact) out += '"';
        return;
      }
      if (c >= 0x80) {
        const char* sequence = at_;
        skipUtf8Sequence();
        out.append(sequence, at_);
        continue;
      }
      if (c != '\\') brokenAnswer();  // a raw control character
      ++at_;
      const uint32_t codePoint = escapedCodePoint();
      if constexpr (kCompact)
        appendEscaped(out, codePoint);
      else
        appendUtf8(out, codePoint);
    }
  }

  // The code point of the escape after a backslash; a \u escape of a surrogate must be a
  // high one followed by a low one.
  uint32_t escapedCodePoint() {
    if (at_ == end_) brokenAnswer();
    switch (*at_++) {
      case '"':
        return '"';
      case '\\':
        return '\\';
      case '/':
        return '/';
      case 'b':
        return '\b';
      case 'f':
        return '\f';
      case 'n':
        return '\n';
      case 'r':
        return '\r';
      case 't':
        return '\t';
      case 'u':
        break;
      default:
        brokenAnswer();
    }
    const uint32_t unit = hexUnit();
    if (unit >= 0xDC00 && unit <= 0xDFFF) brokenAnswer();
    if (unit < 0xD800 || unit > 0xDBFF) return unit;
    if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') brokenAnswer();
    at_ += 2;
    const uint32_t low = hexUnit();
    if (low < 0xDC00 || low > 0xDFFF) brokenAnswer();
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }

  uint32_t hexUnit() {
    if (end_ - at_ < 4) brokenAnswer();
    uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *at_++;
      unit <<= 4;
      if (c >= '0' && c <= '9')
        unit |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        unit |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        unit |= static_cast<uint32_t>(c - 'A' + 10);
      else
        brokenAnswer();
    }
    return unit;
  }

  // Steps over one well-formed UTF-8 sequence of two to four bytes (no overlong forms, no
  // surrogates, nothing above U+10FFFF), as nlohmann's reader requires.
  void skipUtf8Sequence() {
    const auto byte = [this](size_t i) -> unsigned {
      return static_cast<size_t>(end_ - at_) > i ? static_cast<unsigned char>(at_[i]) : 0u;
    };
    const unsigned lead = byte(0);
    unsigned low = 0x80, high = 0xBF;
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      brokenAnswer();
    }
    if (byte(1) < low || byte(1) > high) brokenAnswer();
    for (size_t i = 2; i < length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) brokenAnswer();
    }
    at_ += length;
  }

  // Moves past the object or array that starts here, by its brackets alone; nlohmann then
  // checks what lies between.
  void skipContainer() {
    size_t depth = 0;
    while (at_ != end_) {
      const char c = *at_++;
      if (c == '"') {
        while (at_ != end_ && *at_ != '"') at_ += *at_ == '\\' && end_ - at_ > 1 ? 2 : 1;
        if (at_ == end_) brokenAnswer();
        ++at_;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return;
      }
    }
    brokenAnswer();
  }

  const char* at_;
  const char* end_;
  // The objects and arrays of the answer open around the value being read.
  int depth_ = 0;
  std::string key_;
  std::string scratch_;
  RecordFields fields_;
  bool recordRefused_ = false;
  // The keys of the objects being written, as (offset, length) in the output: those of the
  // innermost object last.
  std::vector<std::pair<size_t, size_t>> keys_;
};

}  // namespace

BootstrapSummary readBootstrapAnswer(std::string_view text, const BootstrapRecordSink& onRecord) {
  return AnswerScanner(text).read(onRecord);
}

}  // namespace vantrel
