/*
 * Sends one formatted message per call over SMTP with a fresh libcurl easy handle. The constructor
 * sets libcurl up once per process and classifies the settings into a transport. send formats the
 * MIME text, builds the envelope lists, and sets TLS, credentials and time-outs from that
 * transport; it then streams the text through readMessage until it is used up. Each libcurl object
 * is held by a unique_ptr, so it is released whether the send succeeds or throws.
 */
#include "mail/smtp_mailer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "mail/mime_message.h"

namespace vantrel::service {
namespace {

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using List = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl's global set-up is not safe to race with other threads' first use.
void initialiseCurlOnce() {
  // If curl_global_init fails the lambda throws, and call_once then leaves the flag unset, so the
  // next mailer tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw MailError("libcurl ne peut pas s’initialiser");
  });
}

// Hands libcurl the message text piece by piece; libcurl does the SMTP dot-stuffing.
size_t readMessage(char* buffer, size_t size, size_t count, void* userData) {
  // userData is the string_view in send. Shrinking it here is how the next call starts where this
  // one stopped, and returning 0 once it is empty ends the upload.
  auto& rest = *static_cast<std::string_view*>(userData);
  const size_t length = std::min(size * count, rest.size());
  std::memcpy(buffer, rest.data(), length);
  rest.remove_prefix(length);
  return length;
}

List listOf(const std::string& item) {
  List list(curl_slist_append(nullptr, item.c_str()));
  if (!list) throw MailError("mémoire insuffisante pour l’envoi SMTP");
  return list;
}

}  // namespace

SmtpMailer::SmtpMailer(SmtpSettings settings, const Clock& clock, RandomSource& random)
    : settings_(std::move(settings)), clock_(clock), random_(random) {
  initialiseCurlOnce();
  // The settings are checked here rather than at each send, so bad settings fail when the mailer
  // is built; the result picks the TLS mode in send.
  transport_ = checkSmtpSettings(settings_);
}

void SmtpMailer::resolveForTest(const std::string& hostAndPort, const std::string& address) {
  resolveForTest_ = hostAndPort + ":" + address;
}

void SmtpMailer::send(const MailMessage& message) {
  const std::string text = formatMimeMessage(message, settings_.from, clock_, random_);
  const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) throw MailError("libcurl ne peut pas préparer l’envoi SMTP");
  // Envelope addresses go in angle brackets: "a@b" becomes "<a@b>" in RCPT TO, as the sender does
  // in MAIL FROM.
  const List recipients = listOf("<" + message.to + ">");
  // An empty List means CURLOPT_RESOLVE is never set, leaving name lookup to DNS.
  const List resolve = resolveForTest_.empty() ? List() : listOf(resolveForTest_);
  const std::string sender = "<" + settings_.from + ">";
  std::string_view rest = text;
  char errorText[CURL_ERROR_SIZE] = "";
  CURL* const handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(handle, CURLOPT_URL, settings_.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // signals would reach other threads
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, settings_.connectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, settings_.timeoutSeconds);
  // A relay on this machine may speak in clear; anywhere else STARTTLS is demanded (the
  // exchange stops if the server does not offer it) and smtps:// is TLS from the start.
  curl_easy_setopt(
      handle, CURLOPT_USE_SSL,
      transport_ == SmtpTransport::kPlainLoopback ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
  // Peer and host-name checks stay on for every transport; with kPlainLoopback no TLS is started,
  // so they have nothing to check.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.user.empty()) {
    curl_easy_setopt(handle, CURLOPT_USERNAME, settings_.user.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, settings_.password.c_str());
  }
  if (resolve) curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve.get());
  curl_easy_setopt(handle, CURLOPT_MAIL_FROM, sender.c_str());
  curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, readMessage);
  curl_easy_setopt(handle, CURLOPT_READDATA, &rest);
  // This call blocks for at most timeoutSeconds. The lists, sender and rest must stay alive until
  // it returns, which they do as locals of send.
  const CURLcode result = curl_easy_perform(handle);
  // The error buffer holds libcurl's detailed text when it wrote one; otherwise the generic text
  // for the result code is used.
  if (result != CURLE_OK) {
    throw MailError(std::string("envoi SMTP impossible : ") +
                    (errorText[0] ? errorText : curl_easy_strerror(result)));
  }
}

}  // namespace vantrel::service
