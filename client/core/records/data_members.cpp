#include "records/data_members.h"

#include <cstring>
#include <optional>
#include <string>

namespace vantrel {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Walks the top-level members of the object that is the whole text, stepping over values
// without reading them. Returns false on text it cannot walk: the caller then parses it all.
class MemberWalker {
 public:
  explicit MemberWalker(std::string_view text)
      : at_(text.data()), end_(text.data() + text.size()) {}

  // Calls onMember(raw key, raw value) for each member, both as they stand in the text (the
  // key with its quotes).
  template <typename OnMember>
  bool walk(OnMember&& onMember) {
    skipBlanks();
    if (!consume('{')) return false;
    skipBlanks();
    if (consume('}')) return atEnd();
    for (;;) {
      skipBlanks();
      const char* keyStart = at_;
      if (!skipString()) return false;
      const std::string_view key(keyStart, size_t(at_ - keyStart));
      skipBlanks();
      if (!consume(':')) return false;
      skipBlanks();
      const char* valueStart = at_;
      if (!skipValue()) return false;
      if (!onMember(key, std::string_view(valueStart, size_t(at_ - valueStart)))) return false;
      skipBlanks();
      if (consume(',')) continue;
      if (consume('}')) return atEnd();
      return false;
    }
  }

 private:
  void skipBlanks() {
    while (at_ != end_ && isBlank(*at_)) ++at_;
  }
  bool consume(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }
  bool atEnd() {
    skipBlanks();
    return at_ == end_;
  }
  // At a '"': moves past the closing quote, looking only for quotes and backslashes.
  bool skipString() {
    if (!consume('"')) return false;
    for (;;) {
      const void* quote = std::memchr(at_, '"', size_t(end_ - at_));
      if (!quote) return false;
      const char* close = static_cast<const char*>(quote);
      const void* backslash = std::memchr(at_, '\\', size_t(close - at_));
      if (!backslash) {
        at_ = close + 1;
        return true;
      }
      at_ = static_cast<const char*>(backslash) + 2;  // the escaped character may be a quote
      if (at_ > end_) return false;
    }
  }
  bool skipValue() {
    if (at_ == end_) return false;
    if (*at_ == '"') return skipString();
    if (*at_ == '{' || *at_ == '[') {
      int depth = 0;
      while (at_ != end_) {
        const char c = *at_;
        if (c == '"') {
          if (!skipString()) return false;
          continue;
        }
        ++at_;
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return true;
      }
      return false;
    }
    const char* start = at_;
    while (at_ != end_ && *at_ != ',' && *at_ != '}' && *at_ != ']' && !isBlank(*at_)) ++at_;
    return at_ != start;
  }

  const char* at_;
  const char* end_;
};

// A quoted JSON string's text; nullopt when it does not read as one.
std::optional<std::string> stringOf(std::string_view quoted) {
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  // The data text is compact JSON as objectText writes it (control characters escaped, UTF-8
  // checked): a string without a backslash reads as the bytes between its quotes.
  if (inner.find('\\') == std::string_view::npos) return std::string(inner);
  const Json parsed = Json::parse(quoted, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_string()) return std::nullopt;
  return parsed.get<std::string>();
}

Json keptMembersOf(const Json& data, const MemberFilter& keep) {
  Json kept = Json::object();
  for (const auto& [key, value] : data.items()) {
    if (keep(key)) kept[key] = value;
  }
  return kept;
}

}  // namespace

Json parsedDataMembers(const Record& record, const MemberFilter& keep) {
  Json kept = Json::object();
  const bool walked =
      MemberWalker(record.data()).walk([&](std::string_view rawKey, std::string_view rawValue) {
        const std::optional<std::string> key = stringOf(rawKey);
        if (!key) return false;
        if (!keep(*key)) return true;
        if (rawValue.front() == '"') {
          std::optional<std::string> text = stringOf(rawValue);
          if (!text) return false;
          kept[*key] =
              std::move(*text);  // a key given twice keeps its first place, as parsing does
          return true;
        }
        Json value = Json::parse(rawValue, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) return false;
        kept[*key] = std::move(value);
        return true;
      });
  // Text the walk cannot read is parsed whole, so that it reads exactly as parsedData does.
  return walked ? kept : keptMembersOf(record.parsedData(), keep);
}

}  // namespace vantrel
