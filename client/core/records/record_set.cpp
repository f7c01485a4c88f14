#include "records/record_set.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>

namespace vantrel {
namespace {

// Records of a type live in fixed chunks of slots, in list order, with holes where a
// record was removed. The id → slot index is split into shards by hash: sorted arrays of
// (id, slot) whose ids point into the records themselves, so copying a shard is one
// memcpy. The number of shards doubles as the type grows, keeping shards small.
//
// An edit copies only the chunks and shards it touches. Each editor has a token; a part
// carrying the editor's token was made by that edit and is still private to it, so the
// edit may change it in place. Published parts carry tokens no editor will ever hold again.
constexpr uint32_t kChunkSize = 512;
constexpr uint32_t kShardTarget = 1024;  // entries per shard before the shards double

std::atomic<uint64_t> nextEditToken{1};

struct Chunk {
  uint64_t owner = 0;
  std::array<RecordPtr, kChunkSize> slots;
};

struct ShardEntry {
  std::string_view id;  // the entityId of the record in `slot`
  uint32_t slot;
};

struct Shard {
  uint64_t owner = 0;
  std::vector<ShardEntry> entries;  // sorted by id

  std::vector<ShardEntry>::const_iterator find(std::string_view id) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), id,
                               [](const ShardEntry& entry, std::string_view key) { return entry.id < key; });
    return it != entries.end() && it->id == id ? it : entries.end();
  }
};

uint64_t hashOf(std::string_view entityId) { return std::hash<std::string_view>{}(entityId); }

}  // namespace

struct Bucket {
  uint64_t owner = 0;
  std::string entityType;
  std::vector<std::shared_ptr<Chunk>> chunks;
  std::vector<std::shared_ptr<Shard>> shards;  // a power of two of them; null when empty
  uint32_t shardBits = 0;
  uint32_t slotCount = 0;  // slots used, holes included
  uint32_t liveCount = 0;

  uint32_t shardOf(std::string_view entityId) const {
    return shardBits == 0 ? 0 : static_cast<uint32_t>(hashOf(entityId) >> (64 - shardBits));
  }
  const uint32_t* slotOf(std::string_view entityId) const {
    if (shards.empty()) return nullptr;
    const auto& shard = shards[shardOf(entityId)];
    if (!shard) return nullptr;
    auto it = shard->find(entityId);
    return it == shard->entries.end() ? nullptr : &it->slot;
  }
  const RecordPtr& at(uint32_t slot) const { return chunks[slot / kChunkSize]->slots[slot % kChunkSize]; }
};

struct RecordSet::Root {
  std::vector<std::shared_ptr<Bucket>> buckets;  // order of first appearance
  size_t size = 0;

  const Bucket* bucket(std::string_view entityType) const {
    for (const auto& bucket : buckets) {
      if (bucket->entityType == entityType) return bucket.get();
    }
    return nullptr;
  }
};

RecordSet::RecordSet() : root_(std::make_shared<const Root>()) {}

size_t RecordSet::size() const { return root_->size; }

RecordPtr RecordSet::find(std::string_view entityType, std::string_view entityId) const {
  const Bucket* bucket = root_->bucket(entityType);
  if (!bucket) return nullptr;
  const uint32_t* slot = bucket->slotOf(entityId);
  return slot ? bucket->at(*slot) : nullptr;
}

namespace {

template <typename Visit>
void visitBucket(const Bucket& bucket, Visit&& visit) {
  for (uint32_t slot = 0; slot < bucket.slotCount; ++slot) {
    const RecordPtr& record = bucket.at(slot);
    if (record) visit(record);
  }
}

}  // namespace

std::vector<RecordPtr> RecordSet::ofType(std::string_view entityType) const {
  std::vector<RecordPtr> records;
  const Bucket* bucket = root_->bucket(entityType);
  if (!bucket) return records;
  records.reserve(bucket->liveCount);
  visitBucket(*bucket, [&](const RecordPtr& record) { records.push_back(record); });
  return records;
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

RecordSet RecordSet::from(const std::vector<RecordPtr>& records) {
  // Built in one pass per type rather than record by record: opening a large school must
  // not pay for keeping the shards sorted at every insertion.
  auto root = std::make_shared<Root>();
  std::vector<std::vector<RecordPtr>> byType;
  for (const auto& record : records) {
    size_t index = 0;
    while (index < root->buckets.size() && root->buckets[index]->entityType != record->entityType()) ++index;
    if (index == root->buckets.size()) {
      root->buckets.push_back(std::make_shared<Bucket>());
      root->buckets.back()->entityType = record->entityType();
      byType.emplace_back();
    }
    byType[index].push_back(record);
  }
  for (size_t index = 0; index < byType.size(); ++index) {
    Bucket& bucket = *root->buckets[index];
    const auto& list = byType[index];
    uint32_t bits = 0;
    while (list.size() > (size_t{kShardTarget} << bits)) ++bits;
    bucket.shardBits = bits;
    bucket.shards.resize(size_t{1} << bits);
    for (const auto& record : list) {
      const uint32_t slot = bucket.slotCount++;
      if (slot % kChunkSize == 0) bucket.chunks.push_back(std::make_shared<Chunk>());
      bucket.chunks.back()->slots[slot % kChunkSize] = record;
      auto& shard = bucket.shards[bucket.shardOf(record->entityId())];
      if (!shard) shard = std::make_shared<Shard>();
      shard->entries.push_back({record->entityId(), slot});
    }
    bucket.liveCount = bucket.slotCount;
    for (auto& shard : bucket.shards) {
      if (!shard) continue;
      auto& entries = shard->entries;
      std::sort(entries.begin(), entries.end(), [](const ShardEntry& a, const ShardEntry& b) { return a.id < b.id; });
      const bool duplicates = std::adjacent_find(entries.begin(), entries.end(), [](const ShardEntry& a, const ShardEntry& b) {
                                return a.id == b.id;
                              }) != entries.end();
      if (duplicates) {
        // A pair given twice: the later one replaces the earlier, as put() does.
        Editor editor{RecordSet()};
        for (const auto& record : records) editor.put(record);
        return editor.finish();
      }
    }
    root->size += list.size();
  }
  return RecordSet{std::shared_ptr<const Root>(std::move(root))};
}

void RecordSet::diff(const RecordSet& before, const RecordSet& after,
                     const std::function<void(const RecordPtr&)>& changed,
                     const std::function<void(const RecordPtr&)>& removed) {
  if (before.sameAs(after)) return;
  for (const auto& bucket : after.root_->buckets) {
    const Bucket* old = before.root_->bucket(bucket->entityType);
    if (old == bucket.get()) continue;
    if (!old) {
      visitBucket(*bucket, changed);
      continue;
    }
    const size_t chunks = std::max(bucket->chunks.size(), old->chunks.size());
    for (size_t index = 0; index < chunks; ++index) {
      const Chunk* now = index < bucket->chunks.size() ? bucket->chunks[index].get() : nullptr;
      const Chunk* was = index < old->chunks.size() ? old->chunks[index].get() : nullptr;
      if (now == was) continue;
      for (uint32_t slot = 0; slot < kChunkSize; ++slot) {
        const RecordPtr* current = now ? &now->slots[slot] : nullptr;
        const RecordPtr* previous = was ? &was->slots[slot] : nullptr;
        const Record* currentRecord = current ? current->get() : nullptr;
        const Record* previousRecord = previous ? previous->get() : nullptr;
        if (currentRecord == previousRecord) continue;
        if (currentRecord) changed(*current);
        if (previousRecord && !after.find(previousRecord->entityType(), previousRecord->entityId())) {
          removed(*previous);
        }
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

  // The bucket of a type, private to this edit; null when absent and `create` is false.
  Bucket* mutableBucket(std::string_view entityType, bool create) {
    Root& target = mutableRoot();
    for (auto& bucket : target.buckets) {
      if (bucket->entityType != entityType) continue;
      if (bucket->owner != token) {
        bucket = std::make_shared<Bucket>(*bucket);
        bucket->owner = token;
      }
      return bucket.get();
    }
    if (!create) return nullptr;
    auto bucket = std::make_shared<Bucket>();
    bucket->owner = token;
    bucket->entityType = std::string(entityType);
    bucket->shards.resize(1);
    target.buckets.push_back(bucket);
    return bucket.get();
  }

  Shard& mutableShard(Bucket& bucket, uint32_t index) {
    auto& shard = bucket.shards[index];
    if (!shard || shard->owner != token) {
      shard = shard ? std::make_shared<Shard>(*shard) : std::make_shared<Shard>();
      shard->owner = token;
    }
    return *shard;
  }

  RecordPtr& mutableSlot(Bucket& bucket, uint32_t slot) {
    const uint32_t index = slot / kChunkSize;
    if (index >= bucket.chunks.size()) {
      bucket.chunks.push_back(std::make_shared<Chunk>());
      bucket.chunks.back()->owner = token;
    } else if (bucket.chunks[index]->owner != token) {
      bucket.chunks[index] = std::make_shared<Chunk>(*bucket.chunks[index]);
      bucket.chunks[index]->owner = token;
    }
    return bucket.chunks[index]->slots[slot % kChunkSize];
  }

  // Rebuilds the index of a bucket with `bits` shard bits (list order is kept).
  void reindex(Bucket& bucket, uint32_t bits) {
    bucket.shardBits = bits;
    bucket.shards.assign(size_t{1} << bits, nullptr);
    visitSlots(bucket, [&](uint32_t slot, const RecordPtr& record) {
      mutableShard(bucket, bucket.shardOf(record->entityId())).entries.push_back({record->entityId(), slot});
    });
    for (auto& shard : bucket.shards) {
      if (!shard) continue;
      std::sort(shard->entries.begin(), shard->entries.end(),
                [](const ShardEntry& a, const ShardEntry& b) { return a.id < b.id; });
    }
  }

  template <typename Visit>
  static void visitSlots(const Bucket& bucket, Visit&& visit) {
    for (uint32_t slot = 0; slot < bucket.slotCount; ++slot) {
      const RecordPtr& record = bucket.at(slot);
      if (record) visit(slot, record);
    }
  }

  // Rewrites a bucket without holes, when removals left it mostly empty.
  void compact(Bucket& bucket) {
    std::vector<RecordPtr> live;
    live.reserve(bucket.liveCount);
    visitSlots(bucket, [&](uint32_t, const RecordPtr& record) { live.push_back(record); });
    bucket.chunks.clear();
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
  if (!bucket) return nullptr;
  const uint32_t* slot = bucket->slotOf(entityId);
  return slot ? bucket->at(*slot) : nullptr;
}

void RecordSet::Editor::put(RecordPtr record) {
  assert(record);
  Bucket& bucket = *state_->mutableBucket(record->entityType(), /*create=*/true);
  Shard& shard = state_->mutableShard(bucket, bucket.shardOf(record->entityId()));
  auto it = std::lower_bound(shard.entries.begin(), shard.entries.end(), std::string_view(record->entityId()),
                             [](const ShardEntry& entry, std::string_view key) { return entry.id < key; });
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
  if (bucket.liveCount > (kShardTarget << bucket.shardBits)) state_->reindex(bucket, bucket.shardBits + 1);
}

bool RecordSet::Editor::remove(std::string_view entityType, std::string_view entityId) {
  const Bucket* current = state_->currentRoot().bucket(entityType);
  if (!current || !current->slotOf(entityId)) return false;
  Bucket& bucket = *state_->mutableBucket(entityType, /*create=*/false);
  Shard& shard = state_->mutableShard(bucket, bucket.shardOf(entityId));
  auto it = std::lower_bound(shard.entries.begin(), shard.entries.end(), entityId,
                             [](const ShardEntry& entry, std::string_view key) { return entry.id < key; });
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
    if (bucket->owner == state_->token && holes > kChunkSize && holes > bucket->liveCount) {
      state_->compact(*bucket);
    }
  }
  return RecordSet{std::shared_ptr<const Root>(std::move(state_->root))};
}

}  // namespace vantrel
