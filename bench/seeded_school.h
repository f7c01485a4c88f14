#pragma once
// The generated large school (school_generator.h) as the benches that drive a whole
// application find it: imported at the service on loopback, under a new school of the
// Direction's account, so that a device signing in with that account opens it from there.
// Bench executables only (the service on loopback comes from the test helpers).

#include <string>

#include "testing/loopback_service.h"

namespace vantrel::bench {

// The Direction's account that seededSchool registers, to sign in with afterwards.
inline constexpr const char* kDirectionEmail = "direction@ecole.bj";
inline constexpr const char* kDirectionPassword = "motdepasse-sûr";

// Registers the Direction's account at `service`, creates a school there and imports the
// generated large school's records into it. Returns the school's id; throws what the service
// client throws when a request is refused.
std::string seededSchool(LoopbackServiceForTest& service);

}  // namespace vantrel::bench
