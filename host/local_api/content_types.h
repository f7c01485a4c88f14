#pragma once
// The content type of an interface file, from its name: what the embedding tool records for
// each asset and what the browser is told.

#include <string>
#include <string_view>

namespace vantrel {

// By extension, case-insensitive; texts are declared UTF-8. "application/octet-stream" for an
// extension the interface does not use.
std::string contentTypeForPath(std::string_view path);

}  // namespace vantrel
