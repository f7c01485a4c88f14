// The window layer on GTK 3 and WebKitGTK (API 4.1). See desktop_window.h for what it offers
// and webkit_bridge_scripts.h for how the bridge reaches this process.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <iostream>

#include "desktop/desktop_window.h"
#include "desktop/download_destination.h"
#include "desktop/external_browser.h"
#include "desktop/host_commands.h"
#include "desktop/web_address.h"
#include "desktop/webkit_bridge_scripts.h"
#include "store/data_folder.h"

namespace vantrel::desktop {
namespace {

std::string originOf(const char* address) {
  if (!address) return "";
  const auto parsed = parseWebAddress(address);
  return parsed ? parsed->origin() : "";
}

// Pages of the same document may open these without leaving the allowed origins: blob: URLs
// belong to the origin that made them, the others carry no origin of their own.
bool isLocalScheme(std::string_view address) {
  return address.starts_with("about:") || address.starts_with("blob:") ||
         address.starts_with("data:");
}

GdkPixbuf* pixbufFromPng(const std::string& png) {
  if (png.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                              nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

gboolean quitLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

class GtkDesktopWindow final : public DesktopWindow {
 public:
  explicit GtkDesktopWindow(const WindowSettings& settings)
      : settings_(settings),
        localOrigin_(originOf(settings.localApiAddress.c_str())),
        loop_(g_main_loop_new(nullptr, FALSE)) {
    const std::string data = (settings.webDataFolder / "data").string();
    const std::string cache = (settings.webDataFolder / "cache").string();
    WebKitWebsiteDataManager* storage = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(storage);
    g_object_unref(storage);
    g_signal_connect(context_, "download-started", G_CALLBACK(onDownloadStarted), this);

    content_ = webkit_user_content_manager_new();
    const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(onMessage), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, kBridgeHandler,
                                                                           kBridgeWorld);
    addBridgeScripts(settings.hostedAddress);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                         "user-content-manager", content_, nullptr));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), settings.title.c_str());
    gtk_window_set_role(GTK_WINDOW(window_), settings.label.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), settings.width, settings.height);
    if (GdkPixbuf* icon = pixbufFromPng(settings.iconPng)) {
      gtk_window_set_icon(GTK_WINDOW(window_), icon);
      g_object_unref(icon);
    }
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(onDestroyed), this);
  }

  ~GtkDesktopWindow() override {
    if (window_) {
      g_signal_handlers_disconnect_by_data(window_, this);
      gtk_widget_destroy(window_);
    }
    g_signal_handlers_disconnect_by_data(content_, this);
    g_signal_handlers_disconnect_by_data(context_, this);
    g_object_unref(content_);
    g_object_unref(context_);
    g_main_loop_unref(loop_);
  }

  void setCommandHandler(CommandHandler handler) override { handler_ = std::move(handler); }
  void setDownloadObserver(DownloadObserver observer) override {
    downloadObserver_ = std::move(observer);
  }

  std::optional<std::string> navigate(const std::string& address) override {
    if (!window_) return "La fenêtre est fermée.";
    if (!isAllowed(address)) return "Adresse refusée par la fenêtre : " + address;
    gtk_widget_show_all(window_);
    webkit_web_view_load_uri(view_, address.c_str());
    return std::nullopt;
  }

  void setZoom(double zoom) override {
    if (window_) webkit_web_view_set_zoom_level(view_, zoom);
  }

  WindowMetrics metrics() const override {
    if (!window_) return {};
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    const int scale = gtk_widget_get_scale_factor(window_);
    return {width * scale, height * scale, static_cast<double>(scale)};
  }

  void run() override {
    if (!quitRequested_ && window_) g_main_loop_run(loop_);
  }

  void quit() override {
    quitRequested_ = true;
    // Through the loop itself, so that a quit that comes before run() still ends it.
    g_idle_add_full(G_PRIORITY_DEFAULT, quitLoop, g_main_loop_ref(loop_),
                    reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
  }

 private:
  void addScript(const std::string& source, const char* world) {
    WebKitUserScript* script =
        world
            ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }

  // The relay, in its own world, and the page's bridge. `hostedAddress` is what the page is
  // told (the embedded interface moves to it when online); "" keeps the page where it is.
  void addBridgeScripts(const std::string& hostedAddress) {
    addScript(bridgeRelayScript(), kBridgeWorld);
    addScript(bridgePageScript(hostedAddress, settings_.hostedOrigin, settings_.localApiAddress,
                               settings_.localApiSecret),
              nullptr);
  }

  // The hosted copy could not be loaded (no network to its server, and no offline copy of it
  // yet): rather than WebKit's error page, the window goes back to the program's own interface,
  // which is told of no hosted address for the rest of this run so that it does not move again.
  // The next start tries the hosted copy again.
  void fallBackToEmbeddedCopy(const char* failedAddress, const GError* error) {
    std::cerr << "vantrel : interface hébergée injoignable (" << failedAddress << " : "
              << (error ? error->message : "?") << ") ; l’interface intégrée reste affichée."
              << std::endl;
    webkit_user_content_manager_remove_all_scripts(content_);
    addBridgeScripts("");
    webkit_web_view_load_uri(view_, (localOrigin_ + "/").c_str());
  }

  // The program's own origin and the hosted one.
  bool isAllowedOrigin(const std::string& origin) const {
    return !origin.empty() && (origin == localOrigin_ || (!settings_.hostedOrigin.empty() &&
                                                          origin == settings_.hostedOrigin));
  }

  bool isAllowed(const std::string& address) const {
    return isLocalScheme(address) || isAllowedOrigin(originOf(address.c_str()));
  }

  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkDesktopWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // A file served as an attachment is saved, even one WebKit could show (a PDF).
      WebKitURIResponse* response =
          webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
      SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
      const char* disposition =
          headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
      if (disposition && g_str_has_prefix(disposition, "attachment")) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string address =
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->isAllowed(address)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // A link the user followed to another site, or a new window, opens in the browser when it
    // is https; the window itself never leaves the two origins.
    const bool userAsked = webkit_navigation_action_is_user_gesture(action) ||
                           type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    if (userAsked && !openExternalUrlRefusal(address)) {
      if (const auto failed = openInDefaultBrowser(address))
        std::cerr << "vantrel : le navigateur ne s’ouvre pas : " << *failed << std::endl;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failedAddress, GError* error,
                               gpointer data) {
    auto* self = static_cast<GtkDesktopWindow*>(data);
    // A load replaced by another one, or refused by the window itself, is no failure to mend.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        (error && error->domain == WEBKIT_POLICY_ERROR))
      return FALSE;
    if (self->settings_.hostedOrigin.empty() ||
        originOf(failedAddress) != self->settings_.hostedOrigin)
      return FALSE;
    self->fallBackToEmbeddedCopy(failedAddress, error);
    return TRUE;
  }

  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<GtkDesktopWindow*>(data);
    const CommandResult result = self->handleMessage(value);
    if (result.error) {
      webkit_script_message_reply_return_error_message(reply, result.error->c_str());
    } else {
      JSCValue* answer =
          jsc_value_new_string(jsc_value_get_context(value), result.value.dump().c_str());
      webkit_script_message_reply_return_value(reply, answer);
      g_object_unref(answer);
    }
    return TRUE;
  }

  CommandResult handleMessage(JSCValue* value) {
    Json message;
    if (jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      message = Json::parse(text, nullptr, false);
      g_free(text);
    }
    if (!message.is_object() || !message.contains("command") || !message["command"].is_string() ||
        !message.contains("page") || !message["page"].is_string())
      return CommandResult::failure("Message du pont invalide.");
    // The relay's view of the page and the web view's own must agree, and be one of the two
    // origins this window shows.
    const std::string pageOrigin = originOf(message["page"].get<std::string>().c_str());
    if (!isAllowedOrigin(pageOrigin) || pageOrigin != originOf(webkit_web_view_get_uri(view_)))
      return CommandResult::failure("Commande refusée pour cette page.");
    if (!handler_) return CommandResult::failure("Commande indisponible.");
    Json args = message.value("args", Json::object());
    if (!args.is_object()) args = Json::object();
    return handler_(message["command"].get<std::string>(), args);
  }

  // --- downloads: each saved in the Downloads folder under a free name, its end reported.
  struct DownloadWatch {
    GtkDesktopWindow* window;
    std::string fileName;
    std::string path;
    std::optional<std::string> error;
  };

  static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* watch = new DownloadWatch{static_cast<GtkDesktopWindow*>(data), "", "", std::nullopt};
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), watch);
    g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), watch);
    g_signal_connect_data(
        download, "finished", G_CALLBACK(onDownloadFinished), watch,
        [](gpointer watch, GClosure*) { delete static_cast<DownloadWatch*>(watch); },
        GConnectFlags(0));
  }

  static gboolean onDecideDestination(WebKitDownload* download, gchar* suggestedName,
                                      gpointer data) {
    auto* watch = static_cast<DownloadWatch*>(data);
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (!folder) folder = g_get_home_dir();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    watch->fileName = suggestedName ? suggestedName : "";
    watch->path = freeDownloadPath(folder, watch->fileName).string();
    char* uri = g_filename_to_uri(watch->path.c_str(), nullptr, nullptr);
    if (uri) webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
  }

  static void onDownloadFailed(WebKitDownload*, GError* error, gpointer data) {
    auto* watch = static_cast<DownloadWatch*>(data);
    const bool cancelled =
        g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    watch->error = cancelled ? "Téléchargement annulé."
                             : std::string("Le fichier n’a pas pu être enregistré : ") +
                                   (error ? error->message : "erreur inconnue") + ".";
  }

  // "finished" follows "failed" too: the outcome is reported once, here.
  static void onDownloadFinished(WebKitDownload*, gpointer data) {
    auto* watch = static_cast<DownloadWatch*>(data);
    if (watch->window->downloadObserver_)
      watch->window->downloadObserver_({watch->fileName, watch->path, watch->error});
  }

  static void onDestroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkDesktopWindow*>(data);
    self->window_ = nullptr;
    g_main_loop_quit(self->loop_);
  }

  WindowSettings settings_;
  std::string localOrigin_;
  CommandHandler handler_;
  DownloadObserver downloadObserver_;
  GMainLoop* loop_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  std::atomic<bool> quitRequested_ = false;
};

}  // namespace

bool windowToolkitBuilt() {
  return true;
}

std::unique_ptr<DesktopWindow> createDesktopWindow(const WindowSettings& settings) {
  // The identifier names the program to the desktop (window class, icon themes).
  g_set_prgname(kApplicationIdentifier);
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<GtkDesktopWindow>(settings);
}

}  // namespace vantrel::desktop
