# ccache when present. Precompiled headers need the sloppiness below to hit the cache. Clones of
# the tree in other folders share one cache: the base folder makes the compile lines relative,
# the prefix map keeps the source folder out of the objects and precompiled headers, and the
# working folder is left out of the hash. The size holds a dev and a sanitizer build.
find_program(BRIVANE_CCACHE ccache)
if(BRIVANE_CCACHE)
  set(_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_MAXSIZE=20G
      ${BRIVANE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
endif()
