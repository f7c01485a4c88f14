#pragma once
// Damaging a local database file the way a power cut or a failing disk does, for the tests of
// what the product does with it. Test executables only.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace vantrel {

// The number of a leaf page of the records table, well inside it (pages count from 1).
inline int64_t recordsLeafPageForTest(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT pageno FROM dbstat WHERE name = 'records' AND pagetype = 'leaf' "
                     "ORDER BY pageno LIMIT 1 OFFSET 20",
                     -1, &query, nullptr);
  const int64_t page = sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int64(query, 0) : 0;
  sqlite3_finalize(query);
  sqlite3_close_v2(db);
  if (page == 0) throw std::runtime_error("no records page to damage");
  return page;
}

// Overwrites one 4 096-byte page (counted from 1) of a database file in place.
inline void overwritePageForTest(const std::filesystem::path& file, int64_t page) {
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(page - 1) * 4096);
  const std::string garbage(4096, '\x5a');
  out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// The whole content of a file.
inline std::string fileBytesForTest(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vantrel
