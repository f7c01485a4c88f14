#pragma once
// The file a workbook of this folder is written to with libxlsxwriter: the workbook goes to a
// temporary file beside the target and takes the target's name only once complete, so the
// target never holds half a workbook and a failure leaves nothing behind. The library's and the
// system's errors become one OutputError a secretary can act on: "Le classeur n’a pas pu être
// écrit : <why>.".
//
// For the writers of client/output only; callable from any thread, one workbook per object.

#include <xlsxwriter.h>

#include <filesystem>
#include <string>

namespace vantrel {

// Raises OutputError "Le classeur n’a pas pu être écrit : <reason>.".
[[noreturn]] void failWorkbookWrite(const std::string& reason);

// Raises OutputError with the library's error told in French; nothing for LXW_NO_ERROR.
void checkWorkbookCall(lxw_error error);

// Raises the out-of-memory OutputError when the library answered null instead of an object
// (a sheet, a format); returns the object otherwise.
template <typename T>
T* requireWorkbookObject(T* object) {
  if (object == nullptr) checkWorkbookCall(LXW_ERROR_MEMORY_MALLOC_FAILED);
  return object;
}

// A workbook being written for `path`. Creating one creates the temporary file (raising the
// OutputError of the system's refusal: missing folder, no access…); `finish` writes the
// workbook and renames it to `path`, replacing a file there. Destroyed unfinished, it closes
// the workbook (so that the library frees it) and removes the temporary file.
class WorkbookFile {
 public:
  // `constantMemory`: rows are written out as soon as a later row begins (a long list costs
  // little memory; rows must then be written in order).
  WorkbookFile(const std::filesystem::path& path, bool constantMemory);
  ~WorkbookFile();
  WorkbookFile(const WorkbookFile&) = delete;
  WorkbookFile& operator=(const WorkbookFile&) = delete;

  lxw_workbook* get() const { return workbook_; }

  void finish();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  lxw_workbook* workbook_ = nullptr;
};

}  // namespace vantrel
