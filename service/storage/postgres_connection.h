#pragma once
// SqlConnection on a PostgreSQL database (libpq), for deployments where several services
// share one database. Not thread-safe: the store serialises its use.

#include <string>

#include "storage/sql.h"

struct pg_conn;

namespace vantrel::service {

class PostgresConnection final : public SqlConnection {
 public:
  // Connects to a "postgresql://…" address. Throws std::runtime_error when it cannot.
  explicit PostgresConnection(const std::string& url);
  ~PostgresConnection() override;

  int64_t run(std::string_view sql, const SqlParams& params,
              const std::function<void(const SqlRow&)>& onRow) override;
  void beginWrite() override;
  void commit() override;
  void rollback() override;

 private:
  pg_conn* connection_ = nullptr;
};

}  // namespace vantrel::service
