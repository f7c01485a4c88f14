// Schools: the caller's list and the creation of a new one (its creator becomes its owner).

#include "api_error.h"
#include "service.h"

namespace vantrel::service {

// Returns every school the caller has a membership in, sorted by name, each with the caller's role
// there. Each entry also carries fixed fields: a null legacySchoolId, source "vantrel", state
// "ready", and a ready migration with no error and no counts. An account with no membership gets
// {"schools": []}.
Json Service::schools(const AccessClaims& caller) {
  Json list = Json::array();
  database_->with([&](SqlConnection& sql) {
    sql.run(
        "SELECT s.school_id, s.name, s.city, s.country, m.role FROM memberships m "
        "JOIN schools s ON s.school_id = m.school_id WHERE m.account_id = $1 ORDER BY s.name",
        {caller.accountId}, [&](const SqlRow& row) {
          list.push_back(
              Json{{"schoolId", std::string(row.text(0))},
                   {"legacySchoolId", nullptr},
                   {"name", std::string(row.text(1))},
                   {"city", std::string(row.text(2))},
                   {"country", std::string(row.text(3))},
                   {"role", std::string(row.text(4))},
                   {"source", "vantrel"},
                   {"state", "ready"},
                   {"migration",
                    Json{{"status", "ready"}, {"error", nullptr}, {"counts", Json::object()}}}});
        });
  });
  return Json{{"schools", list}};
}

// The name is required and trimmed. City and country take their fallbacks when missing, not text,
// or empty, but are stored untrimmed otherwise.
Json Service::createSchool(const AccessClaims& caller, const Json& body) {
  const std::string name = requiredText(body, "name", "Le nom de l’établissement est obligatoire.");
  // An empty string also takes the fallback: {"country": ""} stores "Bénin".
  auto text = [&](const char* field, const char* fallback) {
    auto it = body.find(field);
    return it != body.end() && it->is_string() && !it->get<std::string>().empty()
               ? it->get<std::string>()
               : std::string(fallback);
  };
  const std::string city = text("city", "");
  const std::string country = text("country", "Bénin");
  const std::string schoolId = newId();
  database_->with([&](SqlConnection& sql) {
    // Both inserts share one transaction, and commit is reached only when both succeed. A school
    // without its owner's membership would be missing from schools() and refused by
    // requireMembership.
    WriteTransaction transaction(sql);
    // A new school starts at scope version 1 and cursor 0.
    sql.run(
        "INSERT INTO schools (school_id, name, city, country, owner_account_id, scope_version, "
        "last_cursor, created_at) VALUES ($1, $2, $3, $4, $5, 1, 0, $6)",
        {schoolId, name, city, country, caller.accountId, isoNow(clock_)});
    sql.run("INSERT INTO memberships (account_id, school_id, role) VALUES ($1, $2, 'owner')",
            {caller.accountId, schoolId});
    transaction.commit();
  });
  // The answer echoes the values just stored, fallbacks included.
  return Json{{"school",
               Json{{"schoolId", schoolId}, {"name", name}, {"city", city}, {"country", country}}}};
}

}  // namespace vantrel::service
