// "Récupérer depuis le service": a device whose database was damaged while changes waited in
// its outbox sets the file aside with the list of those changes, and opens its school afresh
// from the real service on loopback; offline, it changes nothing.

#include "workstation/school_recovery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>

#include "store/damaged_file_for_test.h"
#include "testing/device_for_test.h"
#include "testing/loopback_service.h"

namespace vantrel {
namespace school_recovery_test {

namespace fs = std::filesystem;

TEST(SchoolRecovery, ADamagedDatabaseIsSetAsideAndTheSchoolOpensFromTheService) {
  LoopbackServiceForTest service;
  const fs::path folder =
      fs::temp_directory_path() / ("vantrel-recovery-" + std::to_string(getpid()));
  fs::remove_all(folder);
  std::string schoolId;
  fs::path file;
  {
    DeviceForTest device(service.baseUrl(), folder);
    device.account.registerWeb({"Aïcha", "HOUNKPÈ", "direction@ecole.bj", "motdepasse-sûr"});
    schoolId = device.schools.createSchool("CS Les Palmiers", "Cotonou", "Bénin");
    device.schools.openRemoteSchool(device.choiceOf(schoolId));
    device.posts.selectPostRole("direction", device.postId("Direction initiale"), "");
    // A thousand classes sent, so that the records table has pages to damage.
    std::vector<RecordChange> classes;
    for (int i = 0; i < 1000; ++i) {
      classes.push_back(
          {"class",
           "class-" + std::to_string(i),
           "upsert",
           {{"name", "Classe " + std::to_string(i)}, {"note", std::string(300, 'x')}}});
    }
    device.store.mutate(classes);
    device.store.flushPending();
    // Cut off: two changes wait in the outbox.
    device.transport.offline = true;
    device.store.setOnline(false);
    device.store.upsert("subject", "subject-maths", {{"name", "Mathématiques"}});
    device.store.remove("class", "class-1");
    ASSERT_EQ(device.store.counters().pending, 2);
    file = device.offline.databasePath(device.session.accountId());
  }
  ASSERT_FALSE(fs::exists(file.string() + "-wal"));
  overwritePageForTest(file, recordsLeafPageForTest(file));  // a page of the classes
  const std::string damaged = fileBytesForTest(file);

  DeviceForTest device(service.baseUrl(), folder);
  ASSERT_TRUE(device.account.loadRemoteWeb());
  const Json choice = device.choiceOf(schoolId);
  try {
    device.schools.openRemoteSchool(choice);
    FAIL() << "a damaged database must not open";
  } catch (const UserError& error) {
    EXPECT_EQ(error.code(), "storage_corrupt") << error.what();
  }
  const SchoolRecoveryParts parts{device.session, device.store, device.offline, device.schools};

  // Offline: refused, and nothing moved.
  device.transport.offline = true;
  EXPECT_EQ(messageOf([&] { recoverSchoolFromService(parts, choice); }), kRecoveryNeedsConnection);
  device.store.setOnline(false);
  EXPECT_EQ(messageOf([&] { recoverSchoolFromService(parts, choice); }), kRecoveryNeedsConnection);
  EXPECT_EQ(fileBytesForTest(file), damaged);

  device.transport.offline = false;
  device.store.setOnline(true);
  const DamagedCopy copy = recoverSchoolFromService(parts, choice);
  EXPECT_EQ(fileBytesForTest(copy.keptFile), damaged) << "the damaged file is kept as it was";
  EXPECT_EQ(copy.keptFile.parent_path(), folder);
  EXPECT_TRUE(copy.changesReadable);
  ASSERT_EQ(copy.unsent.size(), 2u);
  EXPECT_EQ(copy.unsent[0].kind, "subject (modification)");
  EXPECT_EQ(copy.unsent[1].kind, "class (suppression)");
  EXPECT_EQ(copy.unsent[1].entityId, "class-1");
  EXPECT_NE(fileBytesForTest(copy.reportFile).find("Opérations non envoyées au service : 2"),
            std::string::npos);

  // The school is open again from the service: what was sent is there, the rest is not.
  EXPECT_EQ(device.workstation.state().activeSchoolId, schoolId);
  device.posts.refreshPostChoices();
  device.posts.selectPostRole("direction", device.postId("Direction initiale"), "");
  EXPECT_EQ(device.store.records("class").size(), 1000u);
  EXPECT_EQ(device.store.record("subject", "subject-maths"), nullptr);
  EXPECT_EQ(device.store.counters().pending, 0);

  // A database that is sound is never set aside, and the open school stays open.
  EXPECT_EQ(messageOf([&] { recoverSchoolFromService(parts, choice); }),
            "Le fichier de données locales n’est pas endommagé : rien n’a été déplacé.");
  EXPECT_EQ(device.workstation.state().activeSchoolId, schoolId);
  EXPECT_EQ(device.workstation.state().postRole, "direction");
  fs::remove_all(folder);
}

}  // namespace school_recovery_test
}  // namespace vantrel
