# Shared compile settings for our own targets.
function(brivane_setup_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(BRIVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS)
  # AUTOMOC does not notice a header that a re-glob added (its dependency file lists only the
  # files it saw last time), so a new Q_OBJECT class would link without its moc code. A
  # generated header naming every source is among the files it saw, and changes with the
  # list, which makes it run again.
  get_target_property(_sources ${target} SOURCES)
  list(JOIN _sources "\n// " _listing)
  file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/autogen-inputs/${target}.h" CONTENT "// @_listing@\n" @ONLY)
  target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/autogen-inputs/${target}.h")
endfunction()

# Sources of a library: every .cpp/.h below a folder. New files need no CMake edit.
function(brivane_glob_sources out dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()
