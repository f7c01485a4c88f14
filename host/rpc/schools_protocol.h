#pragma once
// The school list's methods on the wire: schools.* (the table in host/README.md).

#include <string>

#include "rpc/rpc_binder.h"
#include "schools_facade.h"

namespace vantrel {

// schools.create: {name, city, country}.
struct SchoolCreationParams {
  std::string name;
  std::string city;
  std::string country;
};
void fromJson(const Json& json, SchoolCreationParams& params);

// schools.open, schools.recover: {schoolId}, an entry of the account's school list.
struct SchoolParams {
  std::string schoolId;
};
void fromJson(const Json& json, SchoolParams& params);

// {keptFile, reportFile, changesReadable, unsentCount, kinds: [{kind, count}]}.
Json toJson(const DamagedCopy& copy);

}  // namespace vantrel
