# The browser build, and what holds it to the native one.
#
# Configured with emscripten (the `web` preset: emcmake cmake --preset web), the tree builds:
#   - vantor-web: the app for the browser (platform/web behind shell/), and `web_dist`, which
#     lays out build/web/dist/ with the page, the service worker, the manifest, the icons, the
#     images and the subset fonts;
#   - vantor-sim and every test program, run under node with the real file system (NODERAWFS),
#     so ctest runs the whole suite in wasm; the tests that need fork() are left out (below).
# Configured natively, it adds the table printer the wasm-versus-native comparison diffs
# (real_text_table).

# The tests that cannot run in wasm: fork() does not exist there, and setrlimit() does nothing.
set(VANTOR_TESTS_NEEDING_FORK hardening/crash_kill_test.cpp hardening/failed_close_test.cpp)

# vantor_web_skip(PROGRAM REASON CASE...): test cases of PROGRAM (gtest names, patterns allowed)
# that the wasm build leaves out, for REASON; tests/ hands them to gtest_discover_tests as a
# negative filter, so they are never listed. Keep each to the cases that truly need what the
# browser build lacks.
function(vantor_web_skip program reason)
  get_property(cases GLOBAL PROPERTY VANTOR_WEB_SKIP_${program})
  list(APPEND cases ${ARGN})
  set_property(GLOBAL PROPERTY VANTOR_WEB_SKIP_${program} ${cases})
endfunction()

# The gtest filter that leaves out PROGRAM's skipped cases, or nothing.
function(vantor_web_test_filter program out)
  get_property(cases GLOBAL PROPERTY VANTOR_WEB_SKIP_${program})
  if(EMSCRIPTEN AND cases)
    list(JOIN cases ":" joined)
    set(${out} "-${joined}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

vantor_web_skip(test_files "a child process that drops root's privileges needs fork()"
  FilesTest.AFolderThatCannotBeWrittenIsLockedItself
  FilesTest.AFileWithoutReadPermissionIsUnusable)
vantor_web_skip(test_hardening "a child process that drops root's privileges needs fork()"
  Kinds/HostileKind.NothingUnreadIsWrittenOverAndTheDayGoesWhereItCan/unreadable)
vantor_web_skip(test_files
  "emscripten's flock() pretends to lock and never finds a folder busy; in the browser the page's Web Lock keeps one copy running"
  FilesTest.ASecondCopyFindsTheFolderBusyAndTouchesNothing
  FilesTest.AFileLockExcludesAnotherHolderAndCanBeSeenWithoutTakingIt)
vantor_web_skip(test_platform_shared
  "the file locks only pretend in the browser, where the page's Web Lock keeps one copy running"
  ReminderTest.AChangeWaitsWhileAnotherHoldsTheLock)
vantor_web_skip(test_files
  "no FIFO can be made: under node mkfifo() makes a regular file, and the browser's file system has none"
  FilesTest.SetAsideKeepsEveryKindUnderAFreshDatedName
  Kinds/FindKinds.NamesWhatStandsThereWithoutBlocking/fifo
  Kinds/FindKinds.NamesWhatStandsThereWithoutBlocking/link_to_a_fifo)
vantor_web_skip(test_save "no FIFO can be made (above)"
  StoreTest.SomethingElseInTheFilesPlace
  FaultTest.WhatCannotBeMovedAsideIsNeverReplaced)
vantor_web_skip(test_hardening "no FIFO can be made (above)"
  Kinds/HostileKind.NothingUnreadIsWrittenOverAndTheDayGoesWhereItCan/fifo)
vantor_web_skip(test_platform_shared "no FIFO can be made (above)"
  ReminderTest.AFifoInTheFilesPlaceIsMovedAsideAndRemindersGoOn
  SocialTest.WhatIsNoOutboxIsMovedAsideAndTheFolderMadeAgain)
# Under whole-second stat() times (emscripten's) the store reads its own write back until that
# second has passed: that is what sees an edit of the same size within it
# (StoreTest.SeesAnInPlaceEditOfTheSameSize), so a reopening at once does read.
vantor_web_skip(test_save "stat() has whole seconds only: the store's own write is read back"
  StoreTest.ReopeningAfterItsOwnWriteReadsNothing)
# The local clock's cases of other years and zones: time_t is 32 bits in emscripten 3.1.6's C
# library, so no time outside 1901-12-13 to 2038-01-19 can be given; and its localtime_r follows
# the zone of the JavaScript engine, fixed when node starts, never a TZ set by the program. (The
# browser app reads its clock from the page's Date instead.) The cases in UTC of 1970 and 2026
# run.
vantor_web_skip(test_app "32-bit time_t; the zone is the JavaScript engine's, not TZ"
  Years/LocalClockTest.GivesTheLocalDateAndTime/UTC0_9999*
  Years/LocalClockTest.GivesTheLocalDateAndTime/UTC0_2263*
  Years/LocalClockTest.GivesTheLocalDateAndTime/UTC0_1600*
  Years/LocalClockTest.GivesTheLocalDateAndTime/UTC0_0001*
  Years/LocalClockTest.GivesTheLocalDateAndTime/XYZ*
  Years/LocalClockTest.GivesTheLocalDateAndTime/CET*
  LocalClock.LogsTheLastDayOfYear9999AsItIs
  Zones/SystemSecondsTest.IsWhenTheLocalClockShowsIt/XYZ*
  Zones/SystemSecondsTest.IsWhenTheLocalClockShowsIt/CET*)
vantor_web_skip(test_save "32-bit time_t: no file time after 2038 can be given"
  StoreTest.FileTimesFarInTheFutureAreTimesLikeAnyOther)

if(EMSCRIPTEN)
  set(VANTOR_BUILD_SDL OFF CACHE BOOL "Build the SDL window app" FORCE)
  set(VANTOR_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)
  set(VANTOR_BUILD_FUZZ OFF CACHE BOOL "Build the libFuzzer targets (needs clang)" FORCE)

  # Node 20 rejects the emulator emcmake names (--experimental-wasm-threads), and emscripten
  # 3.1.6's loader breaks on node 20's fetch.
  find_program(VANTOR_NODE node REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VANTOR_NODE};--no-experimental-fetch" CACHE STRING
      "How the build runs its wasm programs" FORCE)

  # Exceptions are caught (the tests and the simulator's script() throw and catch them), with
  # WebAssembly's own exception handling (node 20 and current browsers have it): no JavaScript
  # trampoline around every call that may throw, as emscripten's older scheme needs.
  add_compile_options(-fwasm-exceptions)
  # Compiled for size: the browser waits for the whole wasm before the first frame, and on a slow
  # phone its bytes on the wire are most of that wait (-O3's inlining made it a quarter larger,
  # 18 KB more as brotli, for frames that take microseconds either way). The tests run the same
  # code.
  add_compile_options($<$<CONFIG:Release>:-Oz>)
  # And optimised across files at the link (LTO, for size too): 9 KB less brotli, for about 20 s
  # more a link.
  add_compile_options($<$<CONFIG:Release>:-flto>)
  add_link_options($<$<CONFIG:Release>:-flto> $<$<CONFIG:Release>:-Oz>)
  # clang warns of unused constants where the native compiler (gcc) does not; the native build
  # keeps the tree's warnings as they are.
  add_compile_options(-Wno-unused-const-variable)
  add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1)
  # Programs run under node (every program but the browser app, which sets VANTOR_BROWSER) see
  # the real file system and end with main's status.
  set(vantor_on_node "$<NOT:$<BOOL:$<TARGET_PROPERTY:VANTOR_BROWSER>>>")
  add_link_options("$<${vantor_on_node}:-sNODERAWFS=1>" "$<${vantor_on_node}:-sENVIRONMENT=node>"
                   "$<${vantor_on_node}:-sEXIT_RUNTIME=1>" "$<${vantor_on_node}:-sTOTAL_STACK=8388608>")
  # emscripten's JavaScript optimiser finds its node modules through NODE_PATH at every link.
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  # vantor-sim as one command (node running the wasm program) for tests/ to call.
  # Named as the program, since the tests expect its messages to start with its name.
  set(VANTOR_SIM_COMMAND ${PROJECT_BINARY_DIR}/node/vantor-sim)
endif()

# The programs of both builds; called once the layers exist.
function(vantor_web_targets)
  if(NOT EMSCRIPTEN)
    if(VANTOR_BUILD_TESTS)
      find_package(GTest REQUIRED)
      include(GoogleTest)
      add_executable(real_text_table ${PROJECT_SOURCE_DIR}/tests/web/real_text_table.cpp)
      target_link_libraries(real_text_table PRIVATE vantor_base)
      target_include_directories(real_text_table PRIVATE ${PROJECT_SOURCE_DIR})
    endif()
    return()
  endif()

  if(VANTOR_BUILD_TESTS)
    # GoogleTest from Debian's sources, built for wasm; tests/ finds it as the GTest package.
    if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
      message(FATAL_ERROR "the browser build's tests need Debian's googletest sources")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)  # wasm threads need shared memory
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(t gtest gtest_main)
      target_compile_options(${t} PRIVATE -Wno-error)
      if(NOT TARGET GTest::${t})
        add_library(GTest::${t} ALIAS ${t})
      endif()
    endforeach()
    file(WRITE ${PROJECT_BINARY_DIR}/gtest-config/GTestConfig.cmake
         "# GoogleTest is built in this tree (cmake/Web.cmake); its targets already exist.\n")
    set(GTest_DIR ${PROJECT_BINARY_DIR}/gtest-config CACHE PATH "" FORCE)
    # The real-number table, printed by the wasm build for the comparison with the native one.
    add_executable(real_text_table ${PROJECT_SOURCE_DIR}/tests/web/real_text_table.cpp)
    target_link_libraries(real_text_table PRIVATE vantor_base)
    target_include_directories(real_text_table PRIVATE ${PROJECT_SOURCE_DIR})
  endif()

  # [SECTION] The app in the browser

  vantor_layer(vantor_web platform/web USES vantor_platform_shared)
  if(VANTOR_BUILD_TESTS)
    # The backend under node, the page stood in for by a recording stub of its JavaScript side;
    # with the app on it where its services meet the app's.
    include(GoogleTest)
    set(vantor_bridge_stub ${PROJECT_SOURCE_DIR}/tests/web/bridge_stub.js)
    add_executable(test_web ${PROJECT_SOURCE_DIR}/tests/web/backend_test.cpp)
    target_link_libraries(test_web PRIVATE vantor_web vantor_shell GTest::gtest GTest::gtest_main)
    target_include_directories(test_web PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
    target_link_options(test_web PRIVATE --js-library ${vantor_bridge_stub})
    set_property(TARGET test_web APPEND PROPERTY LINK_DEPENDS ${vantor_bridge_stub})
    gtest_discover_tests(test_web DISCOVERY_TIMEOUT 60)
  endif()
  vantor_executable(vantor-web web/main.cpp web USES vantor_shell vantor_web vantor_sync vantor_progress)
  # The later part of the app: the data dialog's and the progress view's calls (web/late.cpp) and
  # the sync's protocol for the page (web/sync_bridge.cpp; web/page/sync.js carries its requests
  # with fetch). web_dist splits what only these files' exports reach into a wasm of its own,
  # loaded after the first frame (web/split_wasm.py).
  set(vantor_web_late_sources ${PROJECT_SOURCE_DIR}/web/late.cpp ${PROJECT_SOURCE_DIR}/web/sync_bridge.cpp)
  target_sources(vantor-web PRIVATE ${vantor_web_late_sources})
  set_target_properties(vantor-web PROPERTIES VANTOR_BROWSER ON OUTPUT_NAME vantor)
  set(vantor_web_library ${PROJECT_SOURCE_DIR}/platform/web/web_library.js)
  set_property(TARGET vantor-web APPEND PROPERTY LINK_DEPENDS ${vantor_web_library})
  target_link_options(vantor-web PRIVATE
    -Oz --js-library ${vantor_web_library}
    -sENVIRONMENT=web -sFILESYSTEM=1 -sINITIAL_MEMORY=16777216
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8,HEAPU8
    -sINCOMING_MODULE_JS_API=preRun,postRun,print,printErr,locateFile,onAbort,noInitialRun
    -sEXIT_RUNTIME=0 -sWASM_BIGINT=0 --closure 0
    # The split reads the functions' names in build/web/vantor.wasm (dist/ has none) and what
    # refers to what in the object the link made of all code (vantor.wasm.lto.o, kept by
    # --save-temps; the other files it keeps are removed below).
    --profiling-funcs -Wl,--save-temps
    # emscripten's small allocator: 2 KB less brotli than dlmalloc, for an app that allocates
    # little between frames.
    -sMALLOC=emmalloc)

  add_custom_command(TARGET vantor-web POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rm -f vantor.wasm.resolution.txt vantor.wasm.0.0.preopt.bc
            vantor.wasm.0.2.internalize.bc vantor.wasm.0.4.opt.bc vantor.wasm.0.5.precodegen.bc
    WORKING_DIRECTORY $<TARGET_FILE_DIR:vantor-web>
    VERBATIM)

  # The label table for the page, by the parser every build shares; run under node at build time.
  vantor_executable(vantor-labels web/labels_json.cpp web USES vantor_web)

  # build/web/dist/: the whole site, fonts subset to the glyphs the app draws, every file named in
  # the service worker's list with a hash of the build's content.
  # Debian's python3 has fonttools and brotli (for WOFF2).
  find_program(VANTOR_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  set(vantor_dist ${PROJECT_BINARY_DIR}/dist)
  file(GLOB_RECURSE vantor_web_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
  file(GLOB vantor_images CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/images/*.svg)
  file(GLOB_RECURSE vantor_texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*/*.cpp ${PROJECT_SOURCE_DIR}/*/*.hpp)
  add_custom_command(
    OUTPUT ${vantor_dist}/sw.js
    COMMAND ${VANTOR_PYTHON} ${PROJECT_SOURCE_DIR}/web/build_dist.py
            --source ${PROJECT_SOURCE_DIR} --wasm-dir $<TARGET_FILE_DIR:vantor-web> --out ${vantor_dist}
          --sim $<TARGET_FILE:vantor-sim> --labels-tool $<TARGET_FILE:vantor-labels>
          --late-sources "${vantor_web_late_sources}"
    DEPENDS vantor-web vantor-sim vantor-labels ${vantor_web_sources} ${vantor_images} ${vantor_texts}
            ${PROJECT_SOURCE_DIR}/assets/labels.tsv
    COMMENT "Laying out the web app in ${vantor_dist}"
    VERBATIM)
  add_custom_target(web_dist ALL DEPENDS ${vantor_dist}/sw.js)

  file(GENERATE OUTPUT ${VANTOR_SIM_COMMAND}
       CONTENT "#!/bin/sh\nexec '${VANTOR_NODE}' --no-experimental-fetch '$<TARGET_FILE:vantor-sim>' \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
