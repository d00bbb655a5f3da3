#include "binding/player_binding.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "binding/argument_errors.h"
#include "binding/object_box.h"
#include "binding/option_values.h"
#include "binding/song_call.h"
#include "reader/load_failure.h"
#include "synth/make_player.h"
#include "synth/player.h"

namespace scorlane {

namespace {

constexpr char kMetatable[] = "scorlane.player";
constexpr size_t kWavHeaderBytes = 44;

// --- Reading the options ---------------------------------------------------

// Reads the options table at 2 into `request`. Raises the argument error for
// a misspelt key, a value of the wrong type or out of range, and for no
// SoundFont or two.
void ReadOptions(lua_State* L, const char* function, PlayerRequest* request) {
  if (!lua_istable(L, 2)) RaiseExpected(L, 2, function, "table of options");
  PlayerSettings& settings = request->settings;
  lua_pushnil(L);
  while (lua_next(L, 2) != 0) {
    const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
    size_t size = 0;
    if (std::strcmp(key, "soundfont") == 0) {
      request->soundFont.path = StringOption(L, 2, function, key, &size);
    } else if (std::strcmp(key, "soundfontbytes") == 0) {
      request->soundFont.bytes =
          reinterpret_cast<const uint8_t*>(StringOption(L, 2, function, key, &size));
      request->soundFont.size = size;
    } else if (std::strcmp(key, "library") == 0) {
      request->library = StringOption(L, 2, function, key, &size);
    } else if (std::strcmp(key, "rate") == 0) {
      // FluidSynth's own range of rates.
      settings.rate = NumberOption(L, 2, function, key, 8000, 96000, true);
    } else if (std::strcmp(key, "gain") == 0) {
      settings.gain = NumberOption(L, 2, function, key, 0, 10, false);
    } else if (std::strcmp(key, "polyphony") == 0) {
      settings.polyphony = static_cast<int>(NumberOption(L, 2, function, key, 1, 65535, true));
    } else if (std::strcmp(key, "speed") == 0) {
      settings.speed = NumberOption(L, 2, function, key, kSlowestSpeed, kFastestSpeed, false);
    } else if (std::strcmp(key, "reverb") == 0) {
      settings.reverb = BooleanOption(L, 2, function, key);
    } else if (std::strcmp(key, "chorus") == 0) {
      settings.chorus = BooleanOption(L, 2, function, key);
    } else {
      RaiseBadArgument(
          L, 2, function,
          lua_pushfstring(L, "unknown option '%s'; the options are soundfont, soundfontbytes, "
                             "rate, gain, polyphony, speed, reverb, chorus and library",
                          lua_type(L, -2) == LUA_TSTRING ? key : luaL_typename(L, -2)));
    }
    lua_pop(L, 1);
  }
  if ((request->soundFont.path == nullptr) == (request->soundFont.bytes == nullptr)) {
    RaiseBadArgument(L, 2, function,
                     "give one SoundFont: soundfont = its path, or soundfontbytes = its bytes");
  }
}

// --- The userdata ------------------------------------------------------------

Player& CheckPlayer(lua_State* L, const char* method) {
  return *static_cast<Player*>(CheckOpenBox(L, kMetatable, method, "player"));
}

int Close(lua_State* L) {
  void** box = CheckBox(L, kMetatable);
  delete static_cast<Player*>(*box);
  *box = nullptr;
  return 0;
}

void PushFrames(lua_State* L, const Player& player, uint64_t frames) {
  lua_pushnumber(L, static_cast<lua_Number>(frames) / player.rate());
}

// render(frames [, form]): the next frames as 16-bit stereo, as a string
// ("string", the default), a WAV file's bytes ("wav"), or a pointer to the
// player's own buffer and its size in bytes ("pointer"), good until the next
// call: what LÖVE's Source:queue takes without a copy.
int Render(lua_State* L) {
  Player& player = CheckPlayer(L, "render");
  const lua_Number frames =
      CheckNumberIn(L, 2, 2, "render", "frames", 0, Player::kMostFramesPerCall, true);
  const char* form = luaL_optstring(L, 3, "string");
  const bool wav = std::strcmp(form, "wav") == 0;
  const bool pointer = std::strcmp(form, "pointer") == 0;
  if (!wav && !pointer && std::strcmp(form, "string") != 0) {
    RaiseBadArgument(L, 3, "render",
                     lua_pushfstring(L, "form is 'string', 'pointer' or 'wav', not '%s'", form));
  }
  const size_t count = static_cast<size_t>(frames);
  const size_t before = wav ? kWavHeaderBytes / 2 : 0;
  int16_t* out = nullptr;
  try {
    out = player.Output(count, before);
  } catch (...) {
    return PushNilAndReason(L, "not enough memory");
  }
  player.Render(out + before, count);
  const size_t bytes = count * 4;
  if (pointer) {
    lua_pushlightuserdata(L, out);
    lua_pushnumber(L, static_cast<lua_Number>(bytes));
    return 2;
  }
  if (wav) {
    uint8_t* header = reinterpret_cast<uint8_t*>(out);
    const auto put = [header](size_t at, uint32_t value, size_t size) {
      for (size_t i = 0; i < size; ++i) header[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    const uint32_t rate = static_cast<uint32_t>(player.rate());
    std::memcpy(header, "RIFF\0\0\0\0WAVEfmt ", 16);
    put(4, static_cast<uint32_t>(36 + bytes), 4);
    put(16, 16, 4);         // the format chunk's size
    put(20, 1, 2);          // PCM
    put(22, 2, 2);          // channels
    put(24, rate, 4);
    put(28, rate * 4, 4);   // bytes per second
    put(32, 4, 2);          // bytes per frame
    put(34, 16, 2);         // bits per sample
    std::memcpy(header + 36, "data", 4);
    put(40, static_cast<uint32_t>(bytes), 4);
  }
  lua_pushlstring(L, reinterpret_cast<const char*>(out), bytes + before * 2);
  return 1;
}

// seek(seconds): plays on from there. Before the start is the start; past the
// end is silence.
int Seek(lua_State* L) {
  Player& player = CheckPlayer(L, "seek");
  const lua_Number seconds = luaL_checknumber(L, 2);
  if (seconds != seconds) RaiseBadArgument(L, 2, "seek", "seconds is not a number (NaN)");
  const double frame = std::floor(seconds * player.rate() + 0.5);
  constexpr double kLast = 9007199254740992.0;  // 2^53
  player.Seek(frame <= 0 ? 0 : static_cast<uint64_t>(frame < kLast ? frame : kLast));
  return 0;
}

// time([queued]): the song's seconds being heard: where the frames rendered
// reach, less the `queued` frames still waiting in the host's audio queue.
int Time(lua_State* L) {
  Player& player = CheckPlayer(L, "time");
  const lua_Number queued = luaL_optnumber(L, 2, 0);
  lua_pushnumber(L, player.SongFrameHeard(queued) / player.rate());
  return 1;
}

// speed([x]): sets the song's seconds per second heard, from the next frame
// rendered; gives the speed in force.
int Speed(lua_State* L) {
  Player& player = CheckPlayer(L, "speed");
  if (!lua_isnoneornil(L, 2)) {
    player.SetSpeed(CheckNumberIn(L, 2, 2, "speed", "speed", kSlowestSpeed, kFastestSpeed, false));
  }
  lua_pushnumber(L, player.speed());
  return 1;
}

int Length(lua_State* L) {
  Player& player = CheckPlayer(L, "length");
  PushFrames(L, player, player.endFrame());
  return 1;
}

int Rate(lua_State* L) {
  lua_pushnumber(L, CheckPlayer(L, "rate").rate());
  return 1;
}

int Tracks(lua_State* L) {
  lua_pushinteger(L, CheckPlayer(L, "tracks").trackCount());
  return 1;
}

// The track or channel at 2 and 3 ("track", 2 or "channel", 9): returns the
// number, and whether it is a track. Raises the argument error for one the
// song does not have.
int CheckPart(lua_State* L, const Player& player, const char* method, bool* track) {
  const char* what = luaL_checkstring(L, 2);
  *track = std::strcmp(what, "track") == 0;
  if (!*track && std::strcmp(what, "channel") != 0) {
    RaiseBadArgument(L, 2, method, lua_pushfstring(L, "'track' or 'channel' expected, got '%s'", what));
  }
  if (!*track) {
    return static_cast<int>(CheckNumberIn(L, 3, 3, method, "channel", 0, Player::kChannels - 1, true));
  }
  const lua_Number number = luaL_checknumber(L, 3);
  const int most = player.trackCount();
  if (!(number >= 1 && number <= most) || number != std::floor(number)) {
    RaiseBadArgument(L, 3, method,
                     lua_pushfstring(L, "no track %s: the song has %d", lua_tostring(L, 3), most));
  }
  return static_cast<int>(number);
}

// mute(what, number [, muted]): mutes ("track", 2) or unmutes (…, false).
int Mute(lua_State* L) {
  Player& player = CheckPlayer(L, "mute");
  bool track = false;
  const int number = CheckPart(L, player, "mute", &track);
  const bool muted = lua_isnoneornil(L, 4) || lua_toboolean(L, 4);
  if (track) {
    player.MuteTrack(number, muted);
  } else {
    player.MuteChannel(number, muted);
  }
  return 0;
}

// volume(what, number, volume): 1 as the song has it, 0 silent.
int Volume(lua_State* L) {
  Player& player = CheckPlayer(L, "volume");
  bool track = false;
  const int number = CheckPart(L, player, "volume", &track);
  // 0 silent, 1 as the song has it.
  const lua_Number volume = CheckNumberIn(L, 4, 4, "volume", "volume", 0, 100, false);
  if (track) {
    player.SetTrackVolume(number, volume);
  } else {
    player.SetChannelVolume(number, volume);
  }
  return 0;
}

const luaL_Reg kMethods[] = {
    {"render", Render}, {"seek", Seek},     {"time", Time},     {"length", Length},
    {"rate", Rate},     {"tracks", Tracks}, {"mute", Mute},     {"volume", Volume},
    {"speed", Speed},   {"close", Close},   {nullptr, nullptr},
};

const ObjectKind kPlayerKind = {kMetatable, kMethods, Close};

// Makes the box first, under protection, then the player in C++: once the
// player exists, the only Lua left is storing a pointer.
int PushPlayer(lua_State* L, const PlayerRequest& request) {
  if (!PushEmptyBox(L, kPlayerKind)) return PushNilAndReason(L, "not enough memory");
  Reason reason;
  Player* player = MakePlayer(request, reason);
  if (player == nullptr) {
    lua_pop(L, 1);
    return PushNilAndReason(L, reason);
  }
  *static_cast<void**>(lua_touserdata(L, -1)) = player;
  return 1;
}

}  // namespace

// player(path, options): a player of the named MIDI file, or nil and why.
int NewPlayer(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) RaiseExpected(L, 1, "player", "string");
  PlayerRequest request;
  request.songPath = lua_tostring(L, 1);
  ReadOptions(L, "player", &request);
  return PushPlayer(L, request);
}

// playerbytes(data, options): a player of the MIDI file those bytes are.
int NewPlayerOfBytes(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) RaiseExpected(L, 1, "playerbytes", "string");
  PlayerRequest request;
  request.songBytes = reinterpret_cast<const uint8_t*>(lua_tolstring(L, 1, &request.songSize));
  ReadOptions(L, "playerbytes", &request);
  return PushPlayer(L, request);
}

}  // namespace scorlane
