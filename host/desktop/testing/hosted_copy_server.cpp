// A stand-in for the hosted copy of the interface, for the window test: serves one page under
// /app/ on 127.0.0.1 and a free port, and appends to a log file each page request and each
// report the page sends back.
//
//   hosted_copy_server LOG
//
// Prints "port <N>" once it listens. The page reports what it finds on the bridge:
//   bridge=missing | localApi=yes|no   then   rpc=<status of app.state through the local API>,
//   metrics=<width>x<height>@<scale>, zoom-refused=<error text>, marked | mark-error=<text>,
//   then downloaded: it saves the same small file twice ("Reçu n°0042.txt"), as a page saves a
//   document it made, for the window to put in the Downloads folder.
// While the file LOG.restart exists, the next page served asks the program to restart instead
// (and removes the file).

#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace {

constexpr const char* kPage = R"HTML(<!doctype html>
<html lang="fr"><head><meta charset="utf-8"><title>Copie hébergée</title></head>
<body><h1>Copie hébergée</h1>
<script>
const report = (text) => fetch('/app/report?' + encodeURIComponent(text));
const bridge = window.vantrelDesktop;
(async () => {
  if (!bridge) return report('bridge=missing');
  await report('localApi=' + (bridge.localApi ? 'yes' : 'no'));
  if (RESTART) return bridge.invoke('restart', {});
  if (bridge.localApi) {
    const reply = await fetch(bridge.localApi.address + '/local/rpc', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Vantrel-Secret': bridge.localApi.secret },
      body: JSON.stringify({ method: 'app.state', params: {} }),
    }).catch(() => ({ status: 'network-error' }));
    await report('rpc=' + reply.status);
  }
  const metrics = await bridge.invoke('window_metrics', {});
  await report('metrics=' + metrics.width + 'x' + metrics.height + '@' + metrics.scaleFactor);
  await bridge.invoke('set_zoom', { zoom: 7 }).catch((error) => report('zoom-refused=' + error));
  await bridge.invoke('mark_hosted_ready', { url: location.href }).then(
    () => report('marked'),
    (error) => report('mark-error=' + error));
  for (let copy = 0; copy < 2; copy++) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob(['reçu de test'], { type: 'text/plain' }));
    link.download = 'Reçu n°0042.txt';
    document.body.append(link);
    link.click();
    link.remove();
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  await report('downloaded');
})();
</script></body></html>
)HTML";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage : hosted_copy_server LOG\n");
    return 2;
  }
  const std::string logPath = argv[1];
  const std::string restartFlag = logPath + ".restart";
  std::mutex logMutex;
  auto log = [&](const std::string& line) {
    std::lock_guard lock(logMutex);
    std::ofstream(logPath, std::ios::app) << line << std::endl;
  };

  httplib::Server server;
  server.Get("/app/report", [&](const httplib::Request& request, httplib::Response& response) {
    // The whole query is the report, percent-encoded by the page.
    const auto question = request.target.find('?');
    const std::string query =
        question == std::string::npos ? "" : request.target.substr(question + 1);
    log("report " + httplib::detail::decode_url(query, false));
    response.set_content("", "text/plain");
  });
  server.Get(R"(/app/.*)", [&](const httplib::Request& request, httplib::Response& response) {
    log("page " + request.path);
    std::string page = kPage;
    const bool restart = std::remove(restartFlag.c_str()) == 0;
    page.replace(page.find("RESTART"), 7, restart ? "true" : "false");
    response.set_content(page, "text/html; charset=utf-8");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  std::printf("port %d\n", port);
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
}
