# Sourced by the cross-platform suites: the tables a module built for another
# machine gives for the demo song and the test files, against those of the
# x86-64 Linux module, byte for byte (tests/lua/dump_tables.lua writes them).
#   reference_tables DIR                  the x86-64 module's dump, into DIR/linux.dump
#   compare_tables DIR MODULE COMMAND...  COMMAND runs a Lua interpreter; counted by tally
#                                         (scripts/common.sh), reported by tally_report
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
tables_songs=(examples/demo.mid tests/data/*.mid)

reference_tables() {
  build_targets build "" scorlane
  lua5.1 tests/lua/dump_tables.lua build/scorlane.so "${tables_songs[@]}" >"$1/linux.dump"
}

compare_tables() {
  local dir=$1 module=$2
  shift 2
  "$@" tests/lua/dump_tables.lua "$module" "${tables_songs[@]}" </dev/null 2>/dev/null |
    tr -d '\r' >"$dir/other.dump" || true
  tally "$* gives the tables of Linux x86-64" cmp -s "$dir/linux.dump" "$dir/other.dump"
}
