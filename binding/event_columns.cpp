#include "binding/event_columns.h"

#include "binding/event_keys.h"
#include "binding/lua_versions.h"
#include "reader/event_sink.h"
#include "reader/event_walk.h"

namespace scorlane {

namespace {

// Time, delta and kind come first among the keys: every event has them.
constexpr int kEveryEventKeys = static_cast<int>(EventKey::kKind) + 1;

// Each track's counts, for CountColumns. Its vector may throw on growth.
class ColumnCounter {
 public:
  explicit ColumnCounter(std::vector<TrackColumnCounts>* tracks) : tracks_(*tracks) {}

  void Header(const scorlane::Header&) {}
  void BeginTrack(int32_t) { tracks_.emplace_back(); }
  void Event(const EventRecord& record) {
    TrackColumnCounts& track = tracks_.back();
    const int32_t index = ++track.events;
    const KindSpec& kind = SpecOf(record.kind);
    for (int f = 0; f < kind.fieldCount; ++f) {
      if (!FieldPresent(kind.fields[f], record)) continue;
      const int key = static_cast<int>(kind.fields[f].key);
      ++track.count[key];
      track.last[key] = index;
    }
  }
  void EndTrack() {
    TrackColumnCounts& track = tracks_.back();
    for (int key = 0; key < kEveryEventKeys; ++key) track.count[key] = track.last[key] = track.events;
  }
  void UnknownChunk(const uint8_t*, const uint8_t*, size_t, int32_t) {}
  void Problem(EventProblem, int32_t, size_t) {}

 private:
  std::vector<TrackColumnCounts>& tracks_;
};

// The highest stack index a column may keep: every C function may use
// LUA_MINSTACK slots above its argument (the build's one). Three values at most
// stand above the columns: a column being made, its key and a copy; a value and
// a column from the list; a problem found mid-track, with a key and a value.
constexpr int kHighestColumnSlot = 1 + LUA_MINSTACK - 3;

}  // namespace

bool CountColumns(const uint8_t* bytes, size_t size,
                  std::vector<TrackColumnCounts>* tracks) noexcept {
  try {
    ColumnCounter counter(tracks);
    EventRecordSink<ColumnCounter> sink(counter, bytes, size);
    WalkEvents(bytes, size, sink);
    return true;
  } catch (...) {
    return false;
  }
}

LuaColumnOutput::LuaColumnOutput(lua_State* L, const EventStrings& strings, EventSlots slots,
                                 const std::vector<TrackColumnCounts>& counts)
    : LuaEventOutput(L, strings, slots), counts_(counts) {}

void LuaColumnOutput::BeginTrack(int32_t number) {
  number_ = number;
  index_ = 0;
  // The first walk counted every track the second one reads.
  if (trackIndex_ >= counts_.size()) {
    lua_pushliteral(L_, "the tracks' counts are missing");
    lua_error(L_);
  }
  const TrackColumnCounts& counts = counts_[trackIndex_++];
  top_ = lua_gettop(L_);
  int columns = kEveryEventKeys;
  for (int key = kEveryEventKeys; key < kEventKeyCount; ++key) columns += counts.count[key] > 0;
  lua_createtable(L_, 0, columns);
  lua_createtable(L_, kEventKeyCount, 0);
  list_ = top_ + 2;
  for (int key = 0; key < kEventKeyCount; ++key) {
    // Time, delta and kind are there in every track, an empty one included.
    if (key >= kEveryEventKeys && counts.count[key] == 0) continue;
    // At its final size: an array where it is at least half full.
    const int32_t count = counts.count[key];
    const int32_t last = counts.last[key];
    const bool dense = count * 2 >= last;
    lua_createtable(L_, dense ? last : 0, dense ? 0 : count);
    strings_.Get(L_, key);
    lua_pushvalue(L_, -2);
    lua_rawset(L_, top_ + 1);  // track[key] = column
    if (lua_gettop(L_) <= kHighestColumnSlot) {
      slot_[key] = lua_gettop(L_);
    } else {
      slot_[key] = 0;
      lua_rawseti(L_, list_, key + 1);
    }
  }
}

void LuaColumnOutput::Event(const EventRecord& record) {
  ++index_;
  PushWhole(L_, record.time);
  Put(EventKey::kTime);
  PushWhole(L_, record.delta);
  Put(EventKey::kDelta);
  strings_.Get(L_, kKindBase + static_cast<int>(record.kind));
  Put(EventKey::kKind);
  const KindSpec& kind = SpecOf(record.kind);
  for (int f = 0; f < kind.fieldCount; ++f) {
    const FieldSpec& field = kind.fields[f];
    if (!FieldPresent(field, record)) continue;
    strings_.PushField(L_, field, record);
    Put(field.key);
  }
}

void LuaColumnOutput::Put(EventKey key) {
  const int slot = slot_[static_cast<int>(key)];
  if (slot != 0) {
    lua_rawseti(L_, slot, index_);
    return;
  }
  lua_rawgeti(L_, list_, static_cast<int>(key) + 1);
  lua_insert(L_, -2);
  lua_rawseti(L_, -2, index_);
  lua_pop(L_, 1);
}

void LuaColumnOutput::EndTrack() {
  lua_settop(L_, top_ + 1);
  lua_rawseti(L_, slots_.result, number_);
}

}  // namespace scorlane
