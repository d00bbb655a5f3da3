#include "binding/event_columns.h"

#include "binding/event_keys.h"
#include "binding/lua_versions.h"

namespace scorlane {

namespace {

// Appends without throwing: false when memory runs out.
bool Append(std::vector<EventRecord>& records, const EventRecord& record) noexcept {
  try {
    records.push_back(record);
    return true;
  } catch (...) {
    return false;
  }
}

// The row of `kind` that holds `key`, or null.
const FieldSpec* FieldOf(const KindSpec& kind, EventKey key) {
  for (int i = 0; i < kind.fieldCount; ++i) {
    if (kind.fields[i].key == key) return &kind.fields[i];
  }
  return nullptr;
}

// Time, delta and kind come first among the keys: every event has them.
constexpr int kEveryEventKeys = static_cast<int>(EventKey::kKind) + 1;

}  // namespace

LuaColumnOutput::LuaColumnOutput(lua_State* L, const EventStrings& strings, EventSlots slots,
                                 std::vector<EventRecord>* records)
    : LuaEventOutput(L, strings, slots), records_(*records) {}

void LuaColumnOutput::BeginTrack(int32_t number) {
  number_ = number;
  records_.clear();  // keeps its memory for the next track
}

void LuaColumnOutput::Event(const EventRecord& record) {
  if (!Append(records_, record)) {
    // Every frame between here and the protected call holds plain data.
    lua_pushliteral(L_, "not enough memory");
    lua_error(L_);
  }
}

void LuaColumnOutput::EndTrack() {
  // How many events have each field, and the index of the last: a column is
  // made at its final size, as an array where it is at least half full.
  int count[kEventKeyCount] = {};
  int last[kEventKeyCount] = {};
  const int events = static_cast<int>(records_.size());
  for (int i = 0; i < events; ++i) {
    const EventRecord& record = records_[i];
    const KindSpec& kind = SpecOf(record.kind);
    for (int f = 0; f < kind.fieldCount; ++f) {
      if (!FieldPresent(kind.fields[f], record)) continue;
      const int key = static_cast<int>(kind.fields[f].key);
      ++count[key];
      last[key] = i + 1;
    }
  }
  // Every track has its time, delta and kind columns, empty ones included.
  for (int key = 0; key < kEveryEventKeys; ++key) count[key] = last[key] = events;
  int columns = kEveryEventKeys;
  for (int key = kEveryEventKeys; key < kEventKeyCount; ++key) columns += count[key] > 0;
  lua_createtable(L_, 0, columns);
  for (int key = 0; key < kEventKeyCount; ++key) {
    if (key >= kEveryEventKeys && count[key] == 0) continue;
    strings_.Get(L_, key);
    PushColumn(static_cast<EventKey>(key), count[key], last[key]);
    lua_rawset(L_, -3);
  }
  lua_rawseti(L_, slots_.result, number_);
}

void LuaColumnOutput::PushColumn(EventKey key, int count, int last) const {
  const bool dense = count * 2 >= last;
  lua_createtable(L_, dense ? last : 0, dense ? 0 : count);
  const int events = static_cast<int>(records_.size());
  switch (key) {
    case EventKey::kTime:
      for (int i = 0; i < events; ++i) {
        PushWhole(L_, records_[i].time);
        lua_rawseti(L_, -2, i + 1);
      }
      return;
    case EventKey::kDelta:
      for (int i = 0; i < events; ++i) {
        PushWhole(L_, records_[i].delta);
        lua_rawseti(L_, -2, i + 1);
      }
      return;
    case EventKey::kKind:
      for (int i = 0; i < events; ++i) {
        strings_.Get(L_, kKindBase + static_cast<int>(records_[i].kind));
        lua_rawseti(L_, -2, i + 1);
      }
      return;
    default:
      for (int i = 0; i < last; ++i) {
        const EventRecord& record = records_[i];
        const FieldSpec* field = FieldOf(SpecOf(record.kind), key);
        if (field == nullptr || !FieldPresent(*field, record)) continue;
        strings_.PushField(L_, *field, record);
        lua_rawseti(L_, -2, i + 1);
      }
  }
}

}  // namespace scorlane
