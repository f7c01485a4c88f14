/*
 * Validates SMTP settings with libcurl's URL parser and decides how mail will travel.
 * checkSmtpSettings runs its checks in a fixed order and throws MailError at the first failure.
 * Only settings that pass every check get a transport, chosen from the scheme and from
 * isLoopbackHost.
 */
#include "mail/smtp_settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "mail/mailer.h"
#include "mail/mime_message.h"

namespace vantrel::service {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed URL, or nullopt when the URL has none.
std::optional<std::string> urlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  // A part the URL lacks makes curl_url_get fail, which is read as absent; the copy is taken
  // before curl_free releases libcurl's buffer.
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

}  // namespace

bool isLoopbackHost(const std::string& host) {
  std::string lower = host;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "127.0.0.1" || lower == "[::1]" || lower == "localhost";
}

SmtpTransport checkSmtpSettings(const SmtpSettings& settings) {
  const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) throw MailError("mémoire insuffisante pour lire l’URL SMTP");
  if (curl_url_set(url.get(), CURLUPART_URL, settings.url.c_str(), 0) != CURLUE_OK)
    throw MailError("URL SMTP illisible ; attendu smtp://hôte:port ou smtps://hôte:port");
  const std::string scheme = urlPart(url.get(), CURLUPART_SCHEME).value_or("");
  if (scheme != "smtp" && scheme != "smtps")
    throw MailError("l’URL SMTP doit commencer par smtp:// ou smtps://");
  const std::string host = urlPart(url.get(), CURLUPART_HOST).value_or("");
  if (host.empty()) throw MailError("l’URL SMTP ne nomme aucun serveur");
  // A user or password part in the URL is refused outright rather than ignored.
  if (urlPart(url.get(), CURLUPART_USER) || urlPart(url.get(), CURLUPART_PASSWORD))
    throw MailError(
        "l’URL SMTP ne doit contenir ni identifiant ni mot de passe ; donnez l’identifiant à "
        "part et le mot de passe par l’environnement ou un fichier");
  if (urlPart(url.get(), CURLUPART_QUERY) || urlPart(url.get(), CURLUPART_FRAGMENT))
    throw MailError("l’URL SMTP ne doit contenir ni « ? » ni « # »");
  if (!isPlainAddress(settings.from))
    throw MailError("une adresse d’expéditeur valable est obligatoire avec l’URL SMTP");
  if (!settings.user.empty() && settings.password.empty())
    throw MailError("un identifiant SMTP est donné sans mot de passe");
  if (settings.user.empty() && !settings.password.empty())
    throw MailError("un mot de passe SMTP est donné sans identifiant");
  if (settings.connectTimeoutSeconds <= 0 || settings.timeoutSeconds <= 0)
    throw MailError("les délais SMTP doivent être positifs");
  if (scheme == "smtps") return SmtpTransport::kImplicitTls;
  return isLoopbackHost(host) ? SmtpTransport::kPlainLoopback : SmtpTransport::kStartTls;
}

}  // namespace vantrel::service
