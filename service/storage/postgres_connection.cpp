/*
 * Implements SqlConnection over libpq. Each run() sends the statement and its parameters through
 * PQexecParams, passes every result row to the callback through a PostgresRow view, then frees the
 * result. beginWrite and commit go through run(), so a failure throws. rollback calls libpq
 * directly and ignores errors, so WriteTransaction's destructor can call it.
 */
#include "storage/postgres_connection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vantrel::service {
namespace {

class PostgresRow final : public SqlRow {
 public:
  // Borrows the result without owning it, so it is usable only while run() still holds that
  // result.
  PostgresRow(const PGresult* result, int row) : result_(result), row_(row) {}
  bool isNull(int column) const override { return PQgetisnull(result_, row_, column) != 0; }
  int64_t integer(int column) const override {
    // Parses the text form. strtoll gives 0 for text that is not a number, including the empty
    // text libpq returns for a NULL column.
    return std::strtoll(PQgetvalue(result_, row_, column), nullptr, 10);
  }
  std::string_view text(int column) const override {
    return {PQgetvalue(result_, row_, column), size_t(PQgetlength(result_, row_, column))};
  }

 private:
  const PGresult* result_;
  int row_;
};

}  // namespace

PostgresConnection::PostgresConnection(const std::string& url) {
  connection_ = PQconnectdb(url.c_str());
  if (PQstatus(connection_) != CONNECTION_OK) {
    // The message belongs to the connection, so it is copied before PQfinish frees it.
    const std::string message = PQerrorMessage(connection_);
    PQfinish(connection_);
    throw std::runtime_error("cannot connect to PostgreSQL: " + message);
  }
  // Hides NOTICE-level messages, such as the ones CREATE TABLE IF NOT EXISTS sends for tables that
  // already exist.
  run("SET client_min_messages = warning", {}, nullptr);
}

PostgresConnection::~PostgresConnection() {
  PQfinish(connection_);
}

int64_t PostgresConnection::run(std::string_view sql, const SqlParams& params,
                                const std::function<void(const SqlRow&)>& onRow) {
  std::vector<std::string> texts(params.size());
  // Every parameter is sent as text, and the server infers its type. Numbers become decimal text
  // kept alive in `texts`. A monostate keeps its null pointer, which libpq sends as SQL NULL.
  std::vector<const char*> values(params.size(), nullptr);
  for (size_t i = 0; i < params.size(); ++i) {
    if (const auto* number = std::get_if<int64_t>(&params[i])) {
      texts[i] = std::to_string(*number);
      values[i] = texts[i].c_str();
    } else if (const auto* text = std::get_if<std::string>(&params[i])) {
      values[i] = text->c_str();
    }
  }
  // `sql` is a string_view that may lack a terminator, so a copy gives libpq a terminated string.
  const std::string statement(sql);
  std::unique_ptr<PGresult, decltype(&PQclear)> result(
      PQexecParams(connection_, statement.c_str(), int(params.size()), nullptr, values.data(),
                   nullptr, nullptr, 0),
      &PQclear);
  const auto status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error(std::string("PostgreSQL: ") + PQresultErrorMessage(result.get()));
  }
  if (onRow) {
    for (int row = 0; row < PQntuples(result.get()); ++row) onRow(PostgresRow(result.get(), row));
  }
  // Statements with no row count, such as BEGIN, give an empty text and report 0. "UPDATE 3"
  // reports 3.
  const char* changed = PQcmdTuples(result.get());
  return changed && *changed ? std::strtoll(changed, nullptr, 10) : 0;
}

void PostgresConnection::beginWrite() {
  run("BEGIN", {}, nullptr);
}
void PostgresConnection::commit() {
  run("COMMIT", {}, nullptr);
}
void PostgresConnection::rollback() {
  PGresult* result = PQexec(connection_, "ROLLBACK");
  PQclear(result);
}

}  // namespace vantrel::service
