#pragma once
// The RPC methods of the local API (the table in host/README.md), one file per area
// (rpc/area_methods.h): each method decodes its parameters into the struct of its area's
// protocol header (rpc/<area>_protocol.h), calls the area's facade of the application and
// encodes the answer. No rule lives here: every check and every message is below.

#include "application.h"
#include "local_api/file_registry.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

// Adds every method to `binder`. The application must outlive the binder's calls; `files`
// offers the files methods write (exports) for download.
void registerRpcMethods(RpcBinder& binder, Application& application, FileRegistry& files);

}  // namespace vantrel
