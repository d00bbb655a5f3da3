# Windows tests, cross-compiled and run under Wine (CMAKE_CROSSCOMPILING_EMULATOR).
# GoogleTest is built from Debian's sources with the posix-thread compiler.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

target_link_libraries(reader_tests PRIVATE test_bytes gtest_main)
target_link_options(reader_tests PRIVATE -static)
add_test(NAME reader_tests COMMAND reader_tests)
set_tests_properties(reader_tests PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
  FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")

# The Lua-level tests under both Windows hosts. A test that prints no closing
# line has not run (a 32-bit program under wine64 exits 0 silently).
include(${CMAKE_CURRENT_SOURCE_DIR}/lua_tests.cmake)
foreach(host lua/lua.exe luajit/luajit.exe)
  get_filename_component(name ${host} NAME_WE)
  scorlane_lua_tests(${name} ${CMAKE_CROSSCOMPILING_EMULATOR} ${SCORLANE_WINDOWS_LUA}/${host})
endforeach()

# Both DLLs import exactly lua51.dll, KERNEL32 and msvcrt.
foreach(dll scorlane scorlane_core)
  add_test(NAME dll_imports_${dll}
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check_dll_imports.sh $<TARGET_FILE:${dll}>
                   ${CMAKE_OBJDUMP})
  set_tests_properties(dll_imports_${dll} PROPERTIES PASS_REGULAR_EXPRESSION "1 passed, 0 failed")
endforeach()

# The failing-allocator sweep against a Windows host's Lua: 32-bit LuaJIT, whose
# small heap runs out sooner; on 64-bit Windows PUC Lua (LuaJIT's 64-bit build
# has no custom allocators). The DLL sits beside the program.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(sweep_host luajit)
else()
  set(sweep_host lua)
endif()
add_executable(lua_alloc_failure_tests lua_alloc_failure_test.cpp $<TARGET_OBJECTS:binding_module> $<TARGET_OBJECTS:writer> $<TARGET_OBJECTS:synth> $<TARGET_OBJECTS:chart>
               $<TARGET_OBJECTS:binding_core> $<TARGET_OBJECTS:binding_export>)
target_include_directories(lua_alloc_failure_tests PRIVATE ${SCORLANE_LUA_INCLUDE_DIR})
target_link_libraries(lua_alloc_failure_tests PRIVATE test_bytes gtest_main
                      ${SCORLANE_WINDOWS_LUA}/${sweep_host}/lua51.dll)
target_link_options(lua_alloc_failure_tests PRIVATE -static)
scorlane_uses_stand_in(lua_alloc_failure_tests)
add_custom_command(TARGET lua_alloc_failure_tests POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${SCORLANE_WINDOWS_LUA}/${sweep_host}/lua51.dll
          $<TARGET_FILE_DIR:lua_alloc_failure_tests>/lua51.dll)
add_test(NAME lua_alloc_failure_${sweep_host} COMMAND lua_alloc_failure_tests)
set_tests_properties(lua_alloc_failure_${sweep_host} PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
  FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
