// vantrel-server: the sync service of Tembra School Vantrel.
//
//   vantrel-server [--listen 127.0.0.1] [--port 8787] [--data-dir DIR] [--database FILE]
//                  [--public-url URL] [--password-iterations N]

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "http/http_server.h"

namespace {

vantrel::service::HttpServer* running = nullptr;

void onSignal(int) {
  if (running) running->stop();
}

int usage(const char* message) {
  std::fprintf(stderr, "vantrel-server : %s\n", message);
  std::fprintf(stderr,
               "usage : vantrel-server [--listen ADRESSE] [--port N] [--data-dir DOSSIER] "
               "[--database FICHIER] [--public-url URL] [--password-iterations N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantrel;
  service::Config config;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return usage(("valeur manquante pour " + flag).c_str());
    const std::string value = argv[++i];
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
      else
        return usage(("option inconnue " + flag).c_str());
    } catch (const std::exception&) {
      return usage(("valeur invalide pour " + flag).c_str());
    }
  }
  SystemClock clock;
  SystemRandom random;
  std::unique_ptr<service::Service> service;
  try {
    service = service::Service::open(config, clock, random);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantrel-server : démarrage impossible : %s\n", error.what());
    return 1;
  }
  service::HttpServer server(*service,
                             [](const std::string& line) { std::cerr << line << std::endl; });
  const int port = server.bind(config.listen, config.port);
  if (port < 0) {
    std::fprintf(stderr, "vantrel-server : impossible d’écouter sur %s:%d\n", config.listen.c_str(),
                 config.port);
    return 1;
  }
  running = &server;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::printf("vantrel-server écoute sur http://%s:%d\n", config.listen.c_str(), port);
  std::fflush(stdout);
  server.serve();
  return 0;
}
