#pragma once
// The RPC methods of the local API (the table in host/README.md): each one decodes its
// parameters with the binder's readers, calls the application's typed API and encodes the
// result. No rule lives here: every check and every message is the core's.

#include "application.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

// Adds every method to `binder`. The application must outlive the binder's calls.
void registerRpcMethods(RpcBinder& binder, Application& application);

}  // namespace vantrel
