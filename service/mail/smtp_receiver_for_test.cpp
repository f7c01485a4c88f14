/*
 * Runs a minimal SMTP server on a loopback port for tests. The constructor binds port 0 so the
 * kernel picks a free port, then a thread accepts connections one at a time and hands each to
 * serve. serve answers commands line by line and records verbs, AUTH PLAIN credentials and whole
 * messages under mutex_. The accessors copy that state under the same mutex, and the destructor
 * sets stopping_ and shuts the listener down to end the thread. decodedMimeBody reverses
 * quoted-printable so tests can read message bodies.
 */
#include "mail/smtp_receiver_for_test.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "support/crypto.h"

namespace vantrel::service {
namespace {

// Reads CRLF-terminated lines from a connection.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line without its CRLF; false when the peer has gone.
  bool next(std::string& line) {
    for (;;) {
      // Lines already buffered are handed out before any further recv, so one recv carrying
      // several commands yields them one by one.
      const size_t end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
      }
      char chunk[4096];
      const ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
      // Zero means the peer closed and a negative value is an error; both end the session.
      if (count <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(count));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

void reply(int fd, const std::string& text) {
  const std::string line = text + "\r\n";
  size_t sent = 0;
  while (sent < line.size()) {
    const ssize_t count = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += static_cast<size_t>(count);
  }
}

// "MAIL FROM:<a@b> SIZE=12" -> "a@b"
std::string addressIn(const std::string& command) {
  const size_t open = command.find('<');
  const size_t close = command.find('>', open);
  // Without both brackets, or with a '>' only before the '<', the address comes back empty.
  if (open == std::string::npos || close == std::string::npos) return "";
  return command.substr(open + 1, close - open - 1);
}

}  // namespace

std::string decodedMimeBody(const std::string& message) {
  // Headers end at the first blank line. They are lower-cased only for the encoding test; the body
  // keeps its case.
  const size_t end = message.find("\r\n\r\n");
  if (end == std::string::npos) return "";
  std::string headers = message.substr(0, end);
  std::transform(headers.begin(), headers.end(), headers.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string body = message.substr(end + 4);
  if (headers.find("content-transfer-encoding: quoted-printable") == std::string::npos) return body;
  std::string text;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '=') {
      text += body[i];
    } else if (body.compare(i + 1, 2, "\r\n") == 0) {
      i += 2;  // a soft line break
    } else if (i + 2 < body.size()) {
      text += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return text;
}

SmtpReceiverForTest::SmtpReceiverForTest(bool refuseRecipients)
    : refuseRecipients_(refuseRecipients) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is left 0, so bind takes any free port and getsockname then reports which one.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("the test SMTP receiver cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] {
    for (;;) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) {
        // The destructor's shutdown makes accept fail. A failure seen before stopping_ is set is
        // simply retried.
        if (stopping_) return;
        continue;
      }
      serve(connection);
      ::close(connection);
    }
  });
}

SmtpReceiverForTest::~SmtpReceiverForTest() {
  // stopping_ is set before the shutdown so that the accept loop, seeing its call fail, returns
  // instead of retrying.
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
  thread_.join();
  ::close(listener_);
}

std::string SmtpReceiverForTest::url() const {
  return "smtp://127.0.0.1:" + std::to_string(port_);
}

std::vector<SmtpReceiverForTest::Message> SmtpReceiverForTest::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::string SmtpReceiverForTest::transcript() const {
  std::lock_guard lock(mutex_);
  return transcript_;
}

std::string SmtpReceiverForTest::credentials() const {
  std::lock_guard lock(mutex_);
  return credentials_;
}

void SmtpReceiverForTest::serve(int connection) {
  LineReader reader(connection);
  Message message;
  reply(connection, "220 receiver ESMTP");
  std::string line;
  while (reader.next(line)) {
    std::string verb = line.substr(0, line.find(' '));
    std::transform(verb.begin(), verb.end(), verb.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    {
      std::lock_guard lock(mutex_);
      // Verbs are upper-cased and joined by spaces, e.g. "EHLO AUTH MAIL RCPT DATA QUIT".
      transcript_ += (transcript_.empty() ? "" : " ") + verb;
    }
    if (verb == "EHLO") {
      reply(connection, "250-receiver");
      reply(connection, "250 AUTH PLAIN");
    } else if (verb == "HELO") {
      reply(connection, "250 receiver");
    } else if (verb == "AUTH") {
      // "AUTH PLAIN <base64>", or "AUTH PLAIN" and the base64 on the next line.
      std::string encoded = line.size() > 11 ? line.substr(11) : "";
      if (encoded.empty()) {
        reply(connection, "334 ");
        if (!reader.next(encoded)) return;
      }
      std::string plain = base64Decode(encoded).value_or("");  // authzid \0 user \0 password
      // Drops the authorization identity up to the first NUL; the remaining user NUL password
      // becomes "user:password", e.g. "\0relais\0secret" gives "relais:secret". A string without
      // any NUL stays whole, since npos + 1 is 0.
      plain = plain.substr(plain.find('\0') + 1);
      std::replace(plain.begin(), plain.end(), '\0', ':');
      std::lock_guard lock(mutex_);
      credentials_ = plain;
      reply(connection, "235 2.7.0 authenticated");
    } else if (verb == "MAIL") {
      message = Message{addressIn(line), {}, ""};
      reply(connection, "250 2.1.0 ok");
    } else if (verb == "RCPT") {
      if (refuseRecipients_) {
        reply(connection, "550 5.1.1 mailbox unavailable");
      } else {
        // Refused recipients are never added, so only accepted addresses reach the stored message.
        message.to.push_back(addressIn(line));
        reply(connection, "250 2.1.5 ok");
      }
    } else if (verb == "DATA") {
      reply(connection, "354 end data with <CR><LF>.<CR><LF>");
      while (reader.next(line) && line != ".") {
        // A line starting with '.' loses that first dot, undoing the client's dot-stuffing; the
        // lone "." line ends the data. The message is stored even if the peer leaves mid-data.
        message.data += (line.rfind('.', 0) == 0 ? line.substr(1) : line) + "\r\n";
      }
      {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
      }
      reply(connection, "250 2.0.0 queued");
    } else if (verb == "QUIT") {
      reply(connection, "221 2.0.0 bye");
      return;
    } else if (verb == "RSET" || verb == "NOOP") {
      reply(connection, "250 2.0.0 ok");
    } else {
      reply(connection, "502 5.5.2 not implemented");
    }
  }
}

}  // namespace vantrel::service
