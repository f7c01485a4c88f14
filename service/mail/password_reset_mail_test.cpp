// A reset code's way to its owner through Service::requestPasswordReset: by SMTP when the
// server takes it, into outbox/ when it refuses. The caller's answer is the same either way,
// and the log never shows the code or the SMTP password.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mail/smtp_receiver_for_test.h"
#include "service.h"

namespace vantrel::service {
namespace password_reset_mail_test {

namespace fs = std::filesystem;

TEST(PasswordResetMail, TheCodeArrivesByMailOrWaitsInTheOutbox) {
  // Each case fixes the address asked for, whether the receiver answers 550 to RCPT, and how many
  // SMTP messages, outbox files and log lines should follow.
  const struct {
    const char* name;
    const char* email;
    bool refuseRecipients;
    size_t mails, files, logLines;
  } cases[] = {
      {"sent by SMTP", "compta@ecole.bj", false, 1, 0, 0},
      {"kept in outbox/ when the server refuses", "compta@ecole.bj", true, 0, 1, 1},
      {"nothing for an address without account", "inconnu@ecole.bj", false, 0, 0, 0},
  };
  SystemClock clock;
  SystemRandom random;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh data directory, named after the process id so that test processes
    // running at the same time do not share it.
    const fs::path folder =
        fs::temp_directory_path() / ("vantrel-reset-mail-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    SmtpReceiverForTest receiver(c.refuseRecipients);
    std::vector<std::string> log;
    Config config;
    config.dataDir = folder;
    config.passwordIterations = 1000;
    // The relay password is given a recognisable value so that the log checks below can look for
    // it.
    config.smtp = {receiver.url(), "vantrel@ecole.bj", "relais", "mot-de-passe-relais"};
    config.log = [&log](const std::string& line) { log.push_back(line); };
    auto service = Service::open(config, clock, random);
    service->registerAccount({{"firstName", "Aïcha"},
                              {"lastName", "HOUNKPÈ"},
                              {"email", "compta@ecole.bj"},
                              {"password", "motdepasse-sûr"}});

    // The answer is an empty object in all three cases, whether the address has an account or not
    // and whichever way the code travels.
    EXPECT_EQ(service->requestPasswordReset({{"email", c.email}}), Json::object());
    service->waitForResetMailForTest();  // the message goes in the background

    const auto mails = receiver.messages();
    std::vector<fs::path> files;
    if (fs::exists(folder / "outbox"))
      for (const auto& entry : fs::directory_iterator(folder / "outbox")) files.push_back(entry);
    ASSERT_EQ(mails.size(), c.mails);
    ASSERT_EQ(files.size(), c.files);
    ASSERT_EQ(log.size(), c.logLines);
    // The unknown address produces neither mail nor file, so there is no code to check.
    if (mails.empty() && files.empty()) {
      fs::remove_all(folder);
      continue;
    }
    std::string message;
    if (!mails.empty()) {
      EXPECT_EQ(mails[0].to, std::vector<std::string>{"compta@ecole.bj"});
      message = mails[0].data;
    } else {
      // The outbox file must be readable by its owner alone, since it holds the code.
      struct stat status {};
      ASSERT_EQ(::stat(files[0].c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, 0600u);
      std::ifstream in(files[0], std::ios::binary);
      message.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string body = decodedMimeBody(message);
    const size_t colon = body.find("est : ");
    ASSERT_NE(colon, std::string::npos) << body;
    // The code is the six characters after "est : " in the decoded body, where
    // passwordResetMessage places it. Decoding first undoes quoted-printable soft breaks that
    // could split it.
    const std::string code = body.substr(colon + 6, 6);
    // Only the refusal case logs a line. That line must say the message was not sent and must show
    // neither the code nor the relay password.
    for (const std::string& line : log) {
      EXPECT_NE(line.find("non envoyé"), std::string::npos) << line;
      EXPECT_EQ(line.find(code), std::string::npos) << line;
      EXPECT_EQ(line.find("mot-de-passe-relais"), std::string::npos) << line;
    }
    // The code that travelled is the one the service accepts.
    EXPECT_NO_THROW(service->resetPassword(
        {{"email", "compta@ecole.bj"}, {"code", code}, {"password", "nouveau-mot"}}));
    fs::remove_all(folder);
  }
}

}  // namespace password_reset_mail_test
}  // namespace vantrel::service
