#include "records/record_set.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cassert>
#include <unordered_map>

namespace vantrel {
namespace {

// Records of a type live in fixed chunks of slots (list order, holes where a record was
// removed); the id → slot index is split into shards by hash. An edit copies only the
// chunks and shards it touches.
constexpr uint32_t kChunkSize = 256;
constexpr uint32_t kShardCount = 64;

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Chunk {
  std::array<RecordPtr, kChunkSize> slots;
};

struct Shard {
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> slotById;
};

uint32_t shardOf(std::string_view entityId) {
  // The high bits: the shard's own table uses the low ones.
  return static_cast<uint32_t>(TextHash{}(entityId) >> 58) % kShardCount;
}

}  // namespace

struct Bucket {
  std::string entityType;
  std::vector<std::shared_ptr<Chunk>> chunks;
  std::array<std::shared_ptr<Shard>, kShardCount> shards;
  uint32_t slotCount = 0;  // slots used, holes included
  uint32_t liveCount = 0;

  const uint32_t* slotOf(std::string_view entityId) const {
    const auto& shard = shards[shardOf(entityId)];
    if (!shard) return nullptr;
    auto it = shard->slotById.find(entityId);
    return it == shard->slotById.end() ? nullptr : &it->second;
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
  Editor editor{RecordSet()};
  for (const auto& record : records) editor.put(record);
  return editor.finish();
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
        if (previousRecord && !after.find(previousRecord->entityType, previousRecord->entityId)) {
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

  // What this edit already copied, per bucket index of `root`: those parts are private to
  // the edit and may be changed in place.
  struct Owned {
    std::vector<bool> chunks;
    std::bitset<kShardCount> shards;
  };
  std::unordered_map<const Bucket*, Owned> owned;

  Root& mutableRoot() {
    if (!root) root = std::make_shared<Root>(*base.root_);
    return *root;
  }

  const Root& currentRoot() const { return root ? *root : *base.root_; }

  // The bucket of a type, copied for this edit; null when absent and `create` is false.
  Bucket* mutableBucket(std::string_view entityType, bool create) {
    Root& target = mutableRoot();
    for (auto& bucket : target.buckets) {
      if (bucket->entityType != entityType) continue;
      if (!owned.count(bucket.get())) {
        bucket = std::make_shared<Bucket>(*bucket);
        owned[bucket.get()].chunks.assign(bucket->chunks.size(), false);
      }
      return bucket.get();
    }
    if (!create) return nullptr;
    auto bucket = std::make_shared<Bucket>();
    bucket->entityType = std::string(entityType);
    owned[bucket.get()];
    target.buckets.push_back(bucket);
    return bucket.get();
  }

  Shard& mutableShard(Bucket& bucket, uint32_t index) {
    Owned& mine = owned[&bucket];
    auto& shard = bucket.shards[index];
    if (!mine.shards.test(index)) {
      shard = shard ? std::make_shared<Shard>(*shard) : std::make_shared<Shard>();
      mine.shards.set(index);
    }
    return *shard;
  }

  RecordPtr& mutableSlot(Bucket& bucket, uint32_t slot) {
    Owned& mine = owned[&bucket];
    const uint32_t index = slot / kChunkSize;
    if (index >= bucket.chunks.size()) {
      bucket.chunks.push_back(std::make_shared<Chunk>());
      mine.chunks.resize(bucket.chunks.size(), false);
      mine.chunks[index] = true;
    } else if (!mine.chunks[index]) {
      bucket.chunks[index] = std::make_shared<Chunk>(*bucket.chunks[index]);
      mine.chunks[index] = true;
    }
    return bucket.chunks[index]->slots[slot % kChunkSize];
  }

  // Rewrites a bucket without holes, when removals left it mostly empty.
  static std::shared_ptr<Bucket> compacted(const Bucket& bucket) {
    auto fresh = std::make_shared<Bucket>();
    fresh->entityType = bucket.entityType;
    visitBucket(bucket, [&](const RecordPtr& record) {
      const uint32_t slot = fresh->slotCount++;
      if (slot % kChunkSize == 0) fresh->chunks.push_back(std::make_shared<Chunk>());
      fresh->chunks.back()->slots[slot % kChunkSize] = record;
      auto& shard = fresh->shards[shardOf(record->entityId)];
      if (!shard) shard = std::make_shared<Shard>();
      shard->slotById.emplace(record->entityId, slot);
    });
    fresh->liveCount = fresh->slotCount;
    return fresh;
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
  Bucket& bucket = *state_->mutableBucket(record->entityType, /*create=*/true);
  if (const uint32_t* slot = bucket.slotOf(record->entityId)) {
    state_->mutableSlot(bucket, *slot) = std::move(record);
    return;
  }
  const uint32_t slot = bucket.slotCount++;
  state_->mutableShard(bucket, shardOf(record->entityId)).slotById.emplace(record->entityId, slot);
  state_->mutableSlot(bucket, slot) = std::move(record);
  ++bucket.liveCount;
  ++state_->root->size;
}

bool RecordSet::Editor::remove(std::string_view entityType, std::string_view entityId) {
  const Bucket* current = state_->currentRoot().bucket(entityType);
  if (!current || !current->slotOf(entityId)) return false;
  Bucket& bucket = *state_->mutableBucket(entityType, /*create=*/false);
  Shard& shard = state_->mutableShard(bucket, shardOf(entityId));
  auto it = shard.slotById.find(entityId);
  state_->mutableSlot(bucket, it->second).reset();
  shard.slotById.erase(it);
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
    if (holes > kChunkSize && holes > bucket->liveCount) bucket = State::compacted(*bucket);
  }
  RecordSet result{std::shared_ptr<const Root>(std::move(state_->root))};
  state_->owned.clear();
  return result;
}

}  // namespace vantrel
