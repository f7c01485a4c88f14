#pragma once
// The narrow SQL interface the service's store is written against, so that the same
// statements run on SQLite (one file, the default) and PostgreSQL (several servers).
// Statements use $1, $2, … placeholders, numbered in order of first appearance, and only
// SQL that both databases understand.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrel::service {

using SqlValue = std::variant<std::monostate, int64_t, std::string>;
using SqlParams = std::vector<SqlValue>;

// One result row; its texts are valid only during the row callback.
class SqlRow {
 public:
  virtual ~SqlRow() = default;
  virtual bool isNull(int column) const = 0;
  virtual int64_t integer(int column) const = 0;
  virtual std::string_view text(int column) const = 0;
  std::optional<std::string> optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return std::string(text(column));
  }
};

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  // Runs a statement; calls `onRow` for each result row. Returns the rows changed.
  virtual int64_t run(std::string_view sql, const SqlParams& params = {},
                      const std::function<void(const SqlRow&)>& onRow = nullptr) = 0;
  // A transaction that takes the write lock at once (writers of one database queue here).
  virtual void beginWrite() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;

  // The first column of the first row, if any.
  std::optional<int64_t> integerOf(std::string_view sql, const SqlParams& params = {});
  std::optional<std::string> textOf(std::string_view sql, const SqlParams& params = {});
};

// Commits on commit(), rolls back when left otherwise.
class WriteTransaction {
 public:
  explicit WriteTransaction(SqlConnection& connection) : connection_(connection) {
    connection_.beginWrite();
  }
  ~WriteTransaction() {
    if (open_) connection_.rollback();
  }
  void commit() {
    connection_.commit();
    open_ = false;
  }

 private:
  SqlConnection& connection_;
  bool open_ = true;
};

}  // namespace vantrel::service
