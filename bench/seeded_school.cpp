/*
 * Registers the Direction's account at the loopback service, signs in with it, creates a school
 * and fills that school with the generated large school's records, imported directly into the
 * service rather than pushed through sync. The seed is fixed, so every run generates from the same
 * seed.
 */
#include "seeded_school.h"

#include <vector>

#include "api/api_client.h"
#include "api/http_transport.h"
#include "records/record.h"
#include "school_generator.h"

namespace vantrel::bench {

std::string seededSchool(LoopbackServiceForTest& service) {
  HttpTransport transport;
  ApiClient client(transport, service.baseUrl());
  client.registerAccount({.firstName = "Aïcha",
                          .lastName = "HOUNKPÈ",
                          .email = kDirectionEmail,
                          .password = kDirectionPassword},
                         {.deviceId = "setup"});
  const Json session = client.login(kDirectionEmail, kDirectionPassword, {.deviceId = "setup"});
  // The login's access token authorizes the createSchool call that follows; registering alone does
  // not set it on the client.
  client.setAccessToken(session["accessToken"].get<std::string>());
  const std::string school =
      client.createSchool("Complexe Scolaire Les Lauriers", "Cotonou", "BJ")["school"]["schoolId"];
  const OfflineState generated = generateSchool({}, 20261216);
  std::vector<Json> records;
  generated.records.forEach([&](const RecordPtr& record) { records.push_back(toJson(*record)); });
  service.service().importRecordsForTest(school, records);
  return school;
}

}  // namespace vantrel::bench
