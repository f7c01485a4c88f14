#pragma once
// The RPC methods that give the screens what the core decides for them, so that no page holds
// a permission, pages a list or words a rule itself: the settings cards and the active post's
// abilities with `allowed` already decided, a page of a list asked of its data port with its
// range text, a list's export dataset and its file (written by the core, offered at
// GET /local/files/<id>), the wording of a year's status changes, and the drafts
// the school configuration starts from (the table in host/README.md).

#include "application.h"
#include "local_api/file_registry.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

void addScreenDataMethods(RpcBinder& binder, Application& app, FileRegistry& files);

}  // namespace vantrel
