#pragma once
// The rules behind the desktop window's commands, without the window: which hosted address
// counts as configured, the hosted-ready marker, and which links may leave for the browser.
// Plain C++ so that they build and are tested on a machine without a window toolkit.
//
// The hosted-ready marker is the file "hosted-web-ready" in the data folder. Its whole content
// is the hosted address exactly as configured; it is written once the hosted copy reports its
// offline cache ready, and read at start-up to open the hosted copy directly. A change of the
// configured address makes an older marker ineffective, since its content no longer matches.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::desktop {

inline constexpr const char* kHostedMarkerFileName = "hosted-web-ready";

inline constexpr const char* kHostedNotConfigured = "Interface hébergée non configurée.";
inline constexpr const char* kUnexpectedHostedOrigin = "Origine hébergée inattendue.";
inline constexpr const char* kDataFolderUnavailable = "Dossier de données indisponible.";
inline constexpr const char* kOnlyHttpsLinks = "Seuls les liens HTTPS peuvent être ouverts.";

// Whether `text` counts as a configured hosted address: an absolute https URL, or an http URL
// whose host is exactly localhost, 127.0.0.1 or the IPv6 loopback.
bool isValidHostedAddress(std::string_view text);

// The origin ("scheme://host[:port]") of a valid hosted address, else "".
std::string hostedOrigin(std::string_view hostedAddress);

// mark_hosted_ready: records that the page at `pageUrl`, a hosted copy under `hostedAddress`,
// has its offline cache ready, by writing the marker in `dataFolder` (created with its parents
// when missing). The file is replaced atomically: a concurrent reader sees the old content or
// the new one. Returns nullopt on success, else the error text: the three French refusals above
// in that order of checks, or the system's text for a file-system failure. Any thread.
std::optional<std::string> markHostedReady(const std::string& hostedAddress,
                                           const std::string& pageUrl,
                                           const std::filesystem::path& dataFolder);

// Whether start-up should open the hosted copy: the address is valid and the marker in
// `dataFolder` is readable and holds exactly that address.
bool hostedMarkerMatches(const std::string& hostedAddress, const std::filesystem::path& dataFolder);

// open_external_url's check: nullopt when `url` may be opened (it begins with "https://",
// compared exactly), else the French refusal.
std::optional<std::string> openExternalUrlRefusal(std::string_view url);

}  // namespace vantrel::desktop
