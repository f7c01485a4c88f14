#include "mail/mime_message.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace vantrel::service {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendEscaped(std::string& out, unsigned char byte) {
  out += '=';
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// "Tue, 01 Dec 2026 08:00:00 +0000": the date form of RFC 5322, in UTC.
std::string formatMailDate(int64_t millis) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday],
                utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

// The length of the UTF-8 sequence that starts with `lead`; 1 for a stray byte, so that
// broken text is still encoded byte by byte.
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF8) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

bool isPlainAddress(std::string_view address) {
  const size_t at = address.find('@');
  if (address.size() > 254 || at == std::string_view::npos || at == 0 || at + 1 == address.size() ||
      address.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  for (const unsigned char c : address) {
    if (c <= ' ' || c >= 0x7F) return false;
    if (std::string_view("<>()[],;:\"\\").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  }
  return true;
}

std::string encodeHeaderText(std::string_view text) {
  bool plain = text.find("=?") == std::string_view::npos;
  for (const unsigned char c : text) plain = plain && c >= ' ' && c < 0x7F;
  if (plain) return std::string(text);
  // Each encoded word stays short enough for "Subject: " and the word on one 76-column line.
  constexpr size_t kWordPayload = 45;
  std::string out, word;
  const auto closeWord = [&] {
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?Q?" + word + "?=";
    word.clear();
  };
  for (size_t i = 0; i < text.size();) {
    const size_t length = std::min(sequenceLength(text[i]), text.size() - i);
    std::string piece;
    for (size_t k = i; k < i + length; ++k) {
      const unsigned char c = text[k];
      if (c == ' ')
        piece += '_';
      else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("!*+-/").find(static_cast<char>(c)) != std::string_view::npos)
        piece += static_cast<char>(c);
      else
        appendEscaped(piece, c);
    }
    // A character's bytes stay in one word: decoders may not join words mid-character.
    if (!word.empty() && word.size() + piece.size() > kWordPayload) closeWord();
    word += piece;
    i += length;
  }
  closeWord();
  return out;
}

std::string encodeQuotedPrintable(std::string_view text) {
  std::string out;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find('\n', begin);
    const bool lastLine = end == std::string_view::npos;
    if (lastLine) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = line[i];
      std::string piece;
      // Blanks at the end of a line are escaped: relays may strip them.
      const bool blank = c == ' ' || c == '\t';
      if ((c >= 33 && c <= 126 && c != '=') || (blank && i + 1 < line.size()))
        piece = static_cast<char>(c);
      else
        appendEscaped(piece, c);
      if (column + piece.size() > 75) {
        out += "=\r\n";  // a soft break: the decoder joins the two lines
        column = 0;
      }
      out += piece;
      column += piece.size();
    }
    if (lastLine) break;
    out += "\r\n";
    begin = end + 1;
  }
  return out;
}

std::string formatMimeMessage(const MailMessage& message, const std::string& from,
                              const Clock& clock, RandomSource& random) {
  if (!isPlainAddress(message.to))
    throw MailError("adresse de destinataire inutilisable pour un e-mail");
  if (!from.empty() && !isPlainAddress(from))
    throw MailError("adresse d’expéditeur inutilisable pour un e-mail");
  const std::string domain = from.empty() ? "localhost" : from.substr(from.find('@') + 1);
  std::string text = "Date: " + formatMailDate(clock.nowMillis()) + "\r\n";
  if (!from.empty()) text += "From: Vantrel <" + from + ">\r\n";
  text += "To: " + message.to + "\r\n";
  text += "Message-ID: <" + newUuid(random) + "@" + domain + ">\r\n";
  text += "Subject: " + encodeHeaderText(message.subject) + "\r\n";
  text +=
      "MIME-Version: 1.0\r\n"
      "Content-Type: text/plain; charset=UTF-8\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n"
      "\r\n";
  text += encodeQuotedPrintable(message.body);
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
  return text;
}

}  // namespace vantrel::service
