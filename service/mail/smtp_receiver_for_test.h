#pragma once
// A tiny SMTP server on 127.0.0.1 for tests. It speaks just enough of the protocol for
// libcurl (greeting, EHLO or HELO, AUTH PLAIN, MAIL, RCPT, DATA, RSET, NOOP, QUIT), serves one
// connection after another on a thread of its own, and keeps what it was told. It never
// offers STARTTLS.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::service {

// The body of an Internet message as its reader sees it: the text after the headers, with
// quoted-printable undone when the headers say so.
std::string decodedMimeBody(const std::string& message);

class SmtpReceiverForTest {
 public:
  struct Message {
    std::string from;             // the MAIL FROM address, without angle brackets
    std::vector<std::string> to;  // the accepted RCPT TO addresses
    std::string data;             // the DATA text, dot-stuffing undone, CRLF line ends
  };

  // Listens on a free loopback port. With `refuseRecipients`, every RCPT gets 550.
  explicit SmtpReceiverForTest(bool refuseRecipients = false);
  // Stops listening and waits for the thread.
  ~SmtpReceiverForTest();
  SmtpReceiverForTest(const SmtpReceiverForTest&) = delete;
  SmtpReceiverForTest& operator=(const SmtpReceiverForTest&) = delete;

  int port() const { return port_; }
  // "smtp://127.0.0.1:<port>"
  std::string url() const;

  // What has been received so far; safe while the receiver runs.
  std::vector<Message> messages() const;
  // The commands received so far, by verb, in order: "EHLO MAIL RCPT DATA QUIT".
  std::string transcript() const;
  // "user:password" of the last AUTH PLAIN; empty when none came.
  std::string credentials() const;

 private:
  void serve(int connection);

  const bool refuseRecipients_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::string transcript_;
  std::string credentials_;
  std::thread thread_;
};

}  // namespace vantrel::service
