#pragma once
// The RPC methods of a school's set-up: the onboarding draft and the founding of a school,
// the school configuration, the grading rules and evaluation types of its sections, and its
// school years and periods (the table in host/README.md).

#include "application.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

void addSchoolSetupMethods(RpcBinder& binder, Application& app);

}  // namespace vantrel
