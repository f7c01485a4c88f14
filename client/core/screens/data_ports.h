#pragma once
// The data-port registry: the names under which a screen specification (screen_specification.h)
// or a screen contract (screen_registry.h) says where its data comes from. Each port is served by
// the read operation of the area that owns the screen; a screen names the port, never the
// operation, so that the generic screens and the administration pages load their data the same
// way. A name that is not here is refused when a declaration or a contract is checked.
//
// Fixed at build time; callable from any thread.

#include <span>
#include <string_view>

namespace vantrel {

struct DataPort {
  std::string_view key;            // "classes.list"
  std::string_view readOperation;  // the read operation that serves it: "listRemoteClassesPage"
  std::string_view area;           // the domain area that owns that operation: "classes"
};

// Every port, in the order of the screens that name them (classes, subjects, courses, teachers,
// students, years), each list port before the port of its record.
std::span<const DataPort> dataPorts();

bool isKnownDataPort(std::string_view key);

}  // namespace vantrel
