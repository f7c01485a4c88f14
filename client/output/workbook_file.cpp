/*
 * Writes a workbook with libxlsxwriter into a uniquely named temporary file beside the target,
 * then renames it over the target once the library has closed it, so the target never holds a
 * partial workbook. System errno values and library error codes are both turned into French
 * reasons, and every failure is raised through failWorkbookWrite as an OutputError. The
 * constructor creates the temporary file, finish closes and renames it, and the destructor closes
 * and removes whatever finish did not complete.
 */
#include "output/workbook_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>

#include "output/export_dataset.h"

namespace vantrel {
namespace {

// Unlisted codes fall back to the system's own message for the number, inside parentheses.
std::string systemReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "le dossier de destination n’existe pas";
    case EACCES:
    case EPERM:
      return "l’accès au dossier de destination est refusé";
    case EROFS:
      return "le dossier de destination est en lecture seule";
    case ENOSPC:
    case EDQUOT:
      return "l’espace disque est insuffisant";
    case EISDIR:
      return "un dossier porte déjà ce nom";
    case ENAMETOOLONG:
      return "le nom du fichier est trop long";
    default:
      return "erreur du système (" + std::system_category().message(error) + ")";
  }
}

std::string libraryReason(lxw_error error) {
  switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return "la mémoire est insuffisante";
    case LXW_ERROR_CREATING_XLSX_FILE:
      return "le fichier ne peut pas être créé";
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
      return "un fichier temporaire n’a pas pu être utilisé";
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
      return "la compression du fichier a échoué";
    default:
      return std::string("erreur d’écriture (") + lxw_strerror(error) + ")";
  }
}

// A new, empty file beside `path`, under a name of its own.
std::filesystem::path createTemporaryBeside(const std::filesystem::path& path) {
  // Static and atomic, so objects created in the same process get distinct names even if the
  // random value repeats.
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const std::filesystem::path directory =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path candidate =
        directory / ("." + path.filename().string() + "." + std::to_string(getpid()) + "-" +
                     std::to_string(counter++) + "-" + std::to_string(random()) + ".tmp");
    // O_EXCL makes the open fail with EEXIST when the name is taken, so an existing file is never
    // reused; only that error leads to another attempt.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) failWorkbookWrite(systemReason(errno));
  }
  // After 16 taken names, the failure is reported as EEXIST.
  failWorkbookWrite(systemReason(EEXIST));
}

void removeQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

void failWorkbookWrite(const std::string& reason) {
  throw OutputError("Le classeur n’a pas pu être écrit\u00a0: " + reason + ".");
}

void checkWorkbookCall(lxw_error error) {
  if (error != LXW_NO_ERROR) failWorkbookWrite(libraryReason(error));
}

WorkbookFile::WorkbookFile(const std::filesystem::path& path, bool constantMemory)
    : target_(path), temporary_(createTemporaryBeside(path)) {
  lxw_workbook_options options{};
  options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
  workbook_ = workbook_new_opt(temporary_.c_str(), &options);
  if (workbook_ == nullptr) {
    // The constructor is throwing, so the destructor will not run; the temporary file must be
    // removed here.
    removeQuietly(temporary_);
    checkWorkbookCall(LXW_ERROR_CREATING_TMPFILE);
  }
}

WorkbookFile::~WorkbookFile() {
  if (workbook_ != nullptr) workbook_close(workbook_);
  if (!temporary_.empty()) removeQuietly(temporary_);
}

void WorkbookFile::finish() {
  // Reset so that an errno left by an earlier call is not read as the cause of this close.
  errno = 0;
  const lxw_error error = workbook_close(workbook_);
  const int systemError = errno;
  // Cleared before any throw, so the destructor does not close the workbook a second time.
  workbook_ = nullptr;
  // A creation failure with errno set gets the system's reason, e.g. ENOSPC gives "l’espace disque
  // est insuffisant".
  if (error == LXW_ERROR_CREATING_XLSX_FILE && systemError != 0) {
    failWorkbookWrite(systemReason(systemError));
  }
  checkWorkbookCall(error);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) failWorkbookWrite(systemReason(errno));
  // Cleared only after a successful rename; on any earlier failure the destructor still removes
  // the temporary file.
  temporary_.clear();
}

}  // namespace vantrel
