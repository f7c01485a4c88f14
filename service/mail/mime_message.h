#pragma once
// A MailMessage as the text of an Internet message: the headers that mail servers and
// clients expect (Date, From, To, Message-ID, an RFC 2047 Subject, MIME-Version, a UTF-8
// text/plain part) and the body in quoted-printable, so that it passes any 7-bit relay.

#include <string>
#include <string_view>

#include "mail/mailer.h"
#include "support/clock.h"
#include "support/random.h"

namespace vantrel::service {

// The message with CRLF line ends, ready for SMTP DATA or an .eml file. `from` is a plain
// address or empty (no From header: whoever forwards the file adds one). Date comes from
// `clock`, a fresh Message-ID from `random`. Throws MailError when an address could smuggle
// a header or an SMTP command (see isPlainAddress).
std::string formatMimeMessage(const MailMessage& message, const std::string& from,
                              const Clock& clock, RandomSource& random);

// "name@domain" in printable ASCII, without blanks, angle brackets, quotes or separators;
// the only form written into headers and SMTP commands.
bool isPlainAddress(std::string_view address);

// RFC 2047 "Q" encoded words for a header value, folded so that no word passes 75
// characters; printable ASCII text comes back unchanged.
std::string encodeHeaderText(std::string_view text);

// Quoted-printable (RFC 2045) with CRLF line ends and lines of at most 76 characters.
std::string encodeQuotedPrintable(std::string_view text);

}  // namespace vantrel::service
