// attendance.sheet, attendance.saveSheet, attendance.classMonth, attendance.classRate,
// attendance.studentFile, discipline.register, discipline.form, discipline.save.

#include "rpc/area_methods.h"
#include "rpc/attendance_protocol.h"

namespace vantrel {
namespace {

// Empty text becomes JSON null. Optional fields such as matricule, entry id, reason and resolution
// use it, so the client never sees an empty string for them.
Json textOrNull(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

Json choiceJson(const SchoolLifeChoice& choice) {
  return {{"value", choice.value}, {"label", choice.label}};
}

Json classJson(const SchoolLifeClass& option) {
  return {{"id", option.id}, {"label", option.label}};
}

// The recorded count comes from tally.recorded() at encoding time rather than from a stored field.
// The other counts are copied as they are.
Json tallyJson(const AttendanceTally& tally) {
  return {{"present", tally.present},
          {"absent", tally.absent},
          {"late", tally.late},
          {"recorded", tally.recorded()},
          {"unjustified", tally.unjustified},
          {"pending", tally.pending},
          {"totalLateMinutes", tally.totalLateMinutes}};
}

// A missing percent is sent as null, and an existing one as a plain number.
Json percentJson(const std::optional<int>& percent) {
  return percent ? Json(*percent) : Json(nullptr);
}

// A row with no saved entry has an empty id, which goes out as null. A missing duration also goes
// out as null rather than zero.
Json sheetRowJson(const AttendanceSheetRow& row) {
  return {{"enrollmentId", row.enrollmentId},
          {"studentId", row.studentId},
          {"classId", row.classId},
          {"className", row.className},
          {"fullName", row.fullName},
          {"matricule", textOrNull(row.matricule)},
          {"matriculeLabel", row.matriculeLabel},
          {"id", textOrNull(row.id)},
          {"version", row.version},
          {"kind", row.kind},
          {"kindLabel", row.kindLabel},
          {"durationMinutes", row.durationMinutes ? Json(*row.durationMinutes) : Json(nullptr)},
          {"reason", textOrNull(row.reason)},
          {"justificationStatus", row.justificationStatus},
          {"justificationLabel", row.justificationLabel},
          {"durationEditable", row.durationEditable},
          {"justificationEditable", row.justificationEditable},
          {"reasonEditable", row.reasonEditable},
          {"shown", row.shown}};
}

// The four sheet figures are nested under one figures object. Classes and rows are encoded one by
// one through the helpers above.
Json sheetJson(const AttendanceSheet& sheet) {
  return {{"classes", listOf(sheet.classes, classJson)},
          {"classId", sheet.classId},
          {"date", sheet.date},
          {"rows", listOf(sheet.rows, sheetRowJson)},
          {"figures",
           {{"present", sheet.figures.present},
            {"absent", sheet.figures.absent},
            {"late", sheet.figures.late},
            {"toComplete", sheet.figures.toComplete}}},
          {"countText", sheet.countText},
          {"emptyText", sheet.emptyText},
          {"canSave", sheet.canSave},
          {"kindChoices", listOf(sheet.kindChoices, choiceJson)},
          {"justificationChoices", listOf(sheet.justificationChoices, choiceJson)}};
}

Json disciplineRowJson(const DisciplineRow& row) {
  return {{"id", row.id},
          {"version", row.version},
          {"studentId", row.studentId},
          {"enrollmentId", row.enrollmentId},
          {"classId", row.classId},
          {"className", row.className},
          {"fullName", row.fullName},
          {"matricule", textOrNull(row.matricule)},
          {"occurredOn", row.occurredOn},
          {"kind", row.kind},
          {"severity", row.severity},
          {"severityLabel", row.severityLabel},
          {"description", row.description},
          {"resolution", textOrNull(row.resolution)},
          {"resolutionLabel", row.resolutionLabel}};
}

Json pupilChoiceJson(const DisciplinePupilChoice& choice) {
  return {{"id", choice.pupil.id},
          {"enrollmentId", choice.pupil.enrollmentId},
          {"classId", choice.pupil.classId},
          {"className", choice.pupil.className},
          {"fullName", choice.pupil.fullName},
          {"matricule", textOrNull(choice.pupil.matricule)},
          {"label", choice.label}};
}

// An empty values.id goes out as null, for example on a new incident form. The resolution is sent
// as text as it stands, even when empty.
Json disciplineFormJson(const DisciplineForm& form) {
  const DisciplineEventInput& values = form.values;
  return {{"title", form.title},
          {"note", form.note},
          {"submitLabel", form.submitLabel},
          {"correcting", form.correcting},
          {"readOnly", form.readOnly},
          {"values",
           {{"id", textOrNull(values.id)},
            {"studentId", values.studentId},
            {"occurredOn", values.occurredOn},
            {"kind", values.kind},
            {"severity", values.severity},
            {"description", values.description},
            {"resolution", values.resolution}}}};
}

Json studentLifeEntryJson(const StudentLifeEntry& entry) {
  return {{"id", entry.id},
          {"occurredOn", entry.occurredOn},
          {"kind", entry.kind},
          {"kindLabel", entry.kindLabel},
          {"durationMinutes", entry.durationMinutes ? Json(*entry.durationMinutes) : Json(nullptr)},
          {"justificationStatus", entry.justificationStatus},
          {"justificationLabel", entry.justificationLabel},
          {"reason", textOrNull(entry.reason)}};
}

Json monthRowJson(const ClassMonthRow& row) {
  return {{"enrollmentId", row.enrollmentId},
          {"studentId", row.studentId},
          {"fullName", row.fullName},
          {"matricule", textOrNull(row.matricule)},
          {"kinds", row.kinds},
          {"tally", tallyJson(row.tally)},
          {"rateText", row.rateText}};
}

}  // namespace

// Both keys are null when no rate is given. A rate whose percent is missing still carries its
// text, so a record can read attendance_rate null with attendance_rate_text "Non calculée".
void setAttendanceRate(Json& record, const std::optional<AttendanceRate>& rate) {
  record["attendance_rate"] = rate ? percentJson(rate->percent) : Json(nullptr);
  record["attendance_rate_text"] = rate ? Json(rate->text) : Json(nullptr);
}

// Only enrollmentId is required. Each other text field reads as "" when missing or null.
void fromJson(const Json& json, AttendanceRowInput& row) {
  row.enrollmentId = textParam(json, "enrollmentId");
  row.studentId = optionalText(json, "studentId");
  row.classId = optionalText(json, "classId");
  row.id = optionalText(json, "id");
  row.kind = optionalText(json, "kind");
  row.reason = optionalText(json, "reason");
  // The flag is true whenever the field is present and non-null, whatever its value. Any present
  // status is taken as sent, and only a missing or null one becomes kNotRequired.
  const bool justified =
      json.contains("justificationStatus") && !json["justificationStatus"].is_null();
  row.justificationStatus =
      justified ? textParam(json, "justificationStatus") : std::string(kNotRequired);
  // The duration is cleared first, so an input that has no duration, or a null one, never keeps a
  // value left in the struct.
  row.durationMinutes.reset();
  if (json.contains("durationMinutes") && !json["durationMinutes"].is_null()) {
    // A value that is not a number, such as "douze", fails here as invalid params (HTTP 400 in the
    // test). Checking a decoded number is left to the save.
    row.durationMinutes = numberParam(json, "durationMinutes");
  }
}

// Each draft row is decoded by the row decoder above and appended in order. Every draft therefore
// needs its own enrollmentId.
void fromJson(const Json& json, AttendanceSheetParams& params) {
  params.query.classId = optionalText(json, "classId");
  params.query.date = optionalText(json, "date");
  params.query.search = optionalText(json, "search");
  // Drafts are optional: a missing or null drafts field leaves the query's list as it was.
  if (json.contains("drafts") && !json["drafts"].is_null()) {
    for (const Json& draft : objectListParam(json, "drafts")) {
      fromJson(draft, params.query.drafts.emplace_back());
    }
  }
}

// Both date and rows are required. Each row is appended after any rows already in params.
void fromJson(const Json& json, AttendanceSaveParams& params) {
  params.date = textParam(json, "date");
  for (const Json& row : objectListParam(json, "rows")) fromJson(row, params.rows.emplace_back());
}

void fromJson(const Json& json, AttendanceClassParams& params) {
  params.classId = textParam(json, "classId");
  params.month = optionalText(json, "month");
}

void fromJson(const Json& json, SchoolLifeStudentParams& params) {
  params.studentId = textParam(json, "studentId");
}

void fromJson(const Json& json, DisciplineRegisterParams& params) {
  params.query.classId = optionalText(json, "classId");
  params.query.search = optionalText(json, "search");
}

void fromJson(const Json& json, DisciplineFormParams& params) {
  params.id = optionalText(json, "id");
}

// The nested row object is required. All its text fields fall back to "".
void fromJson(const Json& json, DisciplineSaveParams& params) {
  const Json& row = objectParam(json, "row");
  params.row.id = optionalText(row, "id");
  params.row.studentId = optionalText(row, "studentId");
  params.row.occurredOn = optionalText(row, "occurredOn");
  params.row.kind = optionalText(row, "kind");
  // optionalText already turns a missing or null severity into "". The presence check below is
  // what tells those cases apart from an explicit empty string.
  const std::string severity = optionalText(row, "severity");
  // A missing or null severity becomes kInfoSeverity, while a severity sent as "" stays "" and is
  // left for the facade to judge.
  params.row.severity = row.contains("severity") && !row["severity"].is_null()
                            ? severity
                            : std::string(kInfoSeverity);
  params.row.description = optionalText(row, "description");
  params.row.resolution = optionalText(row, "resolution");
}

void addAttendanceMethods(RpcBinder& binder, Application& app) {
  AttendanceFacade& attendance = app.attendance();
  binder.add<AttendanceSheetParams>("attendance.sheet",
                                    [&attendance](const AttendanceSheetParams& params) {
                                      return sheetJson(attendance.sheet(params.query));
                                    });
  binder.add<AttendanceSaveParams>("attendance.saveSheet",
                                   [&attendance](const AttendanceSaveParams& params) {
                                     // Saving answers an empty object. The client reloads the
                                     // sheet with attendance.sheet to see the result.
                                     attendance.saveSheet(params.date, params.rows);
                                     return Json::object();
                                   });
  // classMonth and classRate share one parameter struct. Only classMonth passes the month on, and
  // an empty month is handed to the facade unchanged.
  binder.add<AttendanceClassParams>(
      "attendance.classMonth", [&attendance](const AttendanceClassParams& params) {
        const ClassAttendanceMonth month = attendance.classMonth(params.classId, params.month);
        return Json{{"classId", month.classId},
                    {"className", month.className},
                    {"month", month.month},
                    {"days", month.days},
                    {"rows", listOf(month.rows, monthRowJson)},
                    {"tally", tallyJson(month.tally)},
                    {"rate", percentJson(month.ratePercent)},
                    {"rateText", month.rateText}};
      });
  binder.add<AttendanceClassParams>(
      "attendance.classRate", [&attendance](const AttendanceClassParams& params) {
        const AttendanceRate rate = attendance.classRate(params.classId);
        // Both methods encode a rate the same way: the percent, or null, and its display text.
        return Json{{"rate", percentJson(rate.percent)}, {"rateText", rate.text}};
      });
  binder.add<SchoolLifeStudentParams>(
      "attendance.studentFile", [&attendance](const SchoolLifeStudentParams& params) {
        const std::optional<StudentLifeFile> file = attendance.studentFile(params.studentId);
        // When the facade finds no file for the pupil, the whole answer is JSON null rather than
        // an object with empty fields.
        if (!file) return Json(nullptr);
        return Json{{"studentId", file->studentId},
                    {"showsAttendance", file->showsAttendance},
                    {"showsDiscipline", file->showsDiscipline},
                    {"tally", tallyJson(file->tally)},
                    {"rate", percentJson(file->ratePercent)},
                    {"rateText", file->rateText},
                    {"entries", listOf(file->entries, studentLifeEntryJson)},
                    {"incidents", listOf(file->incidents, disciplineRowJson)},
                    {"incidentCountText", file->incidentCountText},
                    {"emptyText", file->emptyText}};
      });
  binder.add<DisciplineRegisterParams>(
      "discipline.register", [&attendance](const DisciplineRegisterParams& params) {
        const DisciplineRegister result = attendance.disciplineRegister(params.query);
        return Json{{"classes", listOf(result.classes, classJson)},
                    {"students", listOf(result.students, pupilChoiceJson)},
                    {"rows", listOf(result.rows, disciplineRowJson)},
                    {"countText", result.countText},
                    {"emptyText", result.emptyText},
                    {"canWrite", result.canWrite},
                    {"severityChoices", listOf(result.severityChoices, choiceJson)}};
      });
  binder.add<DisciplineFormParams>(
      "discipline.form", [&attendance](const DisciplineFormParams& params) {
        return disciplineFormJson(attendance.disciplineForm(params.id));
      });
  binder.add<DisciplineSaveParams>(
      "discipline.save", [&attendance](const DisciplineSaveParams& params) {
        // The answer holds only the id that saveDisciplineEvent returns for the saved incident.
        return Json{{"id", attendance.saveDisciplineEvent(params.row)}};
      });
}

}  // namespace vantrel
