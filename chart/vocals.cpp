// A vocals part (PART VOCALS, or a harmony HARM1-3): its sung notes, each
// with its pitch and syllable, its phrases, star power and percussion.
//
// Notes 36-84 are pitches (C2-C6); a note's syllable is the lyric (or text)
// on its start tick, text in brackets being an event and no syllable. 105 and
// 106 mark phrases, 116 star power, 96 shown and 97 hidden percussion.
// The marks of a syllable: - joins the next syllable; = shows a hyphen, then
// joins; + alone slides from the note before; # and * unpitched, ^ unpitched
// and lenient; % a range change; $ hidden; § two syllables sung as one
// (shown as ‿); _ a space; / splits a static lyric line.
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "chart/chart_texts.h"
#include "chart/parts.h"

namespace scorlane {
namespace chart {

namespace {

constexpr int kLowest = 36, kHighest = 84;
constexpr int kPhrase = 105, kPhrase2 = 106, kStarPower = 116;
constexpr int kPercussion = 96, kHiddenPercussion = 97;

// Replaces every `from` in `text` with `to`.
void ReplaceAll(std::string* text, const char* from, const char* to) {
  const size_t fromLength = std::strlen(from), toLength = std::strlen(to);
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + toLength)) {
    text->replace(at, fromLength, to);
  }
}

// The syllable `raw` read into `note`: its text to show and its marks.
void ReadSyllable(const std::string& raw, SungNote* note) {
  note->raw = raw;
  std::string text = raw;
  if (text.find('$') != std::string::npos) {
    note->hidden = true;
    ReplaceAll(&text, "$", "");
  }
  if (text == "+") {
    note->slide = note->joined = true;
    note->syllable.clear();
    return;
  }
  size_t end = text.size();
  while (end > 0 && std::strchr("-=#^*%/", text[end - 1]) != nullptr && text[end - 1] != '\0') --end;
  const std::string ending = text.substr(end);
  text.resize(end);
  const auto marked = [&](char mark) { return ending.find(mark) != std::string::npos; };
  if (marked('%')) note->rangeShift = true;
  if (marked('#') || marked('*')) note->unpitched = true;
  if (marked('^')) note->unpitched = note->lenient = true;
  if (marked('=')) note->hyphen = note->joined = true;
  if (marked('-')) note->joined = true;
  ReplaceAll(&text, "\xC2\xA7", "\xE2\x80\xBF");  // § sung as one: shown as ‿
  ReplaceAll(&text, "_", " ");
  ReplaceAll(&text, "=", "-");
  note->syllable = note->hyphen ? text + "-" : text;
}

// The syllables of the texts, in the order of their ticks: at each tick the
// first lyric, else the first text, that is no event in brackets.
class Syllables {
 public:
  explicit Syllables(const std::vector<TextEvent>& texts) {
    for (const TextEvent& event : texts) {
      if (event.kind == TextKind::kMarker) continue;
      std::string text = ToUtf8(event.text);
      if (IsBracketed(text)) continue;
      byTick_.push_back(Entry{event.tick, event.kind == TextKind::kLyric ? 0 : 1, std::move(text)});
    }
    // Lyrics before texts at one tick, each in file order.
    std::stable_sort(byTick_.begin(), byTick_.end(), [](const Entry& a, const Entry& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.pass < b.pass;
    });
  }

  // The syllable at `tick`, or null.
  const std::string* At(Tick tick) const {
    const auto found = std::lower_bound(byTick_.begin(), byTick_.end(), tick,
                                        [](const Entry& entry, Tick t) { return entry.tick < t; });
    return found != byTick_.end() && found->tick == tick ? &found->text : nullptr;
  }

 private:
  struct Entry {
    Tick tick;
    int pass;
    std::string text;
  };
  std::vector<Entry> byTick_;
};

Spans PhraseSpans(const PairedNotes& notes) {
  std::vector<double> starts, ends;
  for (const int key : {kPhrase, kPhrase2}) {
    for (const int32_t i : notes.OfKey(key)) {
      const PairedNote& note = notes.notes[static_cast<size_t>(i)];
      starts.push_back(static_cast<double>(note.tick));
      ends.push_back(static_cast<double>(note.tick + note.length));
    }
  }
  return Spans(starts, ends);
}

}  // namespace

void ReadVocals(const PairedNotes& notes, const PartContext& context, const VocalSpans* shared,
                VocalSpans* spans, VocalPart* partOut) {
  VocalPart& part = *partOut;
  spans->phrases = shared ? shared->phrases : PhraseSpans(notes);
  spans->starPower = shared ? shared->starPower : Spans::OfKey(notes, kStarPower);
  const Syllables syllables(context.texts);
  PhraseList(spans->phrases, &part.phrases);
  PhraseList(spans->starPower, &part.starpower);
  part.notes.clear();
  part.percussion.clear();
  static const std::string kNoSyllable;
  part.notes.reserve(notes.notes.size());
  for (const PairedNote& note : notes.notes) {
    if (note.key >= kLowest && note.key <= kHighest) {
      const std::string* syllable = syllables.At(note.tick);
      if (syllable == nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "a sung note at tick %lld has no syllable",
                      static_cast<long long>(note.tick));
        context.warnings->push_back(context.label + ": " + text);
      }
      SungNote sung{};
      sung.tick = note.tick;
      sung.length = note.length;
      sung.pitch = note.key;
      ReadSyllable(syllable == nullptr ? kNoSyllable : *syllable, &sung);
      sung.starpower = spans->starPower.Covers(static_cast<double>(note.tick));
      sung.velocity = note.velocity;
      sung.channel = note.channel;
      part.notes.push_back(std::move(sung));
    } else if (note.key == kPercussion || note.key == kHiddenPercussion) {
      part.percussion.push_back(Percussion{note.tick, note.key == kHiddenPercussion});
    }
  }
}

}  // namespace chart
}  // namespace scorlane
