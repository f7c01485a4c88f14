// vantrel-server: the sync service of Tembra School Vantrel.
//
//   vantrel-server [--listen 127.0.0.1] [--port 8787] [--data-dir DIR] [--database FILE]
//                  [--public-url URL] [--password-iterations N]
//                  [--smtp-url smtps://HOST:PORT --smtp-from ADDRESS [--smtp-user USER]
//                   [--smtp-password-file FILE]]
//
// The SMTP password comes from VANTREL_SMTP_PASSWORD or the file, never from an option: the
// command line is visible to every user of the machine.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "http/http_server.h"

namespace {

// The server the signal handler stops; it stays null until bind has succeeded.
vantrel::service::HttpServer* running = nullptr;

void onSignal(int) {
  if (running) running->stop();
}

int usage(const char* message) {
  std::fprintf(stderr, "vantrel-server : %s\n", message);
  std::fprintf(stderr,
               "usage : vantrel-server [--listen ADRESSE] [--port N] [--data-dir DOSSIER] "
               "[--database FICHIER] [--public-url URL] [--password-iterations N] "
               "[--smtp-url URL --smtp-from ADRESSE [--smtp-user NOM] "
               "[--smtp-password-file FICHIER]]\n");
  // Exit code 2 marks a usage error, distinct from 1 for a start-up failure.
  return 2;
}

// The first line of the file, without its line end; nullopt when it cannot be read.
std::optional<std::string> readPasswordFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  // An empty file yields an empty password rather than nullopt, because getline then sets failbit,
  // not badbit.
  if (in.bad()) return std::nullopt;
  // Strips the CR of a file with CRLF line ends.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantrel;
  service::Config config;
  std::string passwordFile;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Every option takes a value, so a flag in last position is reported as missing its value.
    if (i + 1 >= argc) return usage(("valeur manquante pour " + flag).c_str());
    const std::string value = argv[++i];
    // std::stoi throws for non-numeric or out-of-range text, and the catch turns that into an
    // invalid-value message.
    try {
      if (flag == "--listen")
        config.listen = value;
      else if (flag == "--port")
        config.port = std::stoi(value);
      else if (flag == "--data-dir")
        config.dataDir = value;
      else if (flag == "--database")
        config.database = value;
      else if (flag == "--public-url")
        config.publicUrl = value;
      else if (flag == "--password-iterations")
        config.passwordIterations = std::stoi(value);
      else if (flag == "--smtp-url")
        config.smtp.url = value;
      else if (flag == "--smtp-from")
        config.smtp.from = value;
      else if (flag == "--smtp-user")
        config.smtp.user = value;
      else if (flag == "--smtp-password-file")
        passwordFile = value;
      else if (flag == "--smtp-password")
        return usage(
            "le mot de passe SMTP se donne par VANTREL_SMTP_PASSWORD ou "
            "--smtp-password-file, jamais sur la ligne de commande");
      else
        return usage(("option inconnue " + flag).c_str());
    } catch (const std::exception&) {
      return usage(("valeur invalide pour " + flag).c_str());
    }
  }
  // A named password file takes precedence over VANTREL_SMTP_PASSWORD.
  if (!passwordFile.empty()) {
    const auto password = readPasswordFile(passwordFile);
    if (!password)
      return usage(("fichier de mot de passe SMTP illisible : " + passwordFile).c_str());
    config.smtp.password = *password;
  } else if (const char* password = std::getenv("VANTREL_SMTP_PASSWORD")) {
    config.smtp.password = password;
  }
  if (config.smtp.url.empty()) config.smtp.password.clear();  // not needed: not kept
  SystemClock clock;
  SystemRandom random;
  std::unique_ptr<service::Service> service;
  try {
    // Any exception thrown while opening the service ends the process with code 1 and its message
    // on stderr.
    service = service::Service::open(config, clock, random);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantrel-server : démarrage impossible : %s\n", error.what());
    return 1;
  }
  service::HttpServer server(*service,
                             [](const std::string& line) { std::cerr << line << std::endl; });
  // The returned port is the one actually bound, and that is what the start message prints.
  const int port = server.bind(config.listen, config.port);
  if (port < 0) {
    std::fprintf(stderr, "vantrel-server : impossible d’écouter sur %s:%d\n", config.listen.c_str(),
                 config.port);
    return 1;
  }
  running = &server;
  // The handlers are installed only after running is set, so they always find the server.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::printf("vantrel-server écoute sur http://%s:%d\n", config.listen.c_str(), port);
  std::fflush(stdout);
  server.serve();
  return 0;
}
