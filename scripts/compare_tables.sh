# Sourced by the cross-platform suites: the tables a module built for another
# machine gives for the demo song and the test files, against those of the
# x86-64 Linux module, byte for byte (tests/lua/dump_tables.lua writes them).
#   reference_tables DIR                  the x86-64 module's dump, into DIR/linux.dump
#   compare_tables DIR MODULE COMMAND...  COMMAND runs a Lua interpreter; counts into
#                                         tables_passed and tables_failed
tables_songs=(examples/demo.mid tests/data/*.mid)
tables_passed=0
tables_failed=0

reference_tables() {
  cmake -S . -B build >/dev/null
  cmake --build build --target scorlane >/dev/null
  lua5.1 tests/lua/dump_tables.lua build/scorlane.so "${tables_songs[@]}" >"$1/linux.dump"
}

compare_tables() {
  local dir=$1 module=$2
  shift 2
  "$@" tests/lua/dump_tables.lua "$module" "${tables_songs[@]}" </dev/null 2>/dev/null |
    tr -d '\r' >"$dir/other.dump" || true
  if [ -s "$dir/other.dump" ] && cmp -s "$dir/linux.dump" "$dir/other.dump"; then
    tables_passed=$((tables_passed + 1))
  else
    tables_failed=$((tables_failed + 1))
    echo "FAIL: $* gives other tables than Linux x86-64"
  fi
}
