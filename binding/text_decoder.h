// decoder(encoding): a Lua function that decodes texts of a legacy encoding
// (Shift-JIS, GBK, Windows-1251 ...) to UTF-8, for scorlane.utf8 and
// scorlane.lyrics.
#ifndef SCORLANE_BINDING_TEXT_DECODER_H_
#define SCORLANE_BINDING_TEXT_DECODER_H_

struct lua_State;

namespace scorlane {

// decoder(name): the decoding function, or nil and a message when the name is
// no encoding this library knows or the platform cannot convert it. The
// function gives the text as UTF-8, or nil when its bytes are not text of
// that encoding.
int PushTextDecoder(lua_State* L);

}  // namespace scorlane

#endif  // SCORLANE_BINDING_TEXT_DECODER_H_
