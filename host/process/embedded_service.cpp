#include "process/embedded_service.h"

#include <stdexcept>

#include "api/http_transport.h"

namespace vantrel {

EmbeddedService::EmbeddedService(const std::filesystem::path& dataDir, Log log) {
  service::Config config;
  config.listen = "127.0.0.1";
  config.port = 0;
  config.dataDir = dataDir;
  service_ = service::Service::open(config, clock_, random_);
  http_ = std::make_unique<service::HttpServer>(
      *service_, [log = std::move(log)](const std::string& line) { log("service " + line); });
  port_ = http_->bind(config.listen, 0);
  if (port_ <= 0) throw std::runtime_error("aucun port libre sur 127.0.0.1");
  thread_ = std::thread([this] { http_->serve(); });
  // Its socket already listens; an answer means that it also serves, so that stop() cannot
  // come before its loop starts.
  try {
    HttpTransport probe;
    probe.send({"GET", baseUrl() + "/api/vantrel/v2/none", {}, ""});
  } catch (const NetworkError&) {
    // The application's own requests will report it.
  }
}

EmbeddedService::~EmbeddedService() {
  http_->stop();
  thread_.join();
}

}  // namespace vantrel
