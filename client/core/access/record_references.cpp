#include "access/record_references.h"

#include <array>
#include <cctype>
#include <cstring>
#include <span>
#include <string_view>

#include "records/accessors.h"

namespace vantrel {
namespace {

// --- Reading parsed data with the accessors: the meaning the fast path must match. ------

std::optional<std::vector<std::string>> allocationTargetsOf(const Json& data) {
  const std::optional<Json> allocations = dataValue(data, {"allocations"});
  if (!allocations || !allocations->is_array()) return std::nullopt;
  std::vector<std::string> targets;
  targets.reserve(allocations->size());
  for (const Json& allocation : *allocations) {
    targets.push_back(fieldText(allocation, {"assignmentId", "studentFeeAssignmentId"}));
  }
  return targets;
}

// --- Reading the data text without parsing it. ---------------------------------------------

bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Walks JSON text, stepping over values without parsing them. Reports false on text it
// cannot walk; callers then parse the whole data instead.
class Walker {
 public:
  explicit Walker(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Calls onMember(key, raw value text) for each member of the object that is the whole
  // text.
  template <typename OnMember>
  bool object(OnMember&& onMember) {
    skipBlanks();
    if (!consume('{')) return false;
    skipBlanks();
    if (consume('}')) return atEnd();
    for (;;) {
      skipBlanks();
      const char* keyStart = p_;
      bool escaped = false;
      if (!skipString(escaped)) return false;
      std::string decoded;
      std::string_view key(keyStart + 1, p_ - keyStart - 2);
      if (escaped) {
        const Json parsed = Json::parse(std::string_view(keyStart, p_ - keyStart), nullptr, false);
        if (!parsed.is_string()) return false;
        decoded = parsed.get<std::string>();
        key = decoded;
      }
      skipBlanks();
      if (!consume(':')) return false;
      std::string_view value;
      if (!nextValue(value)) return false;
      onMember(key, value);
      skipBlanks();
      if (consume(',')) continue;
      if (consume('}')) return atEnd();
      return false;
    }
  }

  // Calls onElement(raw element text) for each element of the array that is the whole text.
  template <typename OnElement>
  bool array(OnElement&& onElement) {
    skipBlanks();
    if (!consume('[')) return false;
    skipBlanks();
    if (consume(']')) return atEnd();
    for (;;) {
      std::string_view value;
      if (!nextValue(value)) return false;
      if (!onElement(value)) return false;
      skipBlanks();
      if (consume(',')) continue;
      if (consume(']')) return atEnd();
      return false;
    }
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void skipBlanks() {
    while (p_ < end_ && isBlank(*p_)) ++p_;
  }
  bool consume(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool atEnd() {
    skipBlanks();
    return p_ == end_;
  }
  bool nextValue(std::string_view& value) {
    skipBlanks();
    const char* start = p_;
    if (!skipValue()) return false;
    value = std::string_view(start, p_ - start);
    return true;
  }
  // At a '"': moves past the closing quote; `escaped` tells whether it held a backslash.
  bool skipString(bool& escaped) {
    if (!consume('"')) return false;
    for (;;) {
      const void* quote = std::memchr(p_, '"', end_ - p_);
      if (!quote) return false;
      const char* close = static_cast<const char*>(quote);
      const void* backslash = std::memchr(p_, '\\', close - p_);
      if (!backslash) {
        p_ = close + 1;
        return true;
      }
      escaped = true;  // step over the escaped character, which may be the quote found
      p_ = static_cast<const char*>(backslash) + 2;
      if (p_ > end_) return false;
    }
  }
  bool skipValue() {
    if (p_ == end_) return false;
    bool escaped = false;
    if (*p_ == '"') return skipString(escaped);
    if (*p_ == '{' || *p_ == '[') {
      int depth = 0;
      while (p_ < end_) {
        const char c = *p_;
        if (c == '"') {
          if (!skipString(escaped)) return false;
          continue;
        }
        ++p_;
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return true;
      }
      return false;
    }
    const char* start = p_;
    while (p_ < end_ && *p_ != ',' && *p_ != '}' && *p_ != ']' && !isBlank(*p_)) ++p_;
    return p_ != start;
  }

  const char* p_;
  const char* end_;
};

// A value's text as fieldText reads it (trimmed; "" for null). False when it does not parse.
bool valueText(std::string_view raw, std::string& out) {
  if (raw == "null") {
    out.clear();
  } else if (raw.front() == '"' && raw.find('\\') == std::string_view::npos) {
    out = trimmed(raw.substr(1, raw.size() - 2));
  } else {
    const Json value = Json::parse(raw, nullptr, false);
    if (value.is_discarded()) return false;
    out = trimmed(jsonToText(value));
  }
  return true;
}

using Spellings = std::array<std::string_view, 2>;  // camelCase, snake_case ("" if the same)

// The raw values of some top-level members of one object text, each under its camelCase
// and snake_case names. A later duplicate member replaces an earlier one, as a parse does.
class Members {
 public:
  static constexpr size_t kMaxMembers = 12;
  explicit Members(std::span<const Spellings> names) : names_(names) {}

  bool read(std::string_view text) {
    return Walker(text).object([&](std::string_view key, std::string_view value) {
      for (size_t member = 0; member < names_.size(); ++member) {
        for (size_t spelling = 0; spelling < 2; ++spelling) {
          const std::string_view name = names_[member][spelling];
          // Most keys differ from every name in length or first letter: cheap to rule out.
          if (name.size() == key.size() && !key.empty() && name[0] == key[0] && name == key) {
            raw_[member][spelling] = value;
            return;
          }
        }
      }
    });
  }

  // fieldText over the members [first, last]: the first spelling whose value is not null
  // and whose text is not blank, trimmed. False when a value does not parse.
  bool text(size_t first, size_t last, std::string& out) const {
    out.clear();
    for (size_t member = first; member <= last; ++member) {
      for (std::string_view raw : raw_[member]) {
        if (raw.empty()) continue;
        if (!valueText(raw, out)) return false;
        if (!out.empty()) return true;
      }
    }
    return true;
  }
  bool text(size_t member, std::string& out) const { return text(member, member, out); }

  // The first spelling whose value is not null (dataValue), or "".
  std::string_view value(size_t member) const {
    for (std::string_view raw : raw_[member]) {
      if (!raw.empty() && raw != "null") return raw;
    }
    return {};
  }

  // The first spelling whose value is an array (fieldList), or "".
  std::string_view array(size_t member) const {
    for (std::string_view raw : raw_[member]) {
      if (!raw.empty() && raw.front() == '[') return raw;
    }
    return {};
  }

 private:
  std::span<const Spellings> names_;
  std::array<Spellings, kMaxMembers> raw_{};
};

enum Member {
  kGradingProfileId,
  kClassId,
  kStudentId,
  kCourseId,
  kEvaluationId,
  kPaymentId,
  kTeacherId,
  kEnrollmentId,
  kScope,
  kScopeId,
  kClassIds,
  kAllocations,
  kMemberCount
};
static_assert(kMemberCount <= Members::kMaxMembers);

constexpr std::array<Spellings, kMemberCount> kRecordNames = {{
    {"gradingProfileId", "grading_profile_id"},
    {"classId", "class_id"},
    {"studentId", "student_id"},
    {"courseId", "course_id"},
    {"evaluationId", "evaluation_id"},
    {"paymentId", "payment_id"},
    {"teacherId", "teacher_id"},
    {"enrollmentId", "enrollment_id"},
    {"scope", ""},
    {"scopeId", "scope_id"},
    {"classIds", "class_ids"},
    {"allocations", ""},
}};

constexpr std::array<Spellings, 2> kAllocationNames = {{
    {"assignmentId", "assignment_id"},
    {"studentFeeAssignmentId", "student_fee_assignment_id"},
}};

bool readClassIds(std::string_view raw, std::vector<std::string>& classIds) {
  if (raw.empty()) return true;
  std::string text;
  return Walker(raw).array([&](std::string_view element) {
    if (!valueText(element, text)) return false;
    if (!text.empty()) classIds.push_back(text);
    return true;
  });
}

bool readAllocations(std::string_view raw, std::optional<std::vector<std::string>>& targets) {
  if (raw.empty() || raw.front() != '[') return true;  // absent, or not a list
  auto& list = targets.emplace();
  return Walker(raw).array([&](std::string_view element) {
    std::string& target = list.emplace_back();
    if (element.front() != '{') return Json::accept(element);  // names no assignment
    Members allocation(kAllocationNames);
    return allocation.read(element) && allocation.text(0, 1, target);
  });
}

bool readText(std::string_view text, RecordReferences& refs) {
  Members members(kRecordNames);
  if (!members.read(text)) return false;
  const std::pair<Member, std::string*> texts[] = {
      {kGradingProfileId, &refs.gradingProfileId},
      {kClassId, &refs.classId},
      {kStudentId, &refs.studentId},
      {kCourseId, &refs.courseId},
      {kEvaluationId, &refs.evaluationId},
      {kPaymentId, &refs.paymentId},
      {kTeacherId, &refs.teacherId},
      {kEnrollmentId, &refs.enrollmentId},
      {kScope, &refs.scope},
      {kScopeId, &refs.scopeId},
  };
  for (const auto& [member, out] : texts) {
    if (!members.text(member, *out)) return false;
  }
  return readClassIds(members.array(kClassIds), refs.classIds) &&
         readAllocations(members.value(kAllocations), refs.allocationAssignmentIds);
}

}  // namespace

RecordReferences readReferences(const Json& data) {
  RecordReferences refs;
  refs.gradingProfileId = fieldText(data, {"gradingProfileId"});
  refs.classId = fieldText(data, {"classId"});
  refs.studentId = fieldText(data, {"studentId"});
  refs.courseId = fieldText(data, {"courseId"});
  refs.evaluationId = fieldText(data, {"evaluationId"});
  refs.paymentId = fieldText(data, {"paymentId"});
  refs.teacherId = fieldText(data, {"teacherId"});
  refs.enrollmentId = fieldText(data, {"enrollmentId"});
  refs.scope = fieldText(data, {"scope"});
  refs.scopeId = fieldText(data, {"scopeId"});
  refs.classIds = fieldList(data, {"classIds"});
  refs.allocationAssignmentIds = allocationTargetsOf(data);
  return refs;
}

RecordReferences readReferences(const Record& record) {
  RecordReferences refs;
  if (readText(record.data(), refs)) return refs;
  return readReferences(record.parsedData());
}

}  // namespace vantrel
