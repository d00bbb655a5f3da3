// The legacy encodings that MIDI files use, under the names people give them.
#include <cctype>
#include <cstring>

#include "text/legacy_text.h"

namespace scorlane {

namespace {

struct NamedEncoding {
  const char* name;  // lower case, without "-", "_" or spaces
  LegacyEncoding encoding;
};

// Shift-JIS is read as Windows' superset (cp932), as the Japanese files made
// on Windows need; Korean as cp949 (a superset of EUC-KR); Big5 as cp950.
const NamedEncoding kEncodings[] = {
    {"shiftjis", {"CP932", 932}},     {"sjis", {"CP932", 932}},
    {"cp932", {"CP932", 932}},        {"windows31j", {"CP932", 932}},
    {"eucjp", {"EUC-JP", 20932}},     {"gbk", {"GBK", 936}},
    {"cp936", {"GBK", 936}},          {"gb2312", {"GBK", 936}},
    {"gb18030", {"GB18030", 54936}},  {"big5", {"CP950", 950}},
    {"cp950", {"CP950", 950}},        {"euckr", {"CP949", 949}},
    {"cp949", {"CP949", 949}},        {"uhc", {"CP949", 949}},
    {"cp1250", {"CP1250", 1250}},     {"windows1250", {"CP1250", 1250}},
    {"cp1251", {"CP1251", 1251}},     {"windows1251", {"CP1251", 1251}},
    {"cp1252", {"CP1252", 1252}},     {"windows1252", {"CP1252", 1252}},
    {"cp1253", {"CP1253", 1253}},     {"windows1253", {"CP1253", 1253}},
    {"cp1254", {"CP1254", 1254}},     {"windows1254", {"CP1254", 1254}},
    {"cp1255", {"CP1255", 1255}},     {"windows1255", {"CP1255", 1255}},
    {"cp1256", {"CP1256", 1256}},     {"windows1256", {"CP1256", 1256}},
    {"cp1257", {"CP1257", 1257}},     {"windows1257", {"CP1257", 1257}},
    {"cp1258", {"CP1258", 1258}},     {"windows1258", {"CP1258", 1258}},
    {"cp874", {"CP874", 874}},        {"windows874", {"CP874", 874}},
    {"tis620", {"CP874", 874}},       {"cp866", {"CP866", 866}},
    {"koi8r", {"KOI8-R", 20866}},     {"koi8u", {"KOI8-U", 21866}},
    {"latin1", {"ISO-8859-1", 28591}}, {"iso88591", {"ISO-8859-1", 28591}},
    {"iso88592", {"ISO-8859-2", 28592}}, {"iso88595", {"ISO-8859-5", 28595}},
    {"iso88597", {"ISO-8859-7", 28597}}, {"iso885915", {"ISO-8859-15", 28605}},
};

// Longer than any name above, once normalised.
constexpr size_t kLongestName = 16;

}  // namespace

const LegacyEncoding* FindLegacyEncoding(const char* name, size_t length) {
  char normal[kLongestName + 1];
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '-' || c == '_' || c == ' ') continue;
    if (used == kLongestName) return nullptr;
    normal[used++] = static_cast<char>(std::tolower(c));
  }
  normal[used] = '\0';
  for (const NamedEncoding& entry : kEncodings) {
    if (std::strcmp(entry.name, normal) == 0) return &entry.encoding;
  }
  return nullptr;
}

size_t LegacyDecodeCapacity(size_t size) {
  // UTF-16 of at most one unit per byte behind at most three bytes of UTF-8
  // per unit (a surrogate pair, two units, gives four): room for both.
  return size * 6 + 16;
}

}  // namespace scorlane
