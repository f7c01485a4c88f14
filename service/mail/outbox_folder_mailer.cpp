/*
 * Turns a MailMessage into MIME text and stores it as a new .eml file in the outbox folder instead
 * of sending it. The text is formatted first and the folder is created if needed. The file is then
 * created exclusively with mode 0600 and filled in a loop; if writing fails, the partial file is
 * unlinked before MailError is thrown.
 */
#include "mail/outbox_folder_mailer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "mail/mime_message.h"

namespace vantrel::service {

OutboxFolderMailer::OutboxFolderMailer(std::filesystem::path folder, std::string from,
                                       const Clock& clock, RandomSource& random)
    : folder_(std::move(folder)), from_(std::move(from)), clock_(clock), random_(random) {}

void OutboxFolderMailer::send(const MailMessage& message) {
  const std::string text = formatMimeMessage(message, from_, clock_, random_);
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error)
    throw MailError("dossier " + folder_.string() + " impossible à créer : " + error.message());
  // Milliseconds come first, so a directory listing sorts the messages by time. The random UUID
  // keeps two messages of the same millisecond apart, and O_EXCL below refuses to reuse any
  // existing name.
  const auto file =
      folder_ / (std::to_string(clock_.nowMillis()) + "-" + newUuid(random_) + ".eml");
  // The mode is given at creation, not through the umask, which is shared by every thread.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    throw MailError("fichier " + file.string() + " impossible à créer : " + std::strerror(errno));
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    // Zero bytes written, or an error other than an interrupted call, ends the loop; the shortfall
    // is caught just below.
    if (count <= 0) break;
    written += static_cast<size_t>(count);
  }
  const bool complete = written == text.size() && ::close(fd) == 0;
  if (!complete) {
    const std::string reason = std::strerror(errno);
    // When the loop fell short, close has not been called yet. When close itself failed, the
    // descriptor must not be closed a second time.
    if (written < text.size()) ::close(fd);
    ::unlink(file.c_str());
    throw MailError("fichier " + file.string() + " incomplet : " + reason);
  }
}

}  // namespace vantrel::service
