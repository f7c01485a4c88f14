#pragma once
// Builds the offline state of a large school for the benchmarks: 2 000 students in 50
// classes (6e to Tle), 60 teachers, 15 subjects, 12 courses per class with 6 chapters and 2
// weekly timetable sessions each, 3 periods of 4 evaluations per course (~290 000 grade
// entries), 20 000 payments and the records around them, ~330 000 in all, with data of the
// size the product writes. Each pupil has a guardian, an enrollment of the year (one in four a
// re-registration) and his registration and tuition assignments; one in three has a photo of
// some 30 kB. The year's plans: registration, re-registration, tuition and an optional
// canteen, for every class.

#include <cstdint>

#include "records/offline_state.h"

namespace vantrel::bench {

struct SchoolSize {
  int students = 2000;
  int classes = 50;
  int coursesPerClass = 12;
  int periods = 3;
  int evaluationsPerPeriod = 4;
  int payments = 20000;
};

OfflineState generateSchool(const SchoolSize& size, uint64_t seed);

}  // namespace vantrel::bench
