/*
 * Checks the result rules through tables of cases, each traced on failure. The helper profiles
 * start from defaultGradingProfile and change only the fields under test. Results are turned into
 * text (via plainNumberText, or "id:rank" lines) so expectations read as the screen would show
 * them.
 */
#include "pedagogy/result_rules.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace result_rules_test {

// Overrides only the scale, the pass mark and the mode. Rounding stays at the default profile's.
GradingProfile profile(double scale, double passMark, std::string assessmentMode = "numeric") {
  GradingProfile rules = defaultGradingProfile("school-1");
  rules.defaultScale = scale;
  rules.passingGrade = passMark;
  rules.assessmentMode = std::move(assessmentMode);
  return rules;
}

// Overrides only the rounding fields, which is all roundResult reads.
GradingProfile rounding(std::string mode, int decimals) {
  GradingProfile rules = defaultGradingProfile("school-1");
  rules.roundingMode = std::move(mode);
  rules.decimalPlaces = decimals;
  return rules;
}

// Compares rounded doubles as their shortest text ("12.35"), so a case never depends on an exact
// binary equality. Null is shown as "null".
std::string shown(std::optional<double> value) {
  return value ? plainNumberText(*value) : "null";
}

// Every student as "id:rank" in the order the ranking gives them, "—" for no rank.
std::string ranking(std::vector<RankItem> averages, std::string_view mode) {
  // Items are joined by single spaces, with no leading space, so an empty ranking gives "".
  std::string line;
  for (const RankedItem& item : rankResults(std::move(averages), mode)) {
    if (!line.empty()) line += ' ';
    line += item.id + ":" + (item.rank ? std::to_string(*item.rank) : "—");
  }
  return line;
}

TEST(ResultRounding, HalvesFloorAndCeilingByTheSectionRule) {
  struct Case {
    double average;
    int decimals;
    std::string mode;
    std::string expected;
  };
  // Case traces: 9.996 at 2 decimals scales to 999.6, rounds half up to 1000 and shows as "10".
  // 12.341 under ceil scales to 1234.1, goes up to 1235 and shows as "12.35".
  const Case cases[] = {
      {12.345, 2, "nearest", "12.35"},
      {12.345, 2, "floor", "12.34"},
      {12.345, 2, "ceil", "12.35"},
      {1.005, 2, "nearest", "1.01"},
      {14.999, 0, "nearest", "15"},
      {14.999, 0, "floor", "14"},
      {14.999, 0, "ceil", "15"},
      {9.996, 2, "nearest", "10"},
      {12.5, 0, "nearest", "13"},
      {12.49, 0, "nearest", "12"},
      {15.4286, 3, "floor", "15.428"},
      {16, 2, "floor", "16"},
      {16, 2, "ceil", "16"},
      // Binary errors never move a value a step: exact values below 2 under ceil, 2.3 × 100
      // held as 229.99999999999997 under floor.
      {1, 0, "ceil", "1"},
      {1.5, 2, "ceil", "1.5"},
      {0.25, 2, "ceil", "0.25"},
      {2.3, 2, "floor", "2.3"},
      {1.15, 2, "floor", "1.15"},
      {12.341, 2, "ceil", "12.35"},
  };
  for (const Case& c : cases) {
    // std::to_string prints six decimals, enough to tell the cases apart in a failure trace.
    SCOPED_TRACE(std::to_string(c.average) + " " + c.mode + " " + std::to_string(c.decimals));
    EXPECT_EQ(shown(roundResult(c.average, rounding(c.mode, c.decimals))), c.expected);
  }
  // A null average stays null instead of becoming 0.
  EXPECT_EQ(roundResult(std::nullopt, rounding("nearest", 2)), std::nullopt);
}

TEST(ResultRanking, CompetitionAndDenseWithTiesAndPupilsWithoutAverage) {
  // Awa 15, Bio and Chabi tied at 14, Dossou 12, Eric without an average.
  const std::vector<RankItem> averages = {
      {"eric", std::nullopt}, {"dossou", 12}, {"chabi", 14}, {"awa", 15}, {"bio", 14}};
  // Bio precedes Chabi by id at the tie. Eric sorts last with no rank. Dossou ranks 4 in
  // competition (fourth place) but 3 in dense (third distinct value).
  EXPECT_EQ(ranking(averages, "competition"), "awa:1 bio:2 chabi:2 dossou:4 eric:—");
  EXPECT_EQ(ranking(averages, "dense"), "awa:1 bio:2 chabi:2 dossou:3 eric:—");

  // Shown alike once rounded (12.33), ranked apart on the unrounded averages.
  EXPECT_EQ(ranking({{"a", 12.3333}, {"b", 12.3334}, {"c", 15}}, "competition"), "c:1 b:2 a:3");
  // Ties and pupils without average are listed by id in French order.
  EXPECT_EQ(ranking({{"élodie", 10}, {"Eric", 10}, {"zoé", std::nullopt}, {"ange", std::nullopt}},
                    "dense"),
            "élodie:1 Eric:1 ange:— zoé:—");
  // An empty list gives an empty ranking.
  EXPECT_EQ(ranking({}, "competition"), "");
}

TEST(ResultMentions, BySectionScaleAndPassMark) {
  struct Case {
    std::optional<double> average;
    double scale;
    double passMark;
    std::string expected;
  };
  // Traces: 8 on 10 gives a ratio of 0.8 ("Très bien"). 11 on 20 with a pass mark of 12 gives
  // 0.55, and 11 < 12, so "Insuffisant".
  const Case cases[] = {
      {16, 20, 10, "Très bien"},   {15.99, 20, 10, "Bien"},
      {14, 20, 10, "Bien"},        {12, 20, 10, "Assez bien"},
      {10, 20, 10, "Passable"},    {9.99, 20, 10, "Insuffisant"},
      {11, 20, 12, "Insuffisant"}, {8, 10, 5, "Très bien"},
      {5, 10, 5, "Passable"},      {std::nullopt, 20, 10, "Non calculée"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.average) + " /" + std::to_string(c.scale));
    EXPECT_EQ(mentionFor(c.average, profile(c.scale, c.passMark)), c.expected);
  }
}

TEST(ResultLevels, CompetencyAndObservationLevelsCappedNumericAsText) {
  struct Case {
    std::optional<double> average;
    std::string mode;
    std::string expected;
  };
  // Traces: 2.5 rounds half up to 3 ("Acquis"). 0 rounds to 0, which is raised to level 1 ("Non
  // acquis"). 3.49 rounds to 3 ("Acquis"). 5 is capped at the third observation level.
  const Case cases[] = {
      {0.3, "observation", "À accompagner"},
      {2.4, "observation", "En progression"},
      {2.5, "observation", "Acquis"},
      {5, "observation", "Acquis"},
      {0, "competency", "Non acquis"},
      {1.5, "competency", "En cours d’acquisition"},
      {3.49, "competency", "Acquis"},
      {4, "competency", "Maîtrisé"},
      {9, "competency", "Maîtrisé"},
      {12.5, "numeric", "12.5"},
      {15, "numeric", "15"},
      {std::nullopt, "competency", "—"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.average) + " " + c.mode);
    EXPECT_EQ(levelLabel(c.average, c.mode), c.expected);
  }
}

TEST(ResultWording, LevelInCompetencyAndObservationMentionOtherwise) {
  // In the level modes the scale and the pass mark are ignored: 2.4 rounds to level 2 ("En
  // progression"). In numeric mode, 14 on 20 is a ratio of 0.7 ("Bien").
  EXPECT_EQ(formatResultValue(2.4, profile(3, 2, "observation")), "En progression");
  EXPECT_EQ(formatResultValue(3, profile(4, 2, "competency")), "Acquis");
  EXPECT_EQ(formatResultValue(14, profile(20, 10)), "Bien");
  EXPECT_EQ(formatResultValue(std::nullopt, profile(20, 10)), "Non calculée");
}

}  // namespace result_rules_test
}  // namespace vantrel
