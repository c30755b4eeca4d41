find_package(Qt6 6.4 REQUIRED COMPONENTS Core Network Concurrent Gui Widgets Multimedia)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# Tesseract runs on OpenMP; the text recogniser turns its threads off at run time.
find_package(OpenMP REQUIRED COMPONENTS CXX)
# SHA-256 with the processor's SHA instructions (request payload digests).
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)

# Only the test and benchmark programs use these; see the BRIVANE_BUILD_* options.
if(BRIVANE_BUILD_TESTS)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  # Qt's test library puts the absolute build and source folders on every compile line for
  # QTEST_MAIN and QFINDTESTDATA, which the tests do not use; a clone in another folder would
  # then miss the compiler cache on every test source.
  set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
  find_package(GTest REQUIRED)
  # Synthetic key presses for the global shortcut tests.
  pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET xcb xcb-xtest)
endif()
if(BRIVANE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Platform stand-ins. Each is optional at configure time only in the sense that the
# platform library states which it links; all are installed by scripts/test.
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract)
pkg_check_modules(POPPLER_QT6 REQUIRED IMPORTED_TARGET poppler-qt6)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms)
# Only to read the display name Qt's X connection went to (the screen grab opens its own).
pkg_check_modules(XLIB REQUIRED IMPORTED_TARGET x11)
find_package(Qt6Keychain REQUIRED)

# The PocketSphinx pkg-config file names a header folder that does not exist, so look
# the headers and libraries up directly.
find_path(POCKETSPHINX_INCLUDE_DIR pocketsphinx.h PATH_SUFFIXES pocketsphinx REQUIRED)
find_path(SPHINXBASE_INCLUDE_DIR sphinxbase/cmd_ln.h PATHS /usr/include/x86_64-linux-gnu /usr/include/aarch64-linux-gnu REQUIRED)
find_library(POCKETSPHINX_LIBRARY pocketsphinx REQUIRED)
find_library(SPHINXBASE_LIBRARY sphinxbase REQUIRED)
add_library(brivane_pocketsphinx INTERFACE)
target_include_directories(brivane_pocketsphinx SYSTEM INTERFACE
  ${POCKETSPHINX_INCLUDE_DIR} ${SPHINXBASE_INCLUDE_DIR} ${SPHINXBASE_INCLUDE_DIR}/sphinxbase)
target_link_libraries(brivane_pocketsphinx INTERFACE ${POCKETSPHINX_LIBRARY} ${SPHINXBASE_LIBRARY})
