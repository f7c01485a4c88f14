#include "access/record_references.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace record_references_test {

std::string dump(const RecordReferences& r) {
  std::string text = "gp=" + r.gradingProfileId + " class=" + r.classId +
                     " student=" + r.studentId + " course=" + r.courseId +
                     " evaluation=" + r.evaluationId + " payment=" + r.paymentId +
                     " teacher=" + r.teacherId + " enrollment=" + r.enrollmentId +
                     " scope=" + r.scope + ":" + r.scopeId + " classIds=";
  for (const auto& id : r.classIds) text += id + ",";
  if (r.allocationAssignmentIds) {
    text += " allocations=";
    for (const auto& id : *r.allocationAssignmentIds) text += "[" + id + "]";
  }
  return text;
}

RecordReferences fromText(const std::string& data) {
  RecordFields fields;
  fields.entityType = "payment";
  fields.entityId = "p-1";
  fields.data = data;
  return readReferences(Record(fields));
}

// The data text is read without a full parse: each case must read exactly as the
// accessors read the parsed data, and as written in `expected` when given.
TEST(SectionReferences, ReadLikeTheAccessorsWithoutParsingTheWholeText) {
  struct Case {
    const char* data;
    const char* expected;  // "" when only the agreement with the accessors is checked
  };
  const Case cases[] = {
      {R"({"class_id":"c-0","classId":"c-1","studentId":"s-1","score":12.5,"absent":false})",
       "gp= class=c-1 student=s-1 course= evaluation= payment= teacher= enrollment= scope=: "
       "classIds="},
      // snake_case after a missing, null or blank camelCase value; camelCase first otherwise
      {R"({"class_id":"c-2","studentId":null,"student_id":"s-2","courseId":"  ",)"
       R"("course_id":" k-2 ","grading_profile_id":"g-2","gradingProfileId":"g-1"})",
       "gp=g-1 class=c-2 student=s-2 course=k-2 evaluation= payment= teacher= enrollment= "
       "scope=: classIds="},
      // values that are not text read as a script's String() would
      {R"({"teacherId":12,"paymentId":true,"evaluationId":{"a":1},"enrollmentId":[1,"b"]})",
       "gp= class= student= course= evaluation=[object Object] payment=true teacher=12 "
       "enrollment=1,b scope=: classIds="},
      // escapes in keys and values; members of nested objects are not the record's
      {R"({"class\u0049d":"c-\"3\"","meta":{"studentId":"s-x","list":["]}"]},"studentId":"s-3"})",
       "gp= class=c-\"3\" student=s-3 course= evaluation= payment= teacher= enrollment= "
       "scope=: classIds="},
      // blanks between tokens; a repeated member takes the last value
      {" {\n \"scope\" : \"class\" ,\t\"scopeId\":\"c-1\", \"scope\": \"course\"\r\n} ",
       "gp= class= student= course= evaluation= payment= teacher= enrollment= "
       "scope=course:c-1 classIds="},
      {R"({"classIds":["c-1",null,"",2," c-3 "],"classId":"c-9"})",
       "gp= class=c-9 student= course= evaluation= payment= teacher= enrollment= scope=: "
       "classIds=c-1,2,c-3,"},
      {R"({"classIds":"c-1","class_ids":["c-2"]})",
       "gp= class= student= course= evaluation= payment= teacher= enrollment= scope=: "
       "classIds=c-2,"},
      {R"({"allocations":[{"assignmentId":"a-1"},{"studentFeeAssignmentId":"a-2"},)"
       R"({"assignment_id":" a-3 "},{"assignmentId":"","student_fee_assignment_id":"a-4"},)"
       R"({"feePlanId":"f-1"},"a-5",null,{"assignmentId":"a-6","studentFeeAssignmentId":"x"}]})",
       "gp= class= student= course= evaluation= payment= teacher= enrollment= scope=: "
       "classIds= allocations=[a-1][a-2][a-3][a-4][][][][a-6]"},
      {R"({"allocations":[]})", ""},
      {R"({"allocations":null})", ""},
      {R"({"allocations":{"assignmentId":"a-1"}})", ""},
      {R"({"allocations":"a-1"})", ""},
      {R"({})", ""},
      {R"({"gradingProfileId":"g-1","classIds":[["c-1","c-2"],{"x":1}],"courseId":-1.5e2})", ""},
      // not an object, or malformed: read as {}
      {"not json", ""},
      {R"(["classId","c-1"])", ""},
      {R"({"classId":"c-1"} trailing)", ""},
      {R"({"classId":"c-1")", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    RecordFields fields;
    fields.data = c.data;
    const std::string read = dump(fromText(c.data));
    EXPECT_EQ(read, dump(readReferences(Record(fields).parsedData()))) << c.data;
    if (*c.expected) {
      EXPECT_EQ(read, c.expected) << c.data;
    }
  }
  EXPECT_EQ(dump(fromText("not json")), dump(RecordReferences()));
}

}  // namespace record_references_test
}  // namespace vantrel
