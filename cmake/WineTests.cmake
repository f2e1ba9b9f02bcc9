# A test program built for Windows against the Qt for Windows, run whole
# under wine in the build's own prefix (tests/windows/run_qt_test.sh finds
# Qt's and the compiler's DLLs and Qt's plugins), with the label "windows".
# Each program's tests run in one wine process: one start of wine each
# rather than one a test. ARGS go to the program. They share the prefix's
# registry, where the window keeps its settings, so they run one at a time.
function(glossik_wine_test name target)
  cmake_parse_arguments(PARSE_ARGV 2 wine "" "" "ARGS;ENVIRONMENT")
  add_test(NAME ${name}
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/windows/run_qt_test.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
            ${QT6_INSTALL_PREFIX} $<TARGET_FILE:${target}> ${wine_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS windows RESOURCE_LOCK wine_registry ENVIRONMENT
    "WINEPREFIX=${GLOSSIK_WINEPREFIX};WINEDEBUG=-all;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen;${wine_ENVIRONMENT}")
endfunction()
