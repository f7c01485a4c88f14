#include "records/record_set.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>

namespace vantrel {
namespace {

// Records of a type live in chunks of slots, in list order, with holes where a record was
// removed. The id → slot index is split into shards by hash: sorted arrays of (id, slot)
// whose ids point into the records themselves, so copying a shard is one memcpy. The
// number of shards doubles as the type grows, keeping shards small. Chunks and shards sit
// in two-level tables (groups of 64), so that an edit copies a few dozen pointers at each
// level rather than one per chunk of the whole type: with 300 000 records, copying (and
// later releasing) thousands of reference counts spread over memory would cost more than
// the change itself.
//
// An edit copies only the groups, chunks and shards it touches. Each editor has a token; a
// part carrying the editor's token was made by that edit and is still private to it, so the
// edit may change it in place. Published parts carry tokens no editor will hold again.
constexpr uint32_t kChunkSize = 64;     // records per chunk
constexpr uint32_t kGroupSize = 64;     // chunks or shards per group
constexpr uint32_t kShardTarget = 512;  // entries per shard before the shards double

std::atomic<uint64_t> nextEditToken{1};

struct Chunk {
  uint64_t owner = 0;
  std::array<RecordPtr, kChunkSize> slots;
};

struct ShardEntry {
  std::string_view id;  // the entityId of the record in `slot`
  uint32_t slot;
};

bool byId(const ShardEntry& entry, std::string_view id) {
  return entry.id < id;
}

struct Shard {
  uint64_t owner = 0;
  std::vector<ShardEntry> entries;  // sorted by id

  const ShardEntry* find(std::string_view id) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), id, byId);
    return it != entries.end() && it->id == id ? &*it : nullptr;
  }
};

template <typename Part>
struct Group {
  uint64_t owner = 0;
  std::array<std::shared_ptr<Part>, kGroupSize> parts;
};

// Parts by index: index i is part i % 64 of group i / 64; absent parts are null.
template <typename Part>
struct Table {
  std::vector<std::shared_ptr<Group<Part>>> groups;

  const Part* get(uint32_t index) const {
    const uint32_t group = index / kGroupSize;
    if (group >= groups.size() || !groups[group]) return nullptr;
    return groups[group]->parts[index % kGroupSize].get();
  }
};

uint64_t hashOf(std::string_view entityId) {
  return std::hash<std::string_view>{}(entityId);
}

}  // namespace

struct Bucket {
  uint64_t owner = 0;
  std::string entityType;
  Table<Chunk> chunks;
  Table<Shard> shards;  // 2^shardBits of them
  uint32_t shardBits = 0;
  uint32_t slotCount = 0;  // slots used, holes included
  uint32_t liveCount = 0;

  uint32_t shardOf(std::string_view entityId) const {
    return shardBits == 0 ? 0 : static_cast<uint32_t>(hashOf(entityId) >> (64 - shardBits));
  }
  const RecordPtr* find(std::string_view entityId) const {
    const Shard* shard = shards.get(shardOf(entityId));
    const ShardEntry* entry = shard ? shard->find(entityId) : nullptr;
    if (!entry) return nullptr;
    return &chunks.get(entry->slot / kChunkSize)->slots[entry->slot % kChunkSize];
  }
};

namespace {

template <typename Visit>
void visitBucket(const Bucket& bucket, Visit&& visit) {
  for (const auto& group : bucket.chunks.groups) {
    if (!group) continue;
    for (const auto& chunk : group->parts) {
      if (!chunk) continue;
      for (const auto& record : chunk->slots) {
        if (record) visit(record);
      }
    }
  }
}

}  // namespace

struct RecordSet::Root {
  std::vector<std::shared_ptr<Bucket>> buckets;  // by entity type
  size_t size = 0;

  std::vector<std::shared_ptr<Bucket>>::const_iterator place(std::string_view entityType) const {
    return std::lower_bound(
        buckets.begin(), buckets.end(), entityType,
        [](const auto& bucket, std::string_view type) { return bucket->entityType < type; });
  }
  const Bucket* bucket(std::string_view entityType) const {
    auto it = place(entityType);
    return it != buckets.end() && (*it)->entityType == entityType ? it->get() : nullptr;
  }
};

RecordSet::RecordSet() : root_(std::make_shared<const Root>()) {}

size_t RecordSet::size() const {
  return root_->size;
}

RecordPtr RecordSet::find(std::string_view entityType, std::string_view entityId) const {
  const Bucket* bucket = root_->bucket(entityType);
  const RecordPtr* record = bucket ? bucket->find(entityId) : nullptr;
  return record ? *record : nullptr;
}

std::vector<RecordPtr> RecordSet::ofType(std::string_view entityType) const {
  std::vector<RecordPtr> records;
  const Bucket* bucket = root_->bucket(entityType);
  if (!bucket) return records;
  records.reserve(bucket->liveCount);
  visitBucket(*bucket, [&](const RecordPtr& record) { records.push_back(record); });
  return records;
}

std::shared_ptr<const void> RecordSet::typeIdentity(std::string_view entityType) const {
  auto it = root_->place(entityType);
  if (it == root_->buckets.end() || (*it)->entityType != entityType) return nullptr;
  return *it;
}

size_t RecordSet::countOfType(std::string_view entityType) const {
  const Bucket* bucket = root_->bucket(entityType);
  return bucket ? bucket->liveCount : 0;
}

std::vector<std::string> RecordSet::types() const {
  std::vector<std::string> types;
  for (const auto& bucket : root_->buckets) types.push_back(bucket->entityType);
  return types;
}

void RecordSet::forEach(const std::function<void(const RecordPtr&)>& visit) const {
  for (const auto& bucket : root_->buckets) visitBucket(*bucket, visit);
}

std::vector<RecordPtr> RecordSet::all() const {
  std::vector<RecordPtr> records;
  records.reserve(size());
  forEach([&](const RecordPtr& record) { records.push_back(record); });
  return records;
}

void RecordSet::diff(const RecordSet& before, const RecordSet& after,
                     const std::function<void(const RecordPtr&, bool inPlace)>& changed,
                     const std::function<void(const RecordPtr&)>& removed) {
  if (before.sameAs(after)) return;
  auto compareSlots = [&](const Chunk* now, const Chunk* was) {
    for (uint32_t slot = 0; slot < kChunkSize; ++slot) {
      const RecordPtr* current = now ? &now->slots[slot] : nullptr;
      const RecordPtr* previous = was ? &was->slots[slot] : nullptr;
      const Record* currentRecord = current ? current->get() : nullptr;
      const Record* previousRecord = previous ? previous->get() : nullptr;
      if (currentRecord == previousRecord) continue;
      if (currentRecord) {
        const bool inPlace = previousRecord &&
                             previousRecord->entityType() == currentRecord->entityType() &&
                             previousRecord->entityId() == currentRecord->entityId();
        changed(*current, inPlace);
      }
      if (previousRecord && !after.find(previousRecord->entityType(), previousRecord->entityId())) {
        removed(*previous);
      }
    }
  };
  for (const auto& bucket : after.root_->buckets) {
    const Bucket* old = before.root_->bucket(bucket->entityType);
    if (old == bucket.get()) continue;
    if (!old) {
      visitBucket(*bucket, [&](const RecordPtr& record) { changed(record, false); });
      continue;
    }
    const auto& nowGroups = bucket->chunks.groups;
    const auto& wasGroups = old->chunks.groups;
    for (size_t g = 0; g < std::max(nowGroups.size(), wasGroups.size()); ++g) {
      const Group<Chunk>* now = g < nowGroups.size() ? nowGroups[g].get() : nullptr;
      const Group<Chunk>* was = g < wasGroups.size() ? wasGroups[g].get() : nullptr;
      if (now == was) continue;
      for (uint32_t c = 0; c < kGroupSize; ++c) {
        const Chunk* nowChunk = now ? now->parts[c].get() : nullptr;
        const Chunk* wasChunk = was ? was->parts[c].get() : nullptr;
        if (nowChunk != wasChunk) compareSlots(nowChunk, wasChunk);
      }
    }
  }
  for (const auto& old : before.root_->buckets) {
    if (!after.root_->bucket(old->entityType)) visitBucket(*old, removed);
  }
}

// --- Editor -------------------------------------------------------------------------------

struct RecordSet::Editor::State {
  RecordSet base;
  std::shared_ptr<Root> root;  // null until the first change
  const uint64_t token = nextEditToken++;

  Root& mutableRoot() {
    if (!root) root = std::make_shared<Root>(*base.root_);
    return *root;
  }

  const Root& currentRoot() const { return root ? *root : *base.root_; }

  // Makes `pointer` private to this edit: a fresh object, or a copy of a published one.
  template <typename Part>
  Part& own(std::shared_ptr<Part>& pointer) {
    if (!pointer) {
      pointer = std::make_shared<Part>();
      pointer->owner = token;
    } else if (pointer->owner != token) {
      pointer = std::make_shared<Part>(*pointer);
      pointer->owner = token;
    }
    return *pointer;
  }

  template <typename Part>
  Part& mutablePart(Table<Part>& table, uint32_t index) {
    const uint32_t group = index / kGroupSize;
    if (group >= table.groups.size()) table.groups.resize(group + 1);
    return own(own(table.groups[group]).parts[index % kGroupSize]);
  }

  RecordPtr& mutableSlot(Bucket& bucket, uint32_t slot) {
    return mutablePart(bucket.chunks, slot / kChunkSize).slots[slot % kChunkSize];
  }

  // The bucket of a type, private to this edit; null when absent and `create` is false.
  Bucket* mutableBucket(std::string_view entityType, bool create) {
    Root& target = mutableRoot();
    const auto index = target.place(entityType) - target.buckets.begin();
    auto it = target.buckets.begin() + index;
    if (it != target.buckets.end() && (*it)->entityType == entityType) return &own(*it);
    if (!create) return nullptr;
    it = target.buckets.emplace(it);
    Bucket& bucket = own(*it);
    bucket.entityType = std::string(entityType);
    return &bucket;
  }

  // Rebuilds the index of a bucket with 2^bits shards (list order is kept).
  void reindex(Bucket& bucket, uint32_t bits) {
    bucket.shardBits = bits;
    bucket.shards = {};
    uint32_t slot = 0;
    for (uint32_t index = 0; index * kChunkSize < bucket.slotCount; ++index) {
      const Chunk* chunk = bucket.chunks.get(index);
      for (uint32_t offset = 0; offset < kChunkSize; ++offset, ++slot) {
        const RecordPtr* record = chunk ? &chunk->slots[offset] : nullptr;
        if (!record || !*record) continue;
        mutablePart(bucket.shards, bucket.shardOf((*record)->entityId()))
            .entries.push_back({(*record)->entityId(), slot});
      }
    }
    for (auto& group : bucket.shards.groups) {
      for (auto& shard : group->parts) {
        if (!shard) continue;
        std::sort(shard->entries.begin(), shard->entries.end(),
                  [](const ShardEntry& a, const ShardEntry& b) { return a.id < b.id; });
      }
    }
  }

  // Rewrites a bucket without holes, when removals left it mostly empty.
  void compact(Bucket& bucket) {
    std::vector<RecordPtr> live;
    live.reserve(bucket.liveCount);
    visitBucket(bucket, [&](const RecordPtr& record) { live.push_back(record); });
    bucket.chunks = {};
    bucket.slotCount = 0;
    for (auto& record : live) mutableSlot(bucket, bucket.slotCount++) = std::move(record);
    reindex(bucket, bucket.shardBits);
  }
};

RecordSet::Editor::Editor(RecordSet base) : state_(std::make_unique<State>()) {
  state_->base = std::move(base);
}

RecordSet::Editor::~Editor() = default;

RecordPtr RecordSet::Editor::find(std::string_view entityType, std::string_view entityId) const {
  const Bucket* bucket = state_->currentRoot().bucket(entityType);
  const RecordPtr* record = bucket ? bucket->find(entityId) : nullptr;
  return record ? *record : nullptr;
}

void RecordSet::Editor::put(RecordPtr record) {
  assert(record);
  Bucket& bucket = *state_->mutableBucket(record->entityType(), /*create=*/true);
  Shard& shard = state_->mutablePart(bucket.shards, bucket.shardOf(record->entityId()));
  auto it = std::lower_bound(shard.entries.begin(), shard.entries.end(), record->entityId(), byId);
  if (it != shard.entries.end() && it->id == record->entityId()) {
    RecordPtr& slot = state_->mutableSlot(bucket, it->slot);
    it->id = record->entityId();  // the view must point into the record that stays
    slot = std::move(record);
    return;
  }
  const uint32_t slot = bucket.slotCount++;
  shard.entries.insert(it, {record->entityId(), slot});
  state_->mutableSlot(bucket, slot) = std::move(record);
  ++bucket.liveCount;
  ++state_->root->size;
  if (bucket.liveCount > (kShardTarget << bucket.shardBits))
    state_->reindex(bucket, bucket.shardBits + 1);
}

bool RecordSet::Editor::remove(std::string_view entityType, std::string_view entityId) {
  const Bucket* current = state_->currentRoot().bucket(entityType);
  if (!current || !current->find(entityId)) return false;
  Bucket& bucket = *state_->mutableBucket(entityType, /*create=*/false);
  Shard& shard = state_->mutablePart(bucket.shards, bucket.shardOf(entityId));
  auto it = std::lower_bound(shard.entries.begin(), shard.entries.end(), entityId, byId);
  const uint32_t slot = it->slot;
  shard.entries.erase(it);  // before the record (and the text the entry points to) goes
  state_->mutableSlot(bucket, slot).reset();
  --bucket.liveCount;
  --state_->root->size;
  return true;
}

RecordSet RecordSet::Editor::finish() {
  if (!state_->root) return state_->base;
  Root& root = *state_->root;
  std::erase_if(root.buckets, [](const auto& bucket) { return bucket->liveCount == 0; });
  for (auto& bucket : root.buckets) {
    const uint32_t holes = bucket->slotCount - bucket->liveCount;
    if (bucket->owner == state_->token && holes > 4 * kChunkSize && holes > bucket->liveCount) {
      state_->compact(*bucket);
    }
  }
  return RecordSet{std::shared_ptr<const Root>(std::move(state_->root))};
}

RecordSet RecordSet::from(const std::vector<RecordPtr>& records) {
  // Built in one pass per type rather than record by record: opening a large school must
  // not pay for keeping the shards sorted at every insertion.
  std::vector<std::vector<const RecordPtr*>> byType;
  std::vector<std::string_view> types;
  for (const auto& record : records) {
    size_t index = 0;
    while (index < types.size() && types[index] != record->entityType()) ++index;
    if (index == types.size()) {
      types.push_back(record->entityType());
      byType.emplace_back();
    }
    byType[index].push_back(&record);
  }
  Editor editor{RecordSet()};
  Editor::State& state = *editor.state_;
  Root& root = state.mutableRoot();
  for (size_t index = 0; index < byType.size(); ++index) {
    Bucket& bucket = *state.mutableBucket(types[index], /*create=*/true);
    for (const RecordPtr* record : byType[index])
      state.mutableSlot(bucket, bucket.slotCount++) = *record;
    bucket.liveCount = bucket.slotCount;
    root.size += bucket.liveCount;
    uint32_t bits = 0;
    while (bucket.liveCount > (kShardTarget << bits)) ++bits;
    state.reindex(bucket, bits);
    for (const auto& group : bucket.shards.groups) {
      for (const auto& shard : group->parts) {
        if (!shard) continue;
        const auto& entries = shard->entries;
        auto same = [](const ShardEntry& a, const ShardEntry& b) { return a.id == b.id; };
        if (std::adjacent_find(entries.begin(), entries.end(), same) != entries.end()) {
          // A pair given twice: the later one replaces the earlier, as put() does.
          Editor oneByOne{RecordSet()};
          for (const auto& record : records) oneByOne.put(record);
          return oneByOne.finish();
        }
      }
    }
  }
  return editor.finish();
}

}  // namespace vantrel
