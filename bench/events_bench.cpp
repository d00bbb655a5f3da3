// Times the event lists and the loads from bytes, under the interpreter this
// program links.
//   events_bench FILES_DIR [rounds [REAL_SONGS_DIR]]
// For each set of files (those of bench/make_bench_files.py, and the real files
// when given) it prints:
//   (e) events(path), the whole call made from a Lua function;
//   (f) the floor: the same tables built with the same Lua calls, in the same
//       order, from the event records already in memory;
//   e/f, the median of the rounds' ratios;
//   (g) eventsbytes(data), and g/e: bytes against path;
//   (h) load(path) and (i) loadbytes(data), and i/h;
//   (j) write(events) of the events (e) gave, and j/e and j/h: the write
//       against the two loads;
//   the Lua memory the event lists take, in bytes per event;
//   (k) eventsbytes(data, { shape = "columns" }), and k/g: columns against
//       tables; (l) write of those columns, and l/j; the columns' Lua memory
//       in bytes per event.
// (e) to (l) are medians of rounds, each round in a child process of its own
// with its steps taking turns at going first; a full garbage collection
// precedes each timed call and is not timed. The C heap keeps the memory Lua
// frees (see main).
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "binding/event_table.h"
#include "reader/event_sink.h"
#include "reader/event_walk.h"

extern "C" int luaopen_scorlane_core(lua_State* L);

namespace {

using Clock = std::chrono::steady_clock;
using scorlane::EventProblem;
using scorlane::EventRecord;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the walk handed its output, in order, to be played again into Lua.
struct Recording {
  enum Step { kHeader, kBegin, kEvent, kEnd, kChunk, kProblem };
  struct Action {
    Step step;
    EventRecord record;
    scorlane::Header header;
    int32_t number;  // track, or tracks before a chunk
    EventProblem problem;
    size_t offset;   // a problem's; a chunk's size
    const uint8_t* tag;
    const uint8_t* body;
  };
  std::vector<Action> actions;
  size_t events = 0;

  void Header(const scorlane::Header& header) { Add({kHeader, {}, header, 0, {}, 0, {}, {}}); }
  void BeginTrack(int32_t number) { Add({kBegin, {}, {}, number, {}, 0, {}, {}}); }
  void Event(const EventRecord& record) {
    Add({kEvent, record, {}, 0, {}, 0, {}, {}});
    ++events;
  }
  void EndTrack() { Add({kEnd, {}, {}, 0, {}, 0, {}, {}}); }
  void UnknownChunk(const uint8_t* tag, const uint8_t* body, size_t size, int32_t before) {
    Add({kChunk, {}, {}, before, {}, size, tag, body});
  }
  void Problem(EventProblem problem, int32_t track, size_t offset) {
    Add({kProblem, {}, {}, track, problem, offset, {}, {}});
  }
  void Add(const Action& action) { actions.push_back(action); }
};

// The floor: the event tables of a recording, built as BuildEventTable builds
// them, less the reading. [..] -> [.., result]
void BuildFloor(lua_State* L, const Recording& recording) {
  scorlane::EventStrings strings;
  strings.Push(L);
  const scorlane::EventSlots slots = scorlane::PushEventTables(L);
  scorlane::LuaEventOutput output(L, strings, slots);
  for (const Recording::Action& a : recording.actions) {
    switch (a.step) {
      case Recording::kHeader: output.Header(a.header); break;
      case Recording::kBegin: output.BeginTrack(a.number); break;
      case Recording::kEvent: output.Event(a.record); break;
      case Recording::kEnd: output.EndTrack(); break;
      case Recording::kChunk: output.UnknownChunk(a.tag, a.body, a.offset, a.number); break;
      case Recording::kProblem: output.Problem(a.problem, a.number, a.offset); break;
    }
  }
  scorlane::FinishEventTables(L, slots);
  lua_remove(L, -2);  // the strings
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Song {
  std::string path;
  std::string bytes;
  Recording recording;
};

// Calls `function` (a field of the module at index 1) on `argument` from a Lua
// function, as a script does; returns the seconds it took.
// The argument is made before the collection: bytes a game holds are already
// in its Lua heap when it calls, and the collector's pace counts them.
double TimeCall(lua_State* L, int caller, const char* function, const std::string& argument) {
  lua_pushvalue(L, caller);
  lua_getfield(L, 1, function);
  lua_pushlstring(L, argument.data(), argument.size());
  lua_gc(L, LUA_GCCOLLECT, 0);
  const auto start = Clock::now();
  lua_call(L, 2, 1);
  const double seconds = Seconds(start);
  if (!lua_istable(L, -1)) {
    std::fprintf(stderr, "%s: no table\n", function);
    std::exit(1);
  }
  lua_pop(L, 1);
  return seconds;
}

// Writes the events of `bytes` (in columns, or in tables), read beforehand and
// not timed, as a script does.
double TimeWrite(lua_State* L, int caller, const std::string& bytes, bool columns) {
  lua_pushvalue(L, caller);
  lua_getfield(L, 1, "write");
  lua_getfield(L, 1, "eventsbytes");
  lua_pushlstring(L, bytes.data(), bytes.size());
  if (columns) {
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "columns");
    lua_setfield(L, -2, "shape");
  }
  lua_call(L, columns ? 2 : 1, 1);
  lua_gc(L, LUA_GCCOLLECT, 0);
  const auto start = Clock::now();
  lua_call(L, 2, 1);
  const double seconds = Seconds(start);
  if (!lua_isstring(L, -1)) {
    std::fprintf(stderr, "write: no bytes\n");
    std::exit(1);
  }
  lua_pop(L, 1);
  return seconds;
}

// Reads every record once, untimed: this machine's kernel reclaims memory left
// cold between rounds (DAMON), and the floor must not pay for faulting its
// records back in, which the call, reading the file's bytes, does not.
uint32_t Touch(const Recording& recording) {
  uint32_t sum = 0;
  for (const Recording::Action& action : recording.actions) sum += action.record.time;
  return sum;
}

volatile uint32_t touched = 0;

double TimeFloor(lua_State* L, const Recording& recording) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  touched = touched + Touch(recording);  // a child's copy of the records is faulted in
  const auto start = Clock::now();
  BuildFloor(L, recording);
  const double seconds = Seconds(start);
  lua_pop(L, 1);
  return seconds;
}

// The seconds of one round's steps.
struct Times {
  double seconds[8];
};

// Runs `work` in a forked child and returns the times it gives back.
template <typename Work>
Times InChild(Work work) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    const Times value = work();
    if (write(fds[1], &value, sizeof value) != sizeof value) _exit(1);
    _exit(0);
  }
  Times value{};
  if (read(fds[0], &value, sizeof value) != sizeof value) std::abort();
  waitpid(child, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  return value;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Lua memory, in bytes, that one call's result holds.
double ResultBytes(lua_State* L, int caller, const char* function, const std::string& argument) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  const double before = lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0);
  lua_pushvalue(L, caller);
  lua_getfield(L, 1, function);
  lua_pushlstring(L, argument.data(), argument.size());
  lua_call(L, 2, 1);
  lua_gc(L, LUA_GCCOLLECT, 0);
  const double after = lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0);
  lua_pop(L, 1);
  return after - before;
}

void Measure(const std::string& name, const std::vector<std::string>& paths, int rounds) {
  std::vector<Song> songs;
  size_t eventCount = 0;
  double megabytes = 0;
  for (const std::string& path : paths) {
    Song song{path, ReadFile(path), {}};
    const auto* bytes = reinterpret_cast<const uint8_t*>(song.bytes.data());
    scorlane::EventRecordSink<Recording> sink(song.recording, bytes, song.bytes.size());
    if (!scorlane::WalkEvents(bytes, song.bytes.size(), sink)) continue;
    eventCount += song.recording.events;
    megabytes += static_cast<double>(song.bytes.size()) / 1e6;
    songs.push_back(std::move(song));
  }
  if (songs.empty()) return;
  lua_State* L = luaL_newstate();
  lua_pushcfunction(L, luaopen_scorlane_core);
  lua_call(L, 0, 1);  // 1: the module
  if (luaL_loadstring(L, "local f, x = ... return f(x)") != 0) std::abort();
  const int caller = lua_gettop(L);
  if (luaL_loadstring(L, "local f, x = ... return f(x, { shape = 'columns' })") != 0) std::abort();
  const int inColumns = lua_gettop(L);

  // Each round runs in a child of its own, forked from this process, and its
  // steps take turns at going first (over eight rounds each step takes every
  // place once): on this kind of machine a step pays for the memory the one
  // before it gave back, or is spared it, and a fixed order would decide the
  // ratios. Within a round, every step runs in the same process.
  constexpr int kSteps = 8;
  std::vector<double> e, f, ef, g, h, i, j, k, l;
  for (int round = 0; round < rounds; ++round) {
    const Times t = InChild([&] {
      Times times{};
      for (const Song& song : songs) {
        for (int place = 0; place < kSteps; ++place) {
          const int step = (place + round) % kSteps;
          double& total = times.seconds[step];
          switch (step) {
            case 0: total += TimeFloor(L, song.recording); break;
            case 1: total += TimeCall(L, caller, "events", song.path); break;
            case 2: total += TimeCall(L, caller, "eventsbytes", song.bytes); break;
            case 3: total += TimeCall(L, caller, "load", song.path); break;
            case 4: total += TimeCall(L, caller, "loadbytes", song.bytes); break;
            case 5: total += TimeWrite(L, caller, song.bytes, false); break;
            case 6: total += TimeCall(L, inColumns, "eventsbytes", song.bytes); break;
            default: total += TimeWrite(L, caller, song.bytes, true); break;
          }
        }
      }
      return times;
    });
    const double* s = t.seconds;
    f.push_back(s[0]), e.push_back(s[1]), ef.push_back(s[1] / s[0]), g.push_back(s[2]);
    h.push_back(s[3]), i.push_back(s[4]), j.push_back(s[5]), k.push_back(s[6]), l.push_back(s[7]);
  }
  size_t largest = 0;
  for (size_t s = 1; s < songs.size(); ++s) {
    if (songs[s].recording.events > songs[largest].recording.events) largest = s;
  }
  const double events = static_cast<double>(songs[largest].recording.events);
  const double perEvent = ResultBytes(L, caller, "eventsbytes", songs[largest].bytes) / events;
  const double perColumnEvent = ResultBytes(L, inColumns, "eventsbytes", songs[largest].bytes) / events;
  std::printf("%-8s %-11s %6zu %7.1f %10zu %9.1f %9.1f %6.3f %9.1f %6.3f %9.1f %9.1f %6.3f %9.1f "
              "%6.3f %6.3f %7.0f %9.1f %6.3f %9.1f %6.3f %7.0f %6d\n",
              SCORLANE_BENCH_INTERPRETER, name.c_str(), songs.size(), megabytes, eventCount,
              Median(e) * 1e3, Median(f) * 1e3, Median(ef), Median(g) * 1e3,
              Median(g) / Median(e), Median(h) * 1e3, Median(i) * 1e3, Median(i) / Median(h),
              Median(j) * 1e3, Median(j) / Median(e), Median(j) / Median(h), perEvent,
              Median(k) * 1e3, Median(k) / Median(g), Median(l) * 1e3, Median(l) / Median(j),
              perColumnEvent, rounds);
  std::fflush(stdout);
  lua_close(L);
}

std::vector<std::string> MidiFilesUnder(const std::string& dir) {
  std::vector<std::string> files;
  if (dir.empty()) return files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".mid" || extension == ".kar")) {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILES_DIR [rounds [REAL_SONGS_DIR]]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 6;
  // The C heap keeps what Lua frees, as in a game that has run a while: on
  // this machine a page fault costs so much that which step happens to find
  // the pages it needs already mapped would decide the figures.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
  struct Set {
    std::string name;
    std::vector<std::string> files;
    int rounds;
  };
  // The songs set is large: three rounds of it say enough. Files that load
  // neither as songs nor as events are left out.
  std::vector<Set> sets = {
      {"large", {dir + "/large.mid"}, rounds},
      {"notes-1M", {dir + "/notes-1m.mid"}, rounds},
      {"songs", MidiFilesUnder(dir + "/songs"), std::min(rounds, 3)},
      {"real-songs", MidiFilesUnder(argc > 3 ? argv[3] : ""), rounds * 3},
  };
  std::printf("%-8s %-11s %6s %7s %10s %9s %9s %6s %9s %6s %9s %9s %6s %9s %6s %6s %7s %9s %6s %9s %6s %7s %6s\n",
              "lua", "set", "files", "MB", "events", "(e) ms", "(f) ms", "e/f", "(g) ms", "g/e",
              "(h) ms", "(i) ms", "i/h", "(j) ms", "j/e", "j/h", "B/event", "(k) ms", "k/g",
              "(l) ms", "l/j", "B/event", "rounds");
  std::fflush(stdout);
  for (const Set& set : sets) {
    std::vector<std::string> files;
    for (const std::string& file : set.files) {
      if (std::filesystem::exists(file)) files.push_back(file);
    }
    if (files.empty()) continue;
    // Each set in a child of its own: one set's leftover heap changes the next's.
    const pid_t child = fork();
    if (child == 0) {
      Measure(set.name, files, set.rounds);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  return 0;
}
