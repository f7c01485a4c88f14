/*
 * Picks the first non-blank of two base address settings, else the deployment's default, and
 * strips it to the form that operation paths are appended to.
 */
#include "api/base_url.h"

namespace vantrel {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\f\v";

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // For " ab " first is 1 and the last non-blank is 2, so the length is 2 - 1 + 1 = 2: "ab".
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::string_view chooseBaseUrlSetting(std::string_view apiBase, std::string_view apiBaseUrl,
                                      std::string_view deploymentDefault) {
  // The setting is returned untrimmed; normalizeBaseUrl trims it.
  if (!trimmed(apiBase).empty()) return apiBase;
  if (!trimmed(apiBaseUrl).empty()) return apiBaseUrl;
  return deploymentDefault;
}

std::string normalizeBaseUrl(std::string_view setting) {
  std::string_view url = trimmed(setting);
  // Only one slash goes: "a//" gives "a/".
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

}  // namespace vantrel
