/*
 * Passes every part of a test device to foundSchoolFromOnboarding in one call and returns what it
 * returns.
 */
#pragma once
// Founding a school from a test device's parts (client/testing/device_for_test.h).

#include <string>

#include "school/school_founding.h"
#include "testing/device_for_test.h"

namespace vantrel {

// The device's store serves as the workspace and its values as the persistent values; the tests
// use the returned string as the founded school's id.
inline std::string foundSchoolForTest(DeviceForTest& device, const OnboardingInput& input) {
  return foundSchoolFromOnboarding({.session = device.session,
                                    .workstation = device.workstation,
                                    .account = device.account,
                                    .schools = device.schools,
                                    .workspace = device.store,
                                    .persistentValues = device.values,
                                    .clock = device.clock,
                                    .random = device.random},
                                   input);
}

}  // namespace vantrel
