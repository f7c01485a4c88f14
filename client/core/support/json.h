#pragma once
// The one JSON type of the project. Objects keep their key order so that records and
// exported states read back exactly as they were written.

#include <nlohmann/json.hpp>

namespace vantrel {

using Json = nlohmann::ordered_json;

}  // namespace vantrel
