#!/bin/sh
# Checks the built Lua module: Scorlane is its only exported symbol, and it does
# not link a Lua library (the host process provides the Lua symbols).
module=$1
# readelf reads the module whatever machine it was built for.
exports=$(readelf --dyn-syms -W "$module" |
          awk 'NR > 3 && $7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") {print $8}')
if [ "$exports" != "Scorlane" ]; then
  echo "FAIL: exported symbols are:"; echo "$exports"; exit 1
fi
if readelf -d "$module" | grep NEEDED | grep -qi lua; then
  echo "FAIL: the module links a Lua library:"; readelf -d "$module" | grep NEEDED; exit 1
fi
echo "1 passed, 0 failed"
