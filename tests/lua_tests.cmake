# The Lua-level tests, registered once for every platform: scorlane_lua_tests(NAME
# COMMAND...) adds them under one interpreter, NAME suffixing the test names and
# COMMAND running a Lua script (an emulator or Wine in front where needed).
#
# The module test runs twice: with the native module scorlane/core beside the
# plain library, and with the plain library alone (a copy in plain/), which
# must still serve the song table.
add_custom_target(scorlane_plain ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/plain
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:scorlane> ${CMAKE_BINARY_DIR}/plain/
  DEPENDS scorlane)

# The writer's round trips also run over the corpus of real files beside the
# project, when it is there.
file(GLOB_RECURSE SCORLANE_CORPUS_FILES ${PROJECT_SOURCE_DIR}/../shared/midi-corpus/*.mid
     ${PROJECT_SOURCE_DIR}/../shared/midi-corpus/*.kar)

# The real charts of Debian's Frets-on-Fire song packages, when installed
# (scripts/test.sh installs them).
set(SCORLANE_DEBIAN_CHARTS /usr/share/games/fretsonfire/data/songs)

# A stand-in for FluidSynth, with a sine per note: the player's tests run
# through it everywhere, Windows under Wine included, beside FluidSynth itself
# where the platform's can be had.
add_library(fluidsynth_stand_in MODULE ${CMAKE_CURRENT_SOURCE_DIR}/fluidsynth_stand_in.cpp)
target_include_directories(fluidsynth_stand_in PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(fluidsynth_stand_in PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET default)
if(WIN32)
  target_link_options(fluidsynth_stand_in PRIVATE -static)
endif()
# A test program that opens the stand-in: its path, and the stand-in built first.
function(scorlane_uses_stand_in target)
  target_compile_definitions(${target} PRIVATE
    SCORLANE_STAND_IN_PATH="$<TARGET_FILE:fluidsynth_stand_in>")
  add_dependencies(${target} fluidsynth_stand_in)
endfunction()

function(scorlane_lua_tests name)
  set(program ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/lua)
  set(lua ${PROJECT_SOURCE_DIR}/lua)
  set(native $<TARGET_FILE_DIR:scorlane>)
  add_test(NAME lua_result_table_${name}
           COMMAND ${program} ${dir}/result_table_test.lua $<TARGET_FILE:scorlane>)
  add_test(NAME lua_module_${name} COMMAND ${program} ${dir}/module_test.lua ${lua} ${native})
  add_test(NAME lua_module_plain_${name}
           COMMAND ${program} ${dir}/module_test.lua ${lua} ${CMAKE_BINARY_DIR}/plain)
  set(tests lua_result_table_${name} lua_module_${name} lua_module_plain_${name})
  foreach(script events helpers text decoder builder chart chart_parts chart_rules judge stretcher)
    add_test(NAME lua_${script}_${name}
             COMMAND ${program} ${dir}/${script}_test.lua ${lua} ${native})
    list(APPEND tests lua_${script}_${name})
  endforeach()
  foreach(script writer columns)
    add_test(NAME lua_${script}_${name}
             COMMAND ${program} ${dir}/${script}_test.lua ${lua} ${native} ${SCORLANE_CORPUS_FILES})
    list(APPEND tests lua_${script}_${name})
  endforeach()
  foreach(script player player_speed)
    add_test(NAME lua_${script}_stand_in_${name}
             COMMAND ${program} ${dir}/${script}_test.lua ${lua} ${native}
                     $<TARGET_FILE:fluidsynth_stand_in>)
    list(APPEND tests lua_${script}_stand_in_${name})
    if(NOT WIN32)
      add_test(NAME lua_${script}_${name} COMMAND ${program} ${dir}/${script}_test.lua ${lua} ${native})
      list(APPEND tests lua_${script}_${name})
    endif()
  endforeach()
  if(NOT CMAKE_CROSSCOMPILING AND EXISTS ${SCORLANE_DEBIAN_CHARTS})
    add_test(NAME lua_chart_debian_${name}
             COMMAND ${program} ${dir}/chart_debian_test.lua ${lua} ${native} ${SCORLANE_DEBIAN_CHARTS})
    list(APPEND tests lua_chart_debian_${name})
  endif()
  set_tests_properties(${tests} PROPERTIES
    PASS_REGULAR_EXPRESSION "[0-9]+ passed, 0 failed"
    FAIL_REGULAR_EXPRESSION "FAIL|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error")
  if(SCORLANE_SANITIZE)
    # The interpreters are not instrumented: the sanitizer runtime must be loaded first.
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "LD_PRELOAD=${SCORLANE_ASAN_RUNTIME}")
  endif()
endfunction()
