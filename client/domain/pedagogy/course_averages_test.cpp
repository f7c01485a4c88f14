/*
 * Tests the averages with marks written as short text lines, which marks() and classMarks() turn
 * into entries, against a section built from the default profile with a chosen scale and absence
 * rule. Results are compared as text: shown() prints a value with plainNumberText or a dash when
 * there is none, and report() prints one line per pupil with rank and course averages. Each table
 * case runs under SCOPED_TRACE so a failure names its scenario.
 */
#include "pedagogy/course_averages.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pedagogy/result_rules.h"

namespace vantrel {
namespace course_averages_test {

// A pupil's marks as a teacher would note them: "d1=16 d2=ABS r1=DISP c1=-" — a mark, absent,
// exempt, or explicitly not yet marked.
std::vector<ResultEntry> marks(const std::string& student, const std::string& line) {
  std::vector<ResultEntry> entries;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    // A word without '=' gives the whole word as both evaluation and mark, since equals + 1 wraps
    // from npos to 0.
    const size_t equals = word.find('=');
    const std::string evaluation = word.substr(0, equals);
    const std::string mark = word.substr(equals + 1);
    if (mark == "ABS") {
      entries.push_back({student, evaluation, "absent", std::nullopt});
    } else if (mark == "DISP") {
      entries.push_back({student, evaluation, "exempt", std::nullopt});
    } else if (mark == "-") {
      entries.push_back({student, evaluation, "missing", std::nullopt});
    } else {
      // Any other text is parsed with stod, so "16" and "-1" both become scored entries.
      entries.push_back({student, evaluation, "scored", std::stod(mark)});
    }
  }
  return entries;
}

std::vector<ResultEntry> classMarks(
    const std::vector<std::pair<std::string, std::string>>& marksByStudent) {
  std::vector<ResultEntry> entries;
  for (const auto& [student, line] : marksByStudent) {
    // Pupils' entries are appended in the given order, which decides which duplicate counts last.
    for (ResultEntry& entry : marks(student, line)) entries.push_back(std::move(entry));
  }
  return entries;
}

GradingProfile section(double scale = 20, std::string absences = "zero") {
  // Starts from the default profile so that only the scale and absence rule vary between cases.
  GradingProfile rules = defaultGradingProfile("school-1");
  rules.defaultScale = scale;
  rules.absentPolicy = std::move(absences);
  return rules;
}

std::string shown(std::optional<double> value) {
  return value ? plainNumberText(*value) : "—";
}

// Mathematics: two homeworks on 20, a test on 10, a test on 40 and a composition whose scale
// was never stored; and one homework of French, which a maths average must not read.
const std::vector<ResultEvaluation> kEvaluations = {
    {"d1", "maths", 20}, {"d2", "maths", 20},           {"r1", "maths", 10},
    {"t1", "maths", 40}, {"c1", "maths", std::nullopt}, {"f1", "french", 20},
};

TEST(CourseAverage, WhatEachMarkAddsToTheAverage) {
  struct Case {
    std::string scenario;
    std::string marks;
    GradingProfile section;
    std::string average;  // 2 decimals, nearest
  };
  // Worked cases: absent under "zero" gives (16 + 0) / 2 = 8; r1=7.5 on /10 is 15, so (15 + 12) /
  // 2 = 13.5; on a /10 section d1=15 gives 7.5 and c1 uses the section's 10, so (7.5 + 8) / 2 =
  // 7.75; 12, 13 and 6.5 on /10 (13) give 38 / 3, shown 12.67.
  const Case cases[] = {
      {"absent counts 0", "d1=16 d2=ABS", section(), "8"},
      {"absent left out", "d1=16 d2=ABS", section(20, "exclude"), "16"},
      {"exempt never counts", "d1=16 d2=DISP", section(), "16"},
      {"not yet marked never counts", "d1=16 d2=-", section(), "16"},
      {"a 21 on /20 is ignored", "d1=21 d2=12", section(), "12"},
      {"a negative mark is ignored", "d1=-1 d2=12", section(), "12"},
      {"a test on 10 rescaled to 20", "r1=7.5 d1=12", section(), "13.5"},
      {"30 on 40 counts 15", "t1=30", section(), "15"},
      {"no stored scale: the section's", "c1=15 d1=10", section(), "12.5"},
      {"on a /10 section", "d1=15 c1=8", section(10), "7.75"},
      {"the later of two entries counts", "d1=10 d1=14", section(), "14"},
      {"another course's marks are not read", "f1=2 d1=14", section(), "14"},
      {"rounded, not truncated", "d1=12 d2=13 r1=6.5", section(), "12.67"},
      {"nothing marked", "d1=- d2=DISP", section(), "—"},
      {"absent only, left out", "d1=ABS", section(20, "exclude"), "—"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    const CourseAverage average =
        courseAverage("awa", "maths", kEvaluations, marks("awa", c.marks), c.section);
    EXPECT_EQ(average.courseId, "maths");
    EXPECT_EQ(shown(average.average), c.average);
  }
  // The unrounded average is handed on beside the rounded one.
  const CourseAverage thirds =
      courseAverage("awa", "maths", kEvaluations, marks("awa", "d1=12 d2=13 r1=6.5"), section());
  // 38 / 3 comes from 12 + 13 + 13, the last being 6.5 on /10 rescaled to 20.
  EXPECT_DOUBLE_EQ(*thirds.rawAverage, 38.0 / 3);
}

TEST(EvaluationAverage, TheClassMeanOfOneEvaluation) {
  const std::vector<std::string> pupils = {"awa", "bio", "chabi", "dossou", "eric", "fatou"};
  const std::vector<ResultEntry> entries = classMarks({
      {"awa", "d1=16 r1=7.5"},
      {"bio", "d1=ABS r1=5"},
      {"chabi", "d1=DISP"},
      {"eric", "d1=21"},
      {"fatou", "d1=10"},
      {"withdrawn", "d1=20 r1=10"},  // no longer in the class
  });
  // For d1 under "zero": awa 16, bio absent 0, fatou 10, while chabi is exempt, eric's 21 is
  // refused, dossou has no entry and "withdrawn" is not listed, giving 26 / 3 ≈ 8.67; under
  // "exclude" bio drops out, giving 26 / 2 = 13.
  EXPECT_EQ(shown(evaluationAverage(kEvaluations[0], pupils, entries, section())), "8.67");
  EXPECT_EQ(shown(evaluationAverage(kEvaluations[0], pupils, entries, section(20, "exclude"))),
            "13");
  // r1 on /10: awa's 7.5 becomes 15 and bio's 5 becomes 10, giving 12.5.
  EXPECT_EQ(shown(evaluationAverage(kEvaluations[2], pupils, entries, section())), "12.5");
  // No pupil has a t1 entry, so there is no average.
  EXPECT_EQ(shown(evaluationAverage(kEvaluations[3], pupils, entries, section())), "—");
}

// Each pupil as "name average #rank | course average …", one line each.
std::string report(const std::vector<GeneralAverage>& averages) {
  std::string text;
  for (const GeneralAverage& pupil : averages) {
    text += pupil.studentId + " " + shown(pupil.average) + " #" +
            (pupil.rank ? std::to_string(*pupil.rank) : "—") + " |";
    for (const CourseAverage& course : pupil.courses) {
      text += " " + course.courseId + " " + shown(course.average);
    }
    text += "\n";
  }
  return text;
}

TEST(GeneralAverages, CoefficientsRanksAndCoursesWithoutMarks) {
  // Maths coefficient 4, French 3; sport's 0 and music's missing coefficient count 1.
  const std::vector<ResultCourse> courses = {
      {"maths", 4}, {"french", 3}, {"sport", 0}, {"music", std::nullopt}};
  const std::vector<ResultEvaluation> evaluations = {
      {"m1", "maths", 20}, {"m2", "maths", 20}, {"f1", "french", 20},
      {"s1", "sport", 20}, {"u1", "music", 10},
  };
  const std::vector<std::string> pupils = {"awa", "bio", "chabi", "dossou", "eric"};
  const std::vector<ResultEntry> entries = classMarks({
      {"awa", "m1=16 m2=17 f1=14"},        // (16.5 × 4 + 14 × 3) / 7
      {"bio", "m1=12 m2=ABS f1=- s1=18"},  // French without marks is left out
      {"chabi", "m1=DISP f1=-"},
      {"dossou", "s1=14 u1=8"},
      {"eric", "s1=15 u1=7.5"},
  });

  GradingProfile rules = section();
  // bio: maths (12 + 0) / 2 = 6 with coefficient 4, sport 18 with coefficient 0 counted as 1, so
  // (24 + 18) / 5 = 8.4; dossou and eric both reach 15 (music 8 and 7.5 on /10 become 16 and 15),
  // share rank 2, and bio follows at 4; chabi has no average and no rank.
  EXPECT_EQ(report(generalAverages(pupils, courses, evaluations, entries, rules)),
            "awa 15.43 #1 | maths 16.5 french 14 sport — music —\n"
            "bio 8.4 #4 | maths 6 french — sport 18 music —\n"
            "chabi — #— | maths — french — sport — music —\n"
            "dossou 15 #2 | maths — french — sport 14 music 16\n"
            "eric 15 #2 | maths — french — sport 15 music 15\n");

  rules.rankingMode = "dense";
  const std::vector<GeneralAverage> dense =
      generalAverages(pupils, courses, evaluations, entries, rules);
  // In dense mode the tie at 2 takes one rank, so bio moves up to 3.
  EXPECT_EQ(dense[1].rank, 3);

  // A negative coefficient counts 1 too: the average of 6 (maths) and 18 (sport) with
  // equal weights.
  const std::vector<GeneralAverage> negative =
      generalAverages({"bio"}, {{"maths", -2}, {"sport", 1}}, evaluations, entries, section());
  // The -2 coefficient weighs 1 like sport's, so (6 + 18) / 2 = 12.
  EXPECT_EQ(shown(negative[0].average), "12");

  rules.assessmentMode = "observation";
  for (const GeneralAverage& pupil :
       generalAverages(pupils, courses, evaluations, entries, rules)) {
    // In observation mode generalAverages ranks no one.
    EXPECT_EQ(pupil.rank, std::nullopt) << pupil.studentId;
  }
}

TEST(GeneralAverages, RankedOnUnroundedAverages) {
  // Both shown 12.33; the better unrounded average ranks first.
  const std::vector<ResultCourse> courses = {{"maths", 1}};
  const std::vector<ResultEvaluation> evaluations = {{"m1", "maths", 20}};
  const std::vector<ResultEntry> entries =
      classMarks({{"awa", "m1=12.3334"}, {"bio", "m1=12.3333"}});
  const std::vector<GeneralAverage> averages =
      generalAverages({"awa", "bio"}, courses, evaluations, entries, section());
  // 12.3334 and 12.3333 both round to 12.33, yet awa's higher raw average ranks first.
  EXPECT_EQ(report(averages), "awa 12.33 #1 | maths 12.33\nbio 12.33 #2 | maths 12.33\n");
}

}  // namespace course_averages_test
}  // namespace vantrel
