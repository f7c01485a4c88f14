// The mail module: the MIME text of a message, the SMTP settings check, and delivery to a
// small SMTP server on loopback and into a folder.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "mail/mime_message.h"
#include "mail/outbox_folder_mailer.h"
#include "mail/password_reset_message.h"
#include "mail/smtp_mailer.h"
#include "mail/smtp_receiver_for_test.h"

namespace vantrel::service {
namespace mail_test {

namespace fs = std::filesystem;

constexpr int64_t kDecemberFirst = 1796112000000;  // 2026-12-01T08:00:00Z, a Tuesday
const std::string kResetBody =
    "Bonjour,\r\n\r\nVotre code de réinitialisation du mot de passe Vantrel est : 042137\r\n"
    "Il reste valable 15 minutes.\r\n\r\nSi vous n’avez rien demandé, ignorez ce message.\r\n";

TEST(MimeMessage, ResetMessageHasTheHeadersOfAnInternetMessage) {
  ManualClockForTest clock(kDecemberFirst);
  SeededRandomForTest random(7), sameRandom(7);
  const std::string text = formatMimeMessage(passwordResetMessage("compta@ecole.bj", "042137", 15),
                                             "vantrel@ecole.bj", clock, random);
  EXPECT_EQ(text,
            "Date: Tue, 01 Dec 2026 08:00:00 +0000\r\n"
            "From: Vantrel <vantrel@ecole.bj>\r\n"
            "To: compta@ecole.bj\r\n"
            "Message-ID: <" +
                newUuid(sameRandom) +
                "@ecole.bj>\r\n"
                "Subject: =?UTF-8?Q?Code_de_r=C3=A9initialisation_Vantrel?=\r\n"
                "MIME-Version: 1.0\r\n"
                "Content-Type: text/plain; charset=UTF-8\r\n"
                "Content-Transfer-Encoding: quoted-printable\r\n"
                "\r\n"
                "Bonjour,\r\n\r\nVotre code de r=C3=A9initialisation du mot de passe Vantrel est "
                ": 042137\r\n"
                "Il reste valable 15 minutes.\r\n\r\nSi vous n=E2=80=99avez rien demand=C3=A9, "
                "ignorez ce message.\r\n");
  EXPECT_EQ(decodedMimeBody(text), kResetBody);
}

TEST(MimeMessage, HeaderTextIsEncodedWordsOfWholeCharacters) {
  const std::string e = "=C3=A9";
  const struct {
    std::string text, expected;
  } cases[] = {
      {"Bonjour Vantrel", "Bonjour Vantrel"},
      {"Code de réinitialisation", "=?UTF-8?Q?Code_de_r" + e + "initialisation?="},
      {"looks =?encoded", "=?UTF-8?Q?looks_=3D=3Fencoded?="},
      {"x\r\nBcc: y@z", "=?UTF-8?Q?x=0D=0ABcc=3A_y=40z?="},
      // Seven é fill a word's 45 characters; the eighth starts the next word.
      {"éééééééé", "=?UTF-8?Q?" + e + e + e + e + e + e + e + "?=\r\n =?UTF-8?Q?" + e + "?="},
  };
  for (const auto& c : cases) EXPECT_EQ(encodeHeaderText(c.text), c.expected) << c.text;
}

TEST(MimeMessage, QuotedPrintableKeepsLinesShortAndDecodesBack) {
  const std::string x75(75, 'x');
  const struct {
    std::string text, expected;
  } cases[] = {
      {"ligne\nsuivante\n", "ligne\r\nsuivante\r\n"},
      {"a = b \r\nfin", "a =3D b=20\r\nfin"},
      {"tab\tend\t", "tab\tend=09"},
      {"été", "=C3=A9t=C3=A9"},
      {x75 + "yz", x75 + "=\r\nyz"},
      {x75.substr(2) + "é", x75.substr(2) + "=\r\n=C3=A9"},
  };
  for (const auto& c : cases) {
    const std::string encoded = encodeQuotedPrintable(c.text);
    EXPECT_EQ(encoded, c.expected) << c.text;
    std::string withCrLf;  // the text as it travels: every line end a CRLF
    for (const char ch : c.text) {
      if (ch == '\n' && (withCrLf.empty() || withCrLf.back() != '\r')) withCrLf += '\r';
      withCrLf += ch;
    }
    EXPECT_EQ(decodedMimeBody("Content-Transfer-Encoding: quoted-printable\r\n\r\n" + encoded),
              withCrLf)
        << c.text;
  }
}

TEST(MimeMessage, OnlyPlainAddressesReachHeadersAndCommands) {
  const struct {
    const char* address;
    bool plain;
  } cases[] = {
      {"compta@ecole.bj", true},
      {"a.b+reset@sous.domaine.bj", true},
      {"", false},
      {"ecole.bj", false},
      {"@ecole.bj", false},
      {"compta@", false},
      {"a@b@ecole.bj", false},
      {"compta@ecole.bj\r\nBcc: autre@ecole.bj", false},
      {"compta@ecole.bj>\r\nRCPT TO:<autre@ecole.bj", false},
      {"Compta <compta@ecole.bj>", false},
      {"élève@ecole.bj", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isPlainAddress(c.address), c.plain) << c.address;
  ManualClockForTest clock(kDecemberFirst);
  SeededRandomForTest random(1);
  EXPECT_THROW(formatMimeMessage({"a@b.bj\r\nBcc: c@d.bj", "s", "b"}, "", clock, random),
               MailError);
}

TEST(SmtpSettingsCheck, TlsIsRequiredExceptTowardsThisMachine) {
  using T = SmtpTransport;
  const struct {
    std::string url, from, user, password;
    std::optional<SmtpTransport> transport;  // nullopt: refused
  } cases[] = {
      {"smtps://mail.ecole.bj:465", "vantrel@ecole.bj", "vantrel", "secret", T::kImplicitTls},
      {"smtp://mail.ecole.bj:587", "vantrel@ecole.bj", "vantrel", "secret", T::kStartTls},
      {"smtp://mail.ecole.bj", "vantrel@ecole.bj", "", "", T::kStartTls},
      {"smtp://127.0.0.1:2525", "vantrel@ecole.bj", "", "", T::kPlainLoopback},
      {"smtp://[::1]:25", "vantrel@ecole.bj", "", "", T::kPlainLoopback},
      {"smtp://LocalHost:25", "vantrel@ecole.bj", "", "", T::kPlainLoopback},
      {"smtps://localhost:465", "vantrel@ecole.bj", "", "", T::kImplicitTls},
      // Names that merely begin like loopback ones are other machines.
      {"smtp://127.0.0.1.ecole.bj:25", "vantrel@ecole.bj", "", "", T::kStartTls},
      {"smtp://localhost.ecole.bj:25", "vantrel@ecole.bj", "", "", T::kStartTls},
      {"http://mail.ecole.bj", "vantrel@ecole.bj", "", "", std::nullopt},
      {"mail.ecole.bj:25", "vantrel@ecole.bj", "", "", std::nullopt},
      {"smtp://", "vantrel@ecole.bj", "", "", std::nullopt},
      {"smtp://vantrel:secret@mail.ecole.bj", "vantrel@ecole.bj", "", "", std::nullopt},
      {"smtp://mail.ecole.bj/?x=1", "vantrel@ecole.bj", "", "", std::nullopt},
      {"smtp://mail.ecole.bj", "", "", "", std::nullopt},
      {"smtp://mail.ecole.bj", "Vantrel <vantrel@ecole.bj>", "", "", std::nullopt},
      {"smtp://mail.ecole.bj", "vantrel@ecole.bj", "vantrel", "", std::nullopt},
      {"smtp://mail.ecole.bj", "vantrel@ecole.bj", "", "secret", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + " from «" + c.from + "» user «" + c.user + "»");
    SmtpSettings settings{c.url, c.from, c.user, c.password};
    if (c.transport) {
      EXPECT_EQ(checkSmtpSettings(settings), *c.transport);
    } else {
      EXPECT_THROW(checkSmtpSettings(settings), MailError);
    }
  }
}

TEST(SmtpMailer, DeliversTheMessageWithTheCredentials) {
  SmtpReceiverForTest receiver;
  SystemClock clock;
  SystemRandom random;
  SmtpMailer mailer({receiver.url(), "vantrel@ecole.bj", "relais", "mot-de-passe-relais"}, clock,
                    random);
  mailer.send(passwordResetMessage("compta@ecole.bj", "042137", 15));
  const auto messages = receiver.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].from, "vantrel@ecole.bj");
  EXPECT_EQ(messages[0].to, std::vector<std::string>{"compta@ecole.bj"});
  EXPECT_NE(messages[0].data.find("\r\nTo: compta@ecole.bj\r\n"), std::string::npos);
  EXPECT_EQ(decodedMimeBody(messages[0].data), kResetBody);
  EXPECT_EQ(receiver.credentials(), "relais:mot-de-passe-relais");
  EXPECT_EQ(receiver.transcript(), "EHLO AUTH MAIL RCPT DATA QUIT");
}

TEST(SmtpMailer, FailuresAreReportedAndNothingIsDelivered) {
  // A port bound but not listening: connections to it are refused at once.
  const int closed = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int closedPort = ntohs(address.sin_port);

  const struct {
    const char* name;
    bool refuseRecipients;
    std::function<std::string(const SmtpReceiverForTest&)> url;
    bool throughOtherName;  // the URL names another machine that resolves to the receiver
    const char* transcript;
  } cases[] = {
      {"recipient refused", true, [](const auto& r) { return r.url(); }, false,
       "EHLO MAIL RCPT QUIT"},
      {"server unreachable", false,
       [closedPort](const auto&) { return "smtp://127.0.0.1:" + std::to_string(closedPort); },
       false, ""},
      {"another machine without STARTTLS", false,
       [](const auto& r) { return "smtp://mail.ecole.test:" + std::to_string(r.port()); }, true,
       "EHLO"},
  };
  SystemClock clock;
  SystemRandom random;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpReceiverForTest receiver(c.refuseRecipients);
    SmtpSettings settings;
    settings.url = c.url(receiver);
    settings.from = "vantrel@ecole.bj";
    SmtpMailer mailer(settings, clock, random);
    if (c.throughOtherName)
      mailer.resolveForTest("mail.ecole.test:" + std::to_string(receiver.port()), "127.0.0.1");
    EXPECT_THROW(mailer.send(passwordResetMessage("compta@ecole.bj", "042137", 15)), MailError);
    EXPECT_TRUE(receiver.messages().empty());
    EXPECT_EQ(receiver.transcript(), c.transcript);
  }
  ::close(closed);
}

TEST(OutboxFolderMailer, WritesOneFileForItsOwnerAlone) {
  const fs::path folder =
      fs::temp_directory_path() / ("vantrel-mail-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  SystemClock clock;
  SystemRandom random;
  OutboxFolderMailer(folder / "outbox", "", clock, random)
      .send(passwordResetMessage("compta@ecole.bj", "042137", 15));
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder / "outbox")) files.push_back(entry);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".eml");
  struct stat status {};
  ASSERT_EQ(::stat(files[0].c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  std::ifstream in(files[0], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.find("From:"), std::string::npos) << "no sender configured, none invented";
  EXPECT_EQ(decodedMimeBody(text), kResetBody);

  // A folder that cannot be made (its parent is a file) is a MailError, not a silent loss.
  EXPECT_THROW(OutboxFolderMailer(files[0] / "outbox", "", clock, random)
                   .send(passwordResetMessage("compta@ecole.bj", "042137", 15)),
               MailError);
  fs::remove_all(folder);
}

}  // namespace mail_test
}  // namespace vantrel::service
