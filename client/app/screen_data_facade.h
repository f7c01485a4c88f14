#pragma once
// What the generic screens and the settings read beyond their declarations, decided for the
// active post: the settings cards (allowed as the route guard decides), the post's abilities,
// a page of a declared list — searched, filtered and paged here, so that the interface never
// holds more than a page — its export dataset, the wording of a year's status changes, and the
// drafts the school form starts from.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "classes/class_list.h"
#include "school/school_settings_form.h"
#include "screens/list_query.h"
#include "screens/settings_cards.h"
#include "students/student_register.h"
#include "teaching/course_list.h"
#include "teaching/subject_list.h"
#include "teaching/teacher_list.h"
#include "years/school_years.h"
#include "years/status_changes.h"

namespace vantrel {

class AccountSession;
class WorkContextStore;
class WorkspaceStore;
class WorkstationPosts;

// A page (or, for an export, every row) of the list that reads the data port `port`.
struct ListRequest {
  std::string port;  // a declared resource list's data port: "years.list", "classes.list"
  std::string search;
  std::map<std::string, std::string> filters;  // field key → value
  int64_t page = 1;
  std::optional<int64_t> pageSize;  // the screen's own page size when absent
};

// The rows of a page, of the type the port serves: one alternative per list served.
using ListRows =
    std::variant<std::vector<SchoolYearRow>, std::vector<ClassListRow>, std::vector<TeacherRow>,
                 std::vector<SubjectRow>, std::vector<CourseRow>, std::vector<StudentRegisterRow>>;

struct ListPage {
  ListRows rows;
  ListSlice slice;  // total, page, page count, page size and range text
};

// What the export menu of a list offers the active post.
struct ListExportOptions {
  bool allowed = false;   // the post may export this list
  bool detailed = false;  // a "Données complètes" dataset exists beside the list's own
};

struct PeriodStatusOption {
  std::string_view value;
  std::string label;
};

class ScreenDataFacade {
 public:
  ScreenDataFacade(AccountSession& session, WorkspaceStore& workspace,
                   WorkContextStore& workContext, WorkstationPosts& posts)
      : session_(session), workspace_(workspace), workContext_(workContext), posts_(posts) {}

  // Every settings card, in the overview's order, with `allowed` for the active post.
  std::vector<SettingsCard> settingsCards();
  // The active post's abilities by name (screens/post_abilities.h), in order.
  std::vector<std::pair<std::string_view, bool>> abilities();

  // Raise UserError "Ce poste n’a pas accès à cette liste." (access_denied) when the list's
  // screen is not one the active post may open, "Cette liste n’est pas encore disponible."
  // (list_unavailable) for a declared list no read model serves yet, and "Aucun établissement
  // n’est ouvert." (no_school) without an open school. A port that names no declared resource
  // list is an InvalidListPort.
  ListPage listPage(const ListRequest& request);
  // The export dataset of every row the request's search and filters keep (its page is not
  // read), as list_export.h describes it; also refused with "Ce poste ne peut pas exporter de
  // liste." (access_denied) to a post that may not export. Besides the declared lists, the
  // port "posts.list" exports the posts of the settings' "Postes & accès" screen, for a post
  // that may manage posts, and "tariffs.list" the class tariffs ("Tarifs et échéances",
  // filter "state": "configured" or "unconfigured") for a post that may open them.
  // `detailed` asks for the "Données complètes" dataset: "Cette liste n’a pas de données
  // complètes." (invalid_request) where listExportOptions offers none.
  Json listExport(const ListRequest& request, bool detailed = false);
  // Whether the active post may export the list of `port` (same rules, without refusal).
  ListExportOptions listExportOptions(const std::string& port);

  std::vector<YearStatusChange> yearStatusChanges();
  std::vector<PeriodStatusOption> periodStatusOptions();

  // The school form as a school without a record starts it, and the draft of the school's
  // next section after `sectionCount` existing ones.
  SchoolSettingsForm blankSchool();
  SectionSettings newSection(int64_t sectionCount);

 private:
  std::string openSchoolId() const;
  std::string workYearId() const;  // the work context's year, "" without one

  AccountSession& session_;
  WorkspaceStore& workspace_;
  WorkContextStore& workContext_;
  WorkstationPosts& posts_;
};

// Raised for a port that names no declared resource list: a fault of the request, which the
// RPC layer reports as invalid parameters.
struct InvalidListPort {
  std::string port;
};

}  // namespace vantrel
