#!/bin/sh
# Checks a built Lua module: EXPORT (Scorlane by default) is its only exported
# symbol, and it does not link a Lua library (the host process provides the Lua
# symbols).
#   check_module.sh MODULE [EXPORT]
module=$1
expected=${2:-Scorlane}
# readelf reads the module whatever machine it was built for.
exports=$(readelf --dyn-syms -W "$module" |
          awk 'NR > 3 && $7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") {print $8}')
if [ "$exports" != "$expected" ]; then
  echo "FAIL: exported symbols are:"; echo "$exports"; exit 1
fi
if readelf -d "$module" | grep NEEDED | grep -qi lua; then
  echo "FAIL: the module links a Lua library:"; readelf -d "$module" | grep NEEDED; exit 1
fi
echo "1 passed, 0 failed"
