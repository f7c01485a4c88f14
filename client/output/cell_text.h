#pragma once
// The texts every export writer prints: a cell's normalised text, money, numbers and dates in
// French.
//
// Pure; callable from any thread.

#include <chrono>
#include <optional>
#include <string>

#include "output/export_dataset.h"

namespace vantrel {

// Nothing, or an empty text, gives "—"; a date gives the French medium date ("12 mars 2027");
// any other value becomes text with runs of line breaks and tabs replaced by one blank, runs of
// blanks collapsed and the ends trimmed. Numbers are written as JavaScript writes them (1234.5,
// 42).
std::string normalizedCellText(const ExportCell& cell);

// The amount rounded to an integer, thousands separated by "." and followed by " F":
// 1234567 → "1.234.567 F"; none → "0 F".
std::string moneyText(std::optional<double> amount);

// A count or quantity in French notation with "." between thousands: 1234 → "1.234",
// 12.5 → "12,5".
std::string numberText(double value);

// "12 mars 2027".
std::string frenchMediumDate(std::chrono::sys_days day);

// "31 mars 2027 à 14:05".
std::string frenchLongDateTime(const ExportMoment& moment);

// The text of a cell as a PDF table or a CSV file prints it: money as money text, numbers of
// "number" columns as number text, everything else as normalised cell text.
std::string printedCellText(const ExportCell& cell, ColumnType type);

}  // namespace vantrel
