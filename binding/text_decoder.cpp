#include "binding/text_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "binding/argument_errors.h"
#include "text/legacy_text.h"

namespace scorlane {

namespace {

// Decodes `size` bytes into a buffer that Lua owns, so that a memory error
// raised by Lua leaves nothing behind; the converter itself allocates nothing
// that outlives the call. Pushes the UTF-8 text, or nil.
void PushDecoded(lua_State* L, const LegacyEncoding& encoding, const uint8_t* bytes, size_t size) {
  if (size > (SIZE_MAX - 16) / 12) {  // no buffer of twice the capacity could be asked for
    lua_pushnil(L);
    return;
  }
  size_t capacity = LegacyDecodeCapacity(size);
  for (int attempt = 0; attempt < 2; ++attempt, capacity *= 2) {
    uint8_t* buffer = static_cast<uint8_t*>(lua_newuserdata(L, capacity));
    const DecodeResult result = DecodeLegacyText(encoding, bytes, size, buffer, capacity);
    if (result.status == DecodeStatus::kDecoded) {
      lua_pushlstring(L, reinterpret_cast<const char*>(buffer), result.written);
      return;
    }
    lua_pop(L, 1);
    if (result.status != DecodeStatus::kOutputTooSmall) break;
  }
  lua_pushnil(L);
}

// The decoding function: its upvalue is the encoding, static data.
int Decode(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) {
    RaiseExpected(L, 1, "decode", "string");
  }
  size_t size = 0;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(lua_tolstring(L, 1, &size));
  const auto* encoding = static_cast<const LegacyEncoding*>(lua_touserdata(L, lua_upvalueindex(1)));
  PushDecoded(L, *encoding, bytes, size);
  return 1;
}

}  // namespace

int PushTextDecoder(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) {
    RaiseExpected(L, 1, "decoder", "string");
  }
  size_t length = 0;
  const char* name = lua_tolstring(L, 1, &length);
  const LegacyEncoding* encoding = FindLegacyEncoding(name, length);
  if (encoding == nullptr) {
    lua_pushnil(L);
    lua_pushfstring(L, "scorlane.decoder: unknown encoding '%s'", name);
    return 2;
  }
  uint8_t none = 0;
  if (DecodeLegacyText(*encoding, &none, 0, &none, 1).status == DecodeStatus::kUnavailable) {
    lua_pushnil(L);
    lua_pushfstring(L, "scorlane.decoder: this system cannot convert '%s'", name);
    return 2;
  }
  lua_pushlightuserdata(L, const_cast<LegacyEncoding*>(encoding));
  lua_pushcclosure(L, Decode, 1);
  return 1;
}

}  // namespace scorlane
