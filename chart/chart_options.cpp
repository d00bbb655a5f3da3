/*
 * Settles each chart option from up to three places: the caller's value, then song.ini's, then a
 * default, some of which scale with the chart's resolution. For the HOPO threshold, sustain cutoff
 * and star power note it also records which source won.
 */
#include "chart/chart_options.h"

#include <cmath>

namespace scorlane {
namespace chart {

int IniSwitch(std::string_view value) {
  // The match is exact, so "True" or "yes" says nothing and gives 0.
  if (value == "1" || value == "true") return 1;
  if (value == "0" || value == "false") return -1;
  return 0;
}

namespace {

const std::optional<double>& Ini(const GivenOptions& given, IniKey key) {
  return given.ini[static_cast<int>(key)];
}

// The caller's value, else song.ini's, else the default; and which it was.
double Settle(const std::optional<double>& caller, const std::optional<double>& ini,
              double fallback, Source* source) {
  *source = caller ? Source::kCaller : ini ? Source::kIni : Source::kDefault;
  // Presence decides, not the value: a caller's 0 still beats song.ini.
  return caller ? *caller : ini ? *ini : fallback;
}

}  // namespace

SettledOptions SettleChartOptions(const GivenOptions& given, int32_t resolution) {
  SettledOptions settled;
  ChartOptions& options = settled.options;
  // A whole division: resolution / 3 + 1 and the like, floored.
  const double third = std::floor(resolution / 3.0);
  const std::string_view eighths = given.iniText[static_cast<int>(IniKey::kEighthNoteHopo)];
  const bool eighthNoteHopo = eighths == "1" || eighths == "true";
  // At resolution 480 the default is 161, or 241 with eighthnote_hopo; a hopo_frequency overrides
  // both.
  options.hopoThreshold =
      Settle(given.hopoThreshold, Ini(given, IniKey::kHopoFrequency),
             eighthNoteHopo ? std::floor(resolution / 2.0) + 1 : third + 1, &settled.hopoThreshold);
  options.sustainCutoff = Settle(given.sustainCutoff, Ini(given, IniKey::kSustainCutoffThreshold),
                                 third, &settled.sustainCutoff);
  // song.ini moves star power to 103 only.
  std::optional<double> iniStar = Ini(given, IniKey::kMultiplierNote);
  // star_power_note counts only when multiplier_note gave no number, so a multiplier_note of 116
  // hides a star_power_note of 103.
  if (!iniStar) iniStar = Ini(given, IniKey::kStarPowerNote);
  settled.starPowerNote = given.starPowerNote ? Source::kCaller
                          : iniStar == 103.0  ? Source::kIni
                                              : Source::kDefault;
  // A caller's 0 (auto) counts as given and overrides song.ini's 103. Any other number in song.ini
  // falls back to 0, and an empty optional never equals 103.0.
  options.starPowerNote = given.starPowerNote ? *given.starPowerNote : iniStar == 103.0 ? 103 : 0;
  options.chordSnap = given.chordSnap.value_or(0);
  options.chordFretStrum = given.chordFretStrum.value_or(true);
  options.proDrums = IniSwitch(given.iniText[static_cast<int>(IniKey::kProDrums)]);
  options.fiveLaneDrums = IniSwitch(given.iniText[static_cast<int>(IniKey::kFiveLaneDrums)]);
  options.shape = given.shape;
  return settled;
}

}  // namespace chart
}  // namespace scorlane
