#include "storage/database.h"

#include <string>

#include "storage/postgres_connection.h"
#include "storage/schema.h"
#include "storage/sqlite_connection.h"

namespace vantrel::service {

Database::Database(std::unique_ptr<SqlConnection> connection, const std::string& clustered)
    : connection_(std::move(connection)) {
  for (std::string statement : kSchema) {
    const std::string mark = "/*CLUSTERED*/";
    // Only the first mark in a statement is replaced.
    if (const size_t at = statement.find(mark); at != std::string::npos)
      statement.replace(at, mark.size(), clustered);
    // A failing statement throws out of the constructor, so no Database exists with a partial
    // schema run.
    connection_->run(statement);
  }
}

std::unique_ptr<Database> Database::openSqlite(const std::filesystem::path& file) {
  return std::make_unique<Database>(std::make_unique<SqliteConnection>(file), "WITHOUT ROWID");
}

std::unique_ptr<Database> Database::openPostgres(const std::string& url) {
  return std::make_unique<Database>(std::make_unique<PostgresConnection>(url), "");
}

}  // namespace vantrel::service
