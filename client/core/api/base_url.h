#pragma once
// Where the service is: the base address every operation's path is appended to.

#include <string>
#include <string_view>

namespace vantrel {

// The base address setting in use: `apiBase` (API_BASE), or when it is blank `apiBaseUrl`
// (API_BASE_URL), or when both are blank `deploymentDefault` (the production or development
// address chosen by whoever builds the program).
std::string_view chooseBaseUrlSetting(std::string_view apiBase, std::string_view apiBaseUrl,
                                      std::string_view deploymentDefault);

// The setting without surrounding blanks and without one trailing "/":
// " https://ecole.example/ " gives "https://ecole.example".
std::string normalizeBaseUrl(std::string_view setting);

}  // namespace vantrel
