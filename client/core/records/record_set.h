#pragma once
// The record list of one school, indexed by entity type and by (entity type, entity id).
//
// A RecordSet is an immutable value. Copying one is a pointer copy; an Editor builds the
// next set and shares every part it did not touch with the one it started from. So the
// merge functions stay pure (set in, new set out), a reader holding a set keeps a
// consistent snapshot while a writer prepares the next, and changing one record of a
// 300 000-record school copies a few hundred pointers instead of the school.
//
// Order: records of one type keep list order (a replaced record keeps its place, a new one
// goes last). Types are visited in the order of their names.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/record.h"

namespace vantrel {

class RecordSet {
 public:
  RecordSet();

  // Number of records, tombstones included.
  size_t size() const;
  bool empty() const { return size() == 0; }
  // The record with this pair, or null.
  RecordPtr find(std::string_view entityType, std::string_view entityId) const;
  // The records of one type in list order, tombstones included. Cost: that type only.
  std::vector<RecordPtr> ofType(std::string_view entityType) const;
  size_t countOfType(std::string_view entityType) const;
  // Entity types present, in the order of their names.
  std::vector<std::string> types() const;
  // Every record, type by type.
  void forEach(const std::function<void(const RecordPtr&)>& visit) const;
  std::vector<RecordPtr> all() const;

  // True when both are the very same snapshot: no edit changed anything in between.
  bool sameAs(const RecordSet& other) const { return root_ == other.root_; }
  // What stands for the whole snapshot, and for its records of one type: two sets give the
  // same pointer only when no edit touched them (that type) in between; null for a type
  // without records. Holding the pointer keeps its address from being reused.
  std::shared_ptr<const void> identity() const { return root_; }
  std::shared_ptr<const void> typeIdentity(std::string_view entityType) const;

  // Builds a new set from a base. Not thread-safe itself; the base may be read meanwhile.
  class Editor {
   public:
    explicit Editor(RecordSet base);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    RecordPtr find(std::string_view entityType, std::string_view entityId) const;
    // Puts the record in place of the one with its pair, else appends it.
    void put(RecordPtr record);
    void put(const RecordFields& fields) { put(makeRecord(fields)); }
    // Removes the record with this pair; false when there was none.
    bool remove(std::string_view entityType, std::string_view entityId);
    // The new set, or the base itself when nothing changed. The editor is spent afterwards.
    RecordSet finish();

   private:
    friend class RecordSet;
    struct State;
    std::unique_ptr<State> state_;
  };

  // Calls `changed` for each record of `after` that is new or replaced since `before`, and
  // `removed` for each record of `before` whose pair is gone from `after`. `inPlace` tells
  // that the record took the place of the record with its pair; otherwise it is new to the
  // list or was moved to its end (removed and put again). Costs what the edits between the
  // two touched; may report an unchanged record as changed, never the reverse.
  static void diff(const RecordSet& before, const RecordSet& after,
                   const std::function<void(const RecordPtr&, bool inPlace)>& changed,
                   const std::function<void(const RecordPtr&)>& removed);

  // Builds a set from records in list order (a later duplicate pair replaces the earlier).
  static RecordSet from(const std::vector<RecordPtr>& records);

  struct Root;  // the layout, private to record_set.cpp

 private:
  explicit RecordSet(std::shared_ptr<const Root> root) : root_(std::move(root)) {}
  std::shared_ptr<const Root> root_;
};

}  // namespace vantrel
