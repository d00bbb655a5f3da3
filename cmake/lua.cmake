# Finds the Lua that the library is built for.
#
# SCORLANE_LUA_VERSION picks it: 5.1 (the default, whose C interface LuaJIT
# shares), 5.2, 5.3 or 5.4. The headers decide in the end: when
# SCORLANE_LUA_INCLUDE_DIR is given (LuaRocks passes its LUA_INCDIR), the
# version is read from its lua.h, so one rockspec builds for every Lua.
#
# Sets: SCORLANE_LUA_INCLUDE_DIR, SCORLANE_LUA_VERSION, SCORLANE_LUA_LIBRARY
# (only found off Windows, for the hosts and tests that embed Lua) and
# SCORLANE_LUA_INTERPRETERS (the interpreters that run the Lua-level tests).

# The versions and their interpreters, one line each in lua_versions.txt.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/lua_versions.txt _scorlane_lua_lines REGEX "^[0-9]")
set(_scorlane_lua_versions "")
foreach(_line IN LISTS _scorlane_lua_lines)
  string(REGEX REPLACE "[ \t]*\\|.*$" "" _line "${_line}")
  separate_arguments(_fields UNIX_COMMAND "${_line}")
  list(POP_FRONT _fields _version)
  list(APPEND _scorlane_lua_versions ${_version})
  set(_scorlane_lua_interpreters_${_version} ${_fields})
endforeach()

list(GET _scorlane_lua_versions 0 _scorlane_lua_default)
set(SCORLANE_LUA_VERSION "${_scorlane_lua_default}" CACHE STRING
    "Lua to build for: one of ${_scorlane_lua_versions} (5.1 also serves LuaJIT)")
set_property(CACHE SCORLANE_LUA_VERSION PROPERTY STRINGS ${_scorlane_lua_versions})
if(NOT SCORLANE_LUA_VERSION IN_LIST _scorlane_lua_versions)
  message(FATAL_ERROR "SCORLANE_LUA_VERSION ${SCORLANE_LUA_VERSION} is none of ${_scorlane_lua_versions}")
endif()

if(WIN32)
  # Windows hosts (lua51.dll, lua.exe, luajit.exe) built by
  # scripts/windows/build_lua_hosts.sh: the DLL links lua51.dll, as Windows modules do.
  set(SCORLANE_WINDOWS_LUA "" CACHE PATH "Folder of the Windows Lua hosts and headers")
  set(SCORLANE_LUA_INCLUDE_DIR ${SCORLANE_WINDOWS_LUA}/include)
  set(SCORLANE_LUA_LIBRARY ${SCORLANE_WINDOWS_LUA}/lua/lua51.dll)
endif()

# Headers this file found for another version are looked for again; headers
# given by the caller stand.
if(SCORLANE_LUA_INCLUDE_DIR AND SCORLANE_LUA_INCLUDE_DIR STREQUAL "${_SCORLANE_LUA_INCLUDE_FOUND}"
   AND NOT SCORLANE_LUA_VERSION STREQUAL "${_SCORLANE_LUA_INCLUDE_FOUND_FOR}")
  unset(SCORLANE_LUA_INCLUDE_DIR CACHE)
endif()
set(_scorlane_lua_given FALSE)
if(SCORLANE_LUA_INCLUDE_DIR AND NOT SCORLANE_LUA_INCLUDE_DIR STREQUAL "${_SCORLANE_LUA_INCLUDE_FOUND}")
  set(_scorlane_lua_given TRUE)
endif()
string(REPLACE "." "" _scorlane_lua_short "${SCORLANE_LUA_VERSION}")
set(_scorlane_lua_suffixes lua${SCORLANE_LUA_VERSION} lua${_scorlane_lua_short})
if(SCORLANE_LUA_VERSION STREQUAL "5.1")
  list(APPEND _scorlane_lua_suffixes luajit-2.1)
endif()
find_path(SCORLANE_LUA_INCLUDE_DIR lua.h PATH_SUFFIXES ${_scorlane_lua_suffixes} REQUIRED)
if(NOT _scorlane_lua_given)
  set(_SCORLANE_LUA_INCLUDE_FOUND ${SCORLANE_LUA_INCLUDE_DIR} CACHE INTERNAL "")
  set(_SCORLANE_LUA_INCLUDE_FOUND_FOR ${SCORLANE_LUA_VERSION} CACHE INTERNAL "")
endif()

# The version the headers declare: LUA_VERSION_NUM is 501 to 504.
file(STRINGS "${SCORLANE_LUA_INCLUDE_DIR}/lua.h" _scorlane_lua_num_line
     REGEX "^#define[ \t]+LUA_VERSION_NUM[ \t]+[0-9]+")
string(REGEX MATCH "[0-9]+$" _scorlane_lua_num "${_scorlane_lua_num_line}")
if(NOT _scorlane_lua_num MATCHES "^50[1-4]$")
  message(FATAL_ERROR "${SCORLANE_LUA_INCLUDE_DIR}/lua.h is not Lua 5.1 to 5.4")
endif()
math(EXPR _scorlane_lua_minor "${_scorlane_lua_num} - 500")
set(_scorlane_lua_found "5.${_scorlane_lua_minor}")
if(NOT _scorlane_lua_found STREQUAL SCORLANE_LUA_VERSION)
  if(NOT _scorlane_lua_given)
    message(FATAL_ERROR "Asked for Lua ${SCORLANE_LUA_VERSION}, found the headers of Lua "
                        "${_scorlane_lua_found} in ${SCORLANE_LUA_INCLUDE_DIR}")
  endif()
  set(SCORLANE_LUA_VERSION ${_scorlane_lua_found} CACHE STRING "" FORCE)
endif()
message(STATUS "Building for Lua ${SCORLANE_LUA_VERSION} (headers in ${SCORLANE_LUA_INCLUDE_DIR})")

if(NOT WIN32)
  # A build folder configured again for another Lua must not keep the old library.
  if(NOT "${_SCORLANE_LUA_LIBRARY_VERSION}" STREQUAL "${SCORLANE_LUA_VERSION}")
    unset(SCORLANE_LUA_LIBRARY CACHE)
    set(_SCORLANE_LUA_LIBRARY_VERSION ${SCORLANE_LUA_VERSION} CACHE INTERNAL "")
  endif()
  string(REPLACE "." "" _scorlane_lua_short "${SCORLANE_LUA_VERSION}")
  find_library(SCORLANE_LUA_LIBRARY NAMES lua${SCORLANE_LUA_VERSION} lua${_scorlane_lua_short})
endif()

set(SCORLANE_LUA_INTERPRETERS ${_scorlane_lua_interpreters_${SCORLANE_LUA_VERSION}})
