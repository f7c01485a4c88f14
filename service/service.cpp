/*
 * Builds the service and the helpers its operations share. The data folder is restricted to its
 * owner, the signing key is loaded or made, and the database backend is chosen from the configured
 * address. Once the schema exists, the post-PIN migration runs. open prepares the folder before
 * opening the database, so a default SQLite file lands inside an existing folder. The constructor
 * prepares it again, so a Service built directly gets the same treatment. requireMembership is the
 * role check used by operations on one school.
 */
#include "service.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "api_error.h"
#include "storage/post_pins.h"
#include "support/crypto.h"

namespace vantrel::service {
namespace {

// The signing key lives in a file readable by the service alone; it is made on first start.
std::string loadSigningKey(const std::filesystem::path& file, RandomSource& random) {
  // A missing file reads as empty text, which falls through to making a new key; trailing newlines
  // and spaces, such as the "\n" written below, are stripped first.
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!text.empty()) {
    auto key = base64Decode(text);
    // A stored key that does not decode, or is under 32 bytes, stops the start; a stored key is
    // never overwritten here.
    if (!key || key->size() < 32)
      throw std::runtime_error("invalid signing key in " + file.string());
    return *key;
  }
  // A new key is 32 random bytes.
  std::string key(32, '\0');
  random.fill(reinterpret_cast<uint8_t*>(key.data()), key.size());
  // With umask 077 a newly created file gets no group or other rights; an existing empty file
  // keeps its mode, since truncation does not change it. The umask is restored before any throw.
  const mode_t previous = ::umask(077);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << base64Encode(key) << "\n";
  out.close();
  ::umask(previous);
  // Checked after close, so a failure while flushing on close is caught too.
  if (!out) throw std::runtime_error("cannot write the signing key " + file.string());
  return key;
}

// The data folder holds the signing key and the database (password and PIN hashes, pupils'
// records): it is the service's user's alone. A new folder is made so; an existing one loses
// the rights of group and others. A folder the service may write but cannot change (another
// user's) is used as it is, with a line for the administrator.
void prepareDataFolder(const Config& config) {
  namespace fs = std::filesystem;
  // The throwing overload: a folder that cannot be created stops the start.
  fs::create_directories(config.dataDir);
  std::error_code error;
  // The non-throwing overload: failing to remove the rights is only reported, not fatal.
  fs::permissions(config.dataDir, fs::perms::group_all | fs::perms::others_all,
                  fs::perm_options::remove, error);
  if (!error) return;
  const std::string line = "impossible de réserver le dossier de données " +
                           config.dataDir.string() + " à son propriétaire : " + error.message();
  if (config.log)
    config.log(line);
  else
    std::fprintf(stderr, "vantrel-server : %s\n", line.c_str());
}

}  // namespace

Service::Service(Config config, std::unique_ptr<Database> database, const Clock& clock,
                 RandomSource& random)
    : config_(std::move(config)), database_(std::move(database)), clock_(clock), random_(random) {
  prepareDataFolder(config_);
  // An empty signingKeyFile means jwt-signing.key inside the data folder.
  const std::filesystem::path keyFile = config_.signingKeyFile.empty()
                                            ? config_.dataDir / "jwt-signing.key"
                                            : std::filesystem::path(config_.signingKeyFile);
  signingKey_ = loadSigningKey(keyFile, random_);
  // Runs with the database lock held, after the Database constructor created the tables.
  database_->with([](SqlConnection& sql) { movePostPinsOutOfRecords(sql); });
}

std::unique_ptr<Service> Service::open(const Config& config, const Clock& clock,
                                       RandomSource& random) {
  prepareDataFolder(config);
  // rfind(prefix, 0) == 0 is a prefix test; any other value is a SQLite path, and an empty one
  // means the default file in the data folder.
  if (config.database.rfind("postgresql://", 0) == 0 ||
      config.database.rfind("postgres://", 0) == 0) {
    return std::make_unique<Service>(config, Database::openPostgres(config.database), clock,
                                     random);
  }
  const std::filesystem::path file = config.database.empty()
                                         ? config.dataDir / "vantrel-server.sqlite"
                                         : std::filesystem::path(config.database);
  return std::make_unique<Service>(config, Database::openSqlite(file), clock, random);
}

std::string requiredText(const Json& body, const char* field, const char* message) {
  auto it = body.find(field);
  if (it == body.end() || !it->is_string()) throw ApiError(400, "invalid_request", message);
  std::string text = it->get<std::string>();
  // Trims spaces, tabs and line ends: "  Lycée \n" gives "Lycée"; an all-blank value finds npos,
  // becomes "" and is refused like a missing one.
  const size_t begin = text.find_first_not_of(" \t\r\n");
  const size_t end = text.find_last_not_of(" \t\r\n");
  text = begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
  if (text.empty()) throw ApiError(400, "invalid_request", message);
  return text;
}

std::string optionalText(const Json& body, const char* field) {
  auto it = body.find(field);
  // Unlike requiredText, the value is not trimmed.
  return it != body.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string lowerCase(std::string text) {
  // Per byte, ASCII only: the unsigned char cast keeps negative bytes defined, and multi-byte
  // UTF-8 letters such as "É" stay as they are.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Service::requireMembership(const AccessClaims& caller, const std::string& schoolId) {
  // textOf yields nullopt when the account has no membership row for the school.
  auto role = database_->with([&](SqlConnection& sql) {
    return sql.textOf("SELECT role FROM memberships WHERE account_id = $1 AND school_id = $2",
                      {caller.accountId, schoolId});
  });
  if (!role) {
    throw ApiError(403, "school_forbidden", "Votre accès à cet établissement est introuvable.");
  }
  return *role;
}

}  // namespace vantrel::service
