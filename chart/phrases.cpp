/*
 * Turns spans into phrases and picks the key that star power is read from, leaving solos empty
 * when that key is 103.
 */
#include "chart/parts.h"

namespace scorlane {
namespace chart {

namespace {
constexpr int kStarPower = 116, kSolo = 103;
}  // namespace

void PhraseList(const Spans& spans, std::vector<Phrase>* list) {
  list->clear();
  for (size_t i = 0; i < spans.from().size(); ++i) {
    list->push_back(Phrase{spans.from()[i], spans.to()[i] - spans.from()[i]});
  }
}

void StarPowerAndSolos(const PairedNotes& notes, int starPowerNote, Spans* starPower, Spans* solos) {
  int key = starPowerNote;
  // HasKey reads the index, so `notes` must be indexed before this.
  if (key == 0) key = notes.HasKey(kStarPower) ? kStarPower : kSolo;
  *solos = key == kSolo ? Spans() : Spans::OfKey(notes, kSolo);
  *starPower = Spans::OfKey(notes, key);
}

}  // namespace chart
}  // namespace scorlane
