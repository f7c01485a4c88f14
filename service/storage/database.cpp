#include "storage/database.h"

#include "storage/schema.h"
#include "storage/sqlite_connection.h"

namespace vantrel::service {

Database::Database(std::unique_ptr<SqlConnection> connection) : connection_(std::move(connection)) {
  for (const char* statement : kSchema) connection_->run(statement);
}

std::unique_ptr<Database> Database::openSqlite(const std::filesystem::path& file) {
  return std::make_unique<Database>(std::make_unique<SqliteConnection>(file));
}

}  // namespace vantrel::service
