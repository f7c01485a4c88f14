// readBootstrapAnswer against the reading it replaces (the whole answer parsed by nlohmann,
// each element through recordFromJson): on a table of answers, on every one-byte change of
// one, and on generated data; then ApiClient::bootstrapText against bootstrap() on the real
// service.

#include "api/bootstrap_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "api/api_client.h"
#include "api/http_transport.h"
#include "support/json_parse.h"
#include "support/user_error.h"
#include "testing/loopback_service.h"

namespace vantrel {
namespace bootstrap_reader_test {

// The lines errorLine gives for the reader's two errors. documentOutcome(text) also returns the
// first when the text does not parse, so both readings give the same line for broken text.
const char* const kBrokenAnswer = "error [invalid_answer] La réponse du service est illisible.";
const char* const kInvalidRecord = "error [invalid_record] Enregistrement local illisible.";

// One line per record with every field, so two readings agree only when each field is the same,
// the compact data text included. An absent optional shows as none, an empty text as "". The
// leading newline starts each record on its own line.
std::string describe(const RecordFields& record) {
  const auto optional = [](const std::optional<std::string>& text) {
    return text ? "\"" + *text + "\"" : std::string("none");
  };
  return "\n  " + record.entityType + "/" + record.entityId + " v" +
         std::to_string(record.version) + " " + record.data + " school=\"" + record.schoolId +
         "\" deleted=" + optional(record.deletedAt) +
         " mutation=" + optional(record.lastMutationId) + " updated=\"" + record.clientUpdatedAt +
         "\"";
}

// The summary line. `count` is the number of elements in records, refused ones included.
std::string describe(const std::optional<std::string>& schoolId,
                     const std::optional<int64_t>& cursor, size_t count) {
  return "school=" + (schoolId ? "\"" + *schoolId + "\"" : std::string("none")) +
         " cursor=" + (cursor ? std::to_string(*cursor) : std::string("none")) +
         " records=" + std::to_string(count);
}

// The same line for an error from either reading: its code in brackets, then its message.
std::string errorLine(const UserError& error) {
  return "error [" + error.code() + "] " + error.what();
}

// What the reader gives: the summary, then one line per record; or the error it raised.
std::string readerOutcome(std::string_view text) {
  // Records are joined to the summary only when the read returns. When it raises, the outcome is
  // the error line alone, whatever records had already gone to the sink.
  std::string records;
  try {
    const BootstrapSummary summary = readBootstrapAnswer(
        text, [&records](const RecordFields& record) { records += describe(record); });
    return describe(summary.schoolId, summary.cursor, summary.recordCount) + records;
  } catch (const UserError& error) {
    return errorLine(error);
  }
}

// The same from a parsed answer, read as the workspace store read it before.
std::string documentOutcome(const Json& answer) {
  // The reading the reader must match. schoolId is kept only when it is text, cursor only when it
  // is an integer, and records only when it is an array, each element through recordFromJson.
  try {
    std::optional<std::string> schoolId;
    std::optional<int64_t> cursor;
    const auto school = answer.find("schoolId");
    if (school != answer.end() && school->is_string()) schoolId = school->get<std::string>();
    const auto found = answer.find("cursor");
    // is_number_integer holds for unsigned numbers too, and get<int64_t> then casts. So
    // 18446744073709551615 reads as -1, as integerOfToken gives, while a number beyond uint64
    // parses as a double and gives none.
    if (found != answer.end() && found->is_number_integer()) cursor = found->get<int64_t>();
    std::string records;
    size_t count = 0;
    const auto list = answer.find("records");
    if (list != answer.end() && list->is_array()) {
      // This stops at the first element recordFromJson refuses, where the reader reads on to the
      // end. Both still end in the single invalid_record line, unless the text further on is
      // broken, which makes the parse fail here and the reader raise invalid_answer.
      for (const auto& item : *list) records += describe(recordFromJson(item));
      count = list->size();
    }
    return describe(schoolId, cursor, count) + records;
  } catch (const UserError& error) {
    return errorLine(error);
  }
}

// The reference for a text: nullopt when it parses to something other than an object (the
// reader refuses those, the old reading took them as an empty answer).
std::optional<std::string> documentOutcome(const std::string& text) {
  // Parsed with the same depth limit the reader keeps.
  const Json answer = parseJsonWithin(text, kMaxAnswerDepth);
  if (answer.is_discarded()) return kBrokenAnswer;
  // The table test asserts that none of its texts gives nullopt; the one-byte test skips those
  // that do.
  if (!answer.is_object()) return std::nullopt;
  return documentOutcome(answer);
}

// A record element with the usual fields, `data` and `extra` members spliced in as given.
std::string element(const std::string& id, const std::string& data, const std::string& extra = "") {
  // Every field but data is set to a value recordFromJson accepts, so a case varies only data. A
  // non-empty `extra` follows clientUpdatedAt directly and needs its own leading comma.
  return R"({"schoolId":"s1","entityType":"grade","entityId":")" + id + R"(","version":3,"data":)" +
         data + R"(,"deletedAt":null,"lastMutationId":"m-)" + id +
         R"(","clientUpdatedAt":"2026-12-01T08:00:00.000Z")" + extra + "}";
}

std::string answerOf(const std::vector<std::string>& elements) {
  std::string records;
  for (const auto& item : elements) records += (records.empty() ? "" : ",") + item;
  // Elements are joined by commas inside an answer with schoolId s1 and cursor 42; no elements
  // gives "records":[].
  return R"({"schoolId":"s1","cursor":42,"records":[)" + records + "]}";
}

// Nested `depth` times: {"a":[{"a":[ … 1 … ]}]}
std::string deeplyNested(int depth) {
  // Each step adds two levels, an object and an array: deeplyNested(2) is {"a":[{"a":[1]}]}. The
  // depth cases below count levels this way.
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"a":[)";
  text += "1";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text;
}

// A named answer text; the name is printed when the two readings differ.
struct Case {
  const char* name;
  std::string text;
};

// Answers the reader must read exactly as the parsed answer reads: the same summary, the same
// records (data as the same compact text), the same error.
const std::vector<Case>& answersReadAsTheParsedAnswer() {
  // Built once for the run. The depth cases sit at the limit and one past it, in data and in
  // unknown members. "a key twice" cases send the reader to nlohmann for one value, and "then too
  // deep" checks that this path keeps the depth limit too.
  static const std::vector<Case> cases = {
      {"empty school", R"({"schoolId":"s1","cursor":0,"records":[]})"},
      {"empty object", "{}"},
      {"keys in another order, unknown ones of every kind",
       R"({"records":[)" + element("g1", R"({"score":12.5})") +
           R"(],"extra":{"a":[1,{"b":null}],"c":"]}\"["},"cursor":7,"more":[[],{}],)"
           R"("flag":true,"schoolId":"s9"})"},
      {"blanks everywhere and a byte-order mark",
       "\xEF\xBB\xBF \r\n\t{ \"schoolId\" : \"s1\" ,\n \"records\" : [ \n"
       " { \"entityType\" : \"class\" , \"entityId\" : \"c1\" , \"data\" : { \"name\" : "
       "\"CM1\" , \"list\" : [ 1 , 2 ] , \"empty\" : { } , \"none\" : [ ] } } \n ] , "
       "\"cursor\" : 3 } \n"},
      {"school and cursor of other types", R"({"schoolId":12,"cursor":"7","records":[]})"},
      {"cursor as a float", R"({"cursor":7.0,"records":[]})"},
      {"cursor negative, and -0", R"({"cursor":-5,"schoolId":null})"},
      {"cursor beyond int64, within uint64", R"({"cursor":18446744073709551615})"},
      {"cursor beyond uint64", R"({"cursor":18446744073709551616})"},
      {"a key given twice: the last counts",
       R"({"cursor":1,"schoolId":"a","cursor":2,"schoolId":"b"})"},
      {"a good school and cursor replaced by bad ones",
       R"({"schoolId":"a","cursor":1,"schoolId":5,"cursor":1.5})"},
      {"records not an array", R"({"schoolId":"s1","records":{"entityType":"x"}})"},
      {"records null", R"({"records":null})"},
      {"escapes and unicode in text fields",
       R"({"records":[{"schoolId":"\u00e9cole","entityType":"cl\u0061ss",)"
       R"("entityId":"a\"b\\c\/d\u00E9\ud83d\ude00\n\t\u0001\u0000é€😀",)"
       R"("clientUpdatedAt":"\b\f\r\u007f"}]})"},
      {"escaped key names", R"({"\u0072ecords":[{"\u0065ntityType":"class","entity\u0049d":"c1",)"
                            R"("d\u0061ta":{"\u006e":1}}],"\u0063ursor":4})"},
      {"escapes in data: compact form of each",
       answerOf(
           {element("e1", R"({"quote":"\"","back":"\\","slash":"\/","b":"\b","f":"\f","n":"\n",)"
                          R"("r":"\r","t":"\t","ctl":"\u001F\u0001\u001f","del":"\u007f",)"
                          R"("del raw":"","e":"\u00e9","E":"\u00C9","raw":"é€😀",)"
                          R"("pair":"\uD83D\uDE00","nul":"\u0000","k\u00e9y\n":1})")})},
      {"numbers in data: nlohmann's own forms",
       answerOf({element(
           "n1", R"({"f":[12.5,1.50,1e2,1E-7,-0.0,0.1,0.30000000000000004,5e-324,4.9e-324,1e-400,)"
                 R"(123456789.123456789,1e15,1e16,2.5e+3,-1.0e-2],)"
                 R"("i":[0,-0,7,-7,123456789012345678,1234567890123456789,-1234567890123456789,)"
                 R"(9223372036854775807,9223372036854775808,18446744073709551615,)"
                 R"(18446744073709551616,-9223372036854775808,-9223372036854775809,)"
                 R"(123456789012345678901234],"lit":[true,false,null]})")})},
      {"nested data",
       answerOf({element("d1", R"({"a":{"b":{"c":[[],[{}],[[1,[2,{"d":[]}]]]]}},"e":[]})")})},
      {"data with a key twice, at the top and deeper",
       answerOf({element("k1", R"({"a":1,"b":{"x":1,"y":2,"x":[3]},"a":{"c":3},"z":0})")})},
      // The answer, its records, the record and its data are four levels: 4 + 2 × 34 = 72.
      {"data nested as deep as an answer may",
       answerOf({element("deep", R"({"deep":)" + deeplyNested(34) + "}")})},
      {"data nested a level deeper",
       answerOf({element("deep", R"({"deep":[)" + deeplyNested(34) + "]}")})},
      {"unknown members nested as deep as an answer may",
       R"({"x":)" + deeplyNested(35) + R"(,"records":[{"entityType":"t","entityId":"a","x":[)" +
           deeplyNested(34) + "]}]}"},
      {"unknown member a level deeper", R"({"x":[[)" + deeplyNested(35) + "]]}"},
      {"data nested 100 000 deep", answerOf({element("deep", deeplyNested(100000))})},
      {"a key twice inside deep data",
       answerOf({element("deep2", R"({"deep":)" + deeplyNested(30) + R"(,"k":1,"k":2})")})},
      {"a key twice, then too deep",
       answerOf({element("deep3", R"({"k":1,"k":)" + deeplyNested(40) + "}")})},
      {"data of other types and absent",
       answerOf({element("a", "[1,2]"), element("b", R"("text")"), element("c", "7"),
                 element("d", "null"), element("e", "true"),
                 R"({"entityType":"class","entityId":"f"})"})},
      {"tombstones and nulls",
       R"({"records":[{"schoolId":"s1","entityType":"payment","entityId":"p1","version":4,)"
       R"("data":{"amount":15000},"deletedAt":"2026-12-02T10:00:00.000Z",)"
       R"("lastMutationId":null,"clientUpdatedAt":null},)"
       R"({"schoolId":null,"entityType":"payment","entityId":"p2","version":null,"data":{},)"
       R"("deletedAt":null,"lastMutationId":"m2"}]})"},
      {"versions accepted",
       answerOf({R"({"entityType":"t","entityId":"a","version":0})",
                 R"({"entityType":"t","entityId":"b","version":-0})",
                 R"({"entityType":"t","entityId":"c","version":9223372036854775807})"})},
      {"a record field twice: the last counts",
       answerOf({R"({"entityType":5,"entityId":"a","entityType":"class","data":{"x":1},)"
                 R"("data":{"y":2},"version":-1,"version":2,"deletedAt":"d","deletedAt":null})"})},
      {"a good record field made bad by a second one",
       answerOf({R"({"entityType":"class","entityId":"a","entityType":[]})"})},
      {"element not an object", answerOf({element("ok", "{}"), "[1]"})},
      {"element null", answerOf({"null"})},
      {"entityType missing", answerOf({R"({"entityId":"a"})"})},
      {"entityId empty", answerOf({R"({"entityType":"class","entityId":""})"})},
      {"entityType a number", answerOf({R"({"entityType":1,"entityId":"a"})"})},
      {"version negative", answerOf({R"({"entityType":"t","entityId":"a","version":-1})"})},
      {"version a float", answerOf({R"({"entityType":"t","entityId":"a","version":1.0})"})},
      {"version as text", answerOf({R"({"entityType":"t","entityId":"a","version":"3"})"})},
      {"version beyond int64",
       answerOf({R"({"entityType":"t","entityId":"a","version":9223372036854775808})"})},
      {"version beyond uint64",
       answerOf({R"({"entityType":"t","entityId":"a","version":18446744073709551616})"})},
      {"deletedAt a number", answerOf({R"({"entityType":"t","entityId":"a","deletedAt":5})"})},
      {"lastMutationId an object",
       answerOf({R"({"entityType":"t","entityId":"a","lastMutationId":{}})"})},
      {"clientUpdatedAt true",
       answerOf({R"({"entityType":"t","entityId":"a","clientUpdatedAt":true})"})},
      {"schoolId an array", answerOf({R"({"entityType":"t","entityId":"a","schoolId":[]})"})},
      {"empty text", ""},
      {"blanks only", " \n "},
      {"cut in the middle", answerOf({element("g1", "{}")}).substr(0, 60)},
      {"missing comma between records", answerOf({element("a", "{}") + element("b", "{}")})},
      {"trailing comma in records", R"({"records":[{"entityType":"t","entityId":"a"},]})"},
      {"trailing comma in data", answerOf({element("a", R"({"x":1,})")})},
      {"something after the answer", R"({"records":[]} x)"},
      {"two answers", R"({}{})"},
      {"unterminated string", R"({"schoolId":"s1)"},
      {"raw control character in a string", "{\"schoolId\":\"a\tb\"}"},
      {"raw control character in data", answerOf({element("a", "{\"x\":\"a\nb\"}")})},
      {"unknown escape", R"({"schoolId":"\x41"})"},
      {"short \\u escape", R"({"schoolId":"\u00e"})"},
      {"lone high surrogate", answerOf({element("a", R"({"x":"\ud83d"})")})},
      {"high surrogate then no low one", answerOf({element("a", R"({"x":"\ud83d\u0041"})")})},
      {"lone low surrogate", R"({"schoolId":"\ude00"})"},
      {"overlong UTF-8", "{\"schoolId\":\"\xC0\xAF\"}"},
      {"UTF-8 surrogate", answerOf({element("a", "{\"x\":\"\xED\xA0\x80\"}")})},
      {"UTF-8 above U+10FFFF", "{\"schoolId\":\"\xF4\x90\x80\x80\"}"},
      {"UTF-8 cut short", "{\"schoolId\":\"\xE2\x82\"}"},
      {"stray continuation byte", answerOf({element("a\x80", "{}")})},
      {"number with a leading zero", answerOf({element("a", R"({"x":01})")})},
      {"number without fraction digits", answerOf({element("a", R"({"x":1.})")})},
      {"number without exponent digits", R"({"cursor":1e})"},
      {"number with a plus sign", answerOf({element("a", R"({"x":+1})")})},
      {"a lone minus", R"({"records":[{"entityType":"t","entityId":"a","version":-}]})"},
      {"fraction without integer part", answerOf({element("a", R"({"x":.5})")})},
      {"number too large for a double", answerOf({element("a", R"({"x":1e400})")})},
      {"misspelt literal", answerOf({element("a", R"({"x":nul})")})},
      {"literal cut short", R"({"schoolId":tru)"},
      {"single quotes", R"({'schoolId':'s1'})"},
      {"key without quotes", R"({schoolId:"s1"})"},
      {"missing colon", R"({"schoolId" "s1"})"},
      {"bracket mismatch in data", answerOf({element("a", R"({"x":[1,2})")})},
      {"bracket mismatch in deep data",
       answerOf({element("deep", R"({"d":)" + deeplyNested(300) + "]}")})},
      {"deep data cut short",
       answerOf({element("deep", R"({"d":)" + deeplyNested(300).substr(0, 1500) + "}")})},
      {"a bad record before broken text", answerOf({R"({"entityType":"t"})"}) + "x"},
  };
  // Each text must parse to an object or fail to parse; ReadsEachAnswerAsTheParsedAnswerReads
  // asserts it.
  return cases;
}

TEST(BootstrapReader, ReadsEachAnswerAsTheParsedAnswerReads) {
  for (const auto& test : answersReadAsTheParsedAnswer()) {
    const std::optional<std::string> expected = documentOutcome(test.text);
    // A text that parses to a non-object has no reference outcome; ASSERT stops the test there
    // rather than compare nothing.
    ASSERT_TRUE(expected) << test.name;
    EXPECT_EQ(readerOutcome(test.text), *expected) << test.name << "\n" << test.text;
  }
}

// The comparison above is only as good as its reference: these outcomes are spelt out.
TEST(BootstrapReader, GivesCompactDataAndTheFieldsAsRecordFromJsonMakesThem) {
  EXPECT_EQ(readerOutcome(R"( { "cursor" : 9 , "records" : [
      { "entityType" : "grade" , "entityId" : "g\u00e91" , "version" : 2 ,
        "data" : { "score" : 12.50 , "note" : "tr\u00e8s \"bien\"\u0001" , "max" : 2e1 ,
                   "tags" : [ ] , "a" : 1 , "a" : 2 } ,
        "deletedAt" : "2026-12-02" , "other" : [ { } ] } ] , "schoolId" : "s1" } )"),
            "school=\"s1\" cursor=9 records=1\n"
            R"(  grade/gé1 v2 {"score":12.5,"note":"très \"bien\"\u0001","max":20.0,"tags":[],)"
            R"("a":2} school="" deleted="2026-12-02" mutation=none updated="")");
  // A refused element after a good one: the error alone, although the first record had already
  // gone to the sink.
  EXPECT_EQ(readerOutcome(answerOf({element("a", "[]"), R"({"entityType":"t","entityId":""})"})),
            kInvalidRecord);
  // A stray "]" after the answer makes it broken, although the record inside was good.
  EXPECT_EQ(readerOutcome(R"({"records":[{"entityType":"t","entityId":"a"}]} ])"), kBrokenAnswer);
}

// Answers the parsed-document reading took as empty, or read with a guess: the reader
// refuses them rather than replace a school's copy with nothing.
TEST(BootstrapReader, RefusesAnAnswerThatIsNotOneObjectWithOneListOfRecords) {
  // A parsed object would have taken the last records member. The reader refuses a second one
  // whatever the first held, null included.
  const std::vector<Case> cases = {
      {"an array", R"([{"entityType":"t","entityId":"a"}])"},
      {"a string", R"("records")"},
      {"null", "null"},
      {"records twice", R"({"records":[],"cursor":1,"records":[]})"},
      {"records twice, the first not a list", R"({"records":null,"records":[]})"},
  };
  for (const auto& test : cases) EXPECT_EQ(readerOutcome(test.text), kBrokenAnswer) << test.name;
}

TEST(BootstrapReader, ReadsEveryOneByteChangeOfAnAnswerAsTheParsedAnswerReads) {
  const std::string answer = answerOf(
      {element("g1", R"({"score":12.5,"tags":["a\"b",null],"n":{"x":-3e2}})"),
       R"({"entityType":"payment","entityId":"p\u00e9","version":2,"data":{"amount":15000},)"
       R"("deletedAt":"2026-12-02T10:00:00.000Z","lastMutationId":null,"clientUpdatedAt":"é"})"});
  // Bytes that start, end or join tokens, plus a blank, a tab and a raw control byte. The two
  // bytes of é are each tried alone, giving a lone lead byte or a stray continuation byte.
  const std::string replacements = std::string("\"\\{}[],:0-.eEun x\t") + '\x01' + "\xC3\xA9";
  size_t compared = 0;
  // Texts that parse to a non-object are skipped, since the reader refuses them; `compared` counts
  // the texts actually checked.
  const auto check = [&](const std::string& text, const std::string& change) {
    const std::optional<std::string> expected = documentOutcome(text);
    if (!expected) return;
    ++compared;
    EXPECT_EQ(readerOutcome(text), *expected) << change << "\n" << text;
  };
  // Per position: the answer cut there, the answer without that byte, and the answer with that
  // byte replaced by each replacement. At position 0 the cut is "", broken for both.
  for (size_t at = 0; at < answer.size(); ++at) {
    check(answer.substr(0, at), "cut at " + std::to_string(at));
    check(answer.substr(0, at) + answer.substr(at + 1), "byte removed at " + std::to_string(at));
    for (char c : replacements) {
      std::string changed = answer;
      changed[at] = c;
      check(changed, "byte at " + std::to_string(at) + " made " + std::string(1, c));
    }
  }
  // Each position yields 2 + 21 texts, so the count passes size × 21 unless more than 2 × size
  // texts were skipped.
  EXPECT_GT(compared, answer.size() * replacements.size());  // few texts parse to a non-object
}

// Encodes as appendUtf8 does: one byte below 0x80, two below 0x800, three below 0x10000, four
// above. 0xE9 gives C3 A9. No code point is checked, so callers pass only valid ones.
std::string utf8(uint32_t codePoint) {
  std::string text;
  if (codePoint < 0x80) {
    text += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    text += static_cast<char>(0xC0 | (codePoint >> 6));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    text += static_cast<char>(0xE0 | (codePoint >> 12));
    text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (codePoint >> 18));
    text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return text;
}

// Random data values: text with code points that need escapes and some that do not,
// integers of every size, doubles of every exponent, nesting.
Json randomValue(std::mt19937_64& random, int depth) {
  // random() % n, from 0 to n - 1.
  const auto pick = [&random](uint64_t n) { return random() % n; };
  // From depth 5 only cases 0 to 3 can come (text, number, literal, empty object), so lists and
  // objects stop nesting and the recursion ends.
  switch (pick(depth > 4 ? 4 : 6)) {
    case 0: {
      // Mixes code points the compact form escapes, those below 0x20 and the quote and backslash,
      // with ones it writes as they are.
      static const uint32_t kCodePoints[] = {0x00,   0x01,   0x08,   0x09,    0x0A,    0x1F,
                                             '"',    '\\',   '/',    'a',     0x7F,    0xE9,
                                             0x20AC, 0xFFFD, 0xFEFF, 0x1F600, 0x10FFFF};
      std::string text;
      for (uint64_t i = pick(8); i > 0; --i) {
        // Up to seven characters; about one in three is printable ASCII from 0x20 to 0x7E, the
        // rest come from the table.
        text += utf8(pick(3) == 0 ? static_cast<uint32_t>(0x20 + pick(0x5F))
                                  : kCodePoints[pick(std::size(kCodePoints))]);
      }
      return text;
    }
    case 1: {
      const uint64_t bits = random();
      switch (pick(4)) {
        case 0:
          // Shifting by 0 to 63 bits spreads the integers over every magnitude.
          return static_cast<int64_t>(bits) >> pick(64);
        case 1:
          // Unsigned values up to 2^64 - 1, reaching those beyond int64.
          return bits >> pick(64);
        case 2:
          // Hundredths from -10000.00 to 10000.00, most without an exact double, so the shortest
          // form is tested.
          return static_cast<double>(static_cast<int64_t>(bits % 2000001) - 1000000) / 100;
        default: {
          double value = 0;
          // Any bit pattern as a double, reaching subnormals and extreme exponents; infinities and
          // NaNs, which JSON cannot hold, become 0.5.
          std::memcpy(&value, &bits, sizeof value);
          return std::isfinite(value) ? value : 0.5;
        }
      }
    }
    case 2:
      // null one time in three, otherwise true or false evenly.
      return pick(3) == 0 ? Json(nullptr) : Json(pick(2) == 0);
    case 3:
      return Json::object();
    case 4: {
      Json list = Json::array();
      for (uint64_t i = pick(5); i > 0; --i) list.push_back(randomValue(random, depth + 1));
      return list;
    }
    default: {
      Json object = Json::object();
      for (uint64_t i = pick(6); i > 0; --i) {
        // Few key names, so object[key] often overwrites an earlier member; the non-ASCII key with
        // a newline tests escapes in keys.
        const std::string key =
            pick(4) == 0 ? "\u00e9\n" + utf8(0x1F600) : "k" + std::to_string(pick(9));
        object[key] = randomValue(random, depth + 1);
      }
      return object;
    }
  }
}

// Written compact, indented, and with every non-ASCII character as a \u escape.
TEST(BootstrapReader, WritesGeneratedDataAsTheParsedAnswerDoes) {
  // Fixed seed: every run checks the same 300 values.
  std::mt19937_64 random(20261215);
  for (int round = 0; round < 300; ++round) {
    Json data = Json::object();
    for (int k = 0; k < 6; ++k) data["f" + std::to_string(k)] = randomValue(random, 0);
    const std::string dumps[] = {data.dump(), data.dump(2), data.dump(-1, ' ', true),
                                 data.dump(1, '\t', true)};
    for (const auto& text : dumps) {
      const std::string answer = answerOf({element("r", text)});
      const std::optional<std::string> expected = documentOutcome(answer);
      ASSERT_TRUE(expected);
      // ASSERT stops at the first difference, so one bad value does not flood the output.
      ASSERT_EQ(readerOutcome(answer), *expected) << "round " << round << "\n" << answer;
    }
  }
}

// --- through the service client

const DeviceDescriptor kDevice = [] {
  DeviceDescriptor device;
  device.deviceId = "7f0c1d2e-0000-4000-8000-000000000002";
  return device;
}();

// Gives the operation's answer or one line for a service error (status, code, message, details) or
// a network error. Any other exception passes through and fails the test.
std::string outcomeOf(const std::function<std::string()>& operation) {
  try {
    return "answer " + operation();
  } catch (const VantrelApiError& error) {
    return "error " + std::to_string(error.status()) + " [" + error.code() + "] " + error.what() +
           " " + error.details().dump();
  } catch (const NetworkError& error) {
    return "network error " + std::string(error.what());
  }
}

// An upsert mutation on baseVersion 0 with a fixed clientUpdatedAt.
Json upsert(const std::string& mutationId, const std::string& type, const std::string& id,
            Json data) {
  return Json{{"mutationId", mutationId}, {"entityType", type},
              {"entityId", id},           {"operation", "upsert"},
              {"baseVersion", 0},         {"clientUpdatedAt", "2026-12-01T08:00:00.000Z"},
              {"data", std::move(data)}};
}

// The bootstrap holds 300 imported grades, a class, and a payment that was upserted and then
// deleted. bootstrap() and bootstrapText() must read alike and send alike.
TEST(BootstrapText, GivesTheRecordsBootstrapGivesOnTheRealService) {
  LoopbackServiceForTest service;
  HttpTransport http;
  RecordingTransportForTest recording(http);
  ApiClient client(recording, service.baseUrl());
  Registration director;
  director.firstName = "Aïcha";
  director.lastName = "HOUNKPÈ";
  director.email = "aicha.hounkpe@ecole.bj";
  director.password = "motdepasse-sûr";
  // The token from registration is set on the client for the calls that follow.
  client.setAccessToken(
      client.registerAccount(director, kDevice)["accessToken"].get<std::string>());
  const std::string school =
      client.createSchool("CEG Les Lauriers", "Cotonou", "Bénin")["school"]["schoolId"];

  std::vector<Json> imported;
  for (int i = 0; i < 300; ++i) {
    // Data with non-ASCII text, escapes, fractions from i / 7.0 and negative integers, to be read
    // back through both readings.
    imported.push_back(Json{{"entityType", "grade"},
                            {"entityId", "g" + std::to_string(i)},
                            {"clientUpdatedAt", "2026-12-01T08:00:00.000Z"},
                            {"data",
                             {{"studentId", "élève-" + std::to_string(i % 40)},
                              {"score", i / 7.0},
                              {"comment", "« très bien »\n\t\"ok\"\\"},
                              {"flags", Json::array({i % 2 == 0, nullptr, -i})}}}});
  }
  service.service().importRecordsForTest(school, imported);
  const Json pushed = client.push(
      school, Json::array({upsert("m1", "class", "c1", {{"name", "CM1 😀"}, {"size", 32}}),
                           upsert("m2", "payment", "p1", {{"amount", 15000.5}})}));
  // Both mutations must be acknowledged, else the record counts below would not hold.
  ASSERT_EQ(pushed["acknowledged"].size(), 2u) << pushed.dump();
  Json removal = upsert("m3", "payment", "p1", Json::object());
  removal["operation"] = "delete";
  // The delete is based on version 1; the payment then reads at v2 below.
  removal["baseVersion"] = 1;
  removal.erase("data");
  ASSERT_EQ(client.push(school, Json::array({removal}))["acknowledged"].size(), 1u);

  // Cleared so that only the two bootstrap requests are recorded.
  recording.clear();
  const Json parsed = client.bootstrap(school);
  const std::string text = client.bootstrapText(school);
  const std::string read = readerOutcome(text);
  // The reader on the text must describe exactly what documentOutcome makes of the parsed
  // bootstrap().
  EXPECT_EQ(read, documentOutcome(parsed));
  // The deleted payment still carries its data and school, and has a deletedAt.
  EXPECT_NE(read.find("payment/p1 v2 {\"amount\":15000.5} school=\"" + school + "\" deleted=\""),
            std::string::npos)
      << read;
  // 300 imported grades plus the class and the payment: 302.
  EXPECT_NE(read.find(" records=302\n"), std::string::npos) << read.substr(0, 200);

  // Both went out alike.
  const std::vector<HttpRequest> requests = recording.requests();
  // One request each, bootstrap's first.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, requests[0].method);
  EXPECT_EQ(requests[1].url, requests[0].url);
  EXPECT_EQ(requests[1].headers, requests[0].headers);
  EXPECT_EQ(requests[1].body, requests[0].body);
}

// On each canned failure, bootstrapText must raise what bootstrap raises; on success it must give
// the body as it came. Then the same holds for an unreachable service.
TEST(BootstrapText, RaisesWhatBootstrapRaises) {
  struct Failure {
    const char* name;
    std::string statusLine;
    std::string body;
    std::string expected;
  };
  // The HTML page gives the reason phrase "Bad Gateway" with an empty code and {} details. The
  // empty body and empty reason phrase give "Requête impossible".
  const std::vector<Failure> failures = {
      {"error of the service", "HTTP/1.1 423 Locked",
       R"({"error":{"message":"Choisissez votre poste.","code":"post_locked","details":{"n":1}}})",
       R"(error 423 [post_locked] Choisissez votre poste. {"n":1})"},
      {"HTML page", "HTTP/1.1 502 Bad Gateway", "<html></html>", "error 502 [] Bad Gateway {}"},
      {"nothing at all", "HTTP/1.1 500 ", "", "error 500 [] Requête impossible {}"},
      {"success", "HTTP/1.1 200 OK", R"({"records":[ ]})", ""},
  };
  for (const auto& failure : failures) {
    // The server gives the same canned response to every request.
    CannedHttpServerForTest server([&](const std::string&) {
      return CannedHttpServerForTest::response(failure.statusLine, failure.body);
    });
    HttpTransport transport;
    ApiClient client(transport, server.baseUrl());
    const std::string text = outcomeOf([&] { return client.bootstrapText("s1"); });
    // On success the text is the body unchanged, its inner blank included. bootstrap is compared
    // only on failures, since its parsed answer dumps as {"records":[]}.
    EXPECT_EQ(text, failure.expected.empty() ? "answer " + failure.body : failure.expected)
        << failure.name;
    if (!failure.expected.empty()) {
      EXPECT_EQ(outcomeOf([&] { return client.bootstrap("s1").dump(); }), text) << failure.name;
    }
  }

  ClosedPortForTest closed;
  HttpTransport transport;
  ApiClient client(transport, closed.baseUrl());
  const std::string unreachable = outcomeOf([&] { return client.bootstrapText("s1"); });
  // rfind at 0 tests that the line starts with "network error ".
  EXPECT_EQ(unreachable.rfind("network error ", 0), 0u) << unreachable;
  // Both calls must fail with the same network error message.
  EXPECT_EQ(outcomeOf([&] { return client.bootstrap("s1").dump(); }), unreachable);
}

}  // namespace bootstrap_reader_test
}  // namespace vantrel
