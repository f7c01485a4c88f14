/*
 * Derives SqlConnection's single-value helpers from run(), reading column 0 of the rows it
 * returns.
 */
#include "storage/sql.h"

namespace vantrel::service {

std::optional<int64_t> SqlConnection::integerOf(std::string_view sql, const SqlParams& params) {
  std::optional<int64_t> value;
  run(sql, params, [&](const SqlRow& row) {
    // The first non-NULL value wins, so a NULL first row lets a later row's value through. When
    // there are no rows, or every value is NULL, the result is empty.
    if (!value && !row.isNull(0)) value = row.integer(0);
  });
  return value;
}

std::optional<std::string> SqlConnection::textOf(std::string_view sql, const SqlParams& params) {
  std::optional<std::string> value;
  run(sql, params, [&](const SqlRow& row) {
    if (!value && !row.isNull(0)) value = std::string(row.text(0));
  });
  return value;
}

}  // namespace vantrel::service
