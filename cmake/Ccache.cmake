# ccache when present. Precompiled headers need the sloppiness below to hit the cache; the base
# folder makes paths relative, so clones of the tree in other folders share one cache; the size
# holds a dev and a sanitizer build of the whole tree.
find_program(BRIVANE_CCACHE ccache)
if(BRIVANE_CCACHE)
  set(_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_MAXSIZE=20G
      ${BRIVANE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
endif()
