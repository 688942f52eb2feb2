# libjpeg-turbo (IJG API 62) built by tools/build-deps.sh from Debian's source
# package into build/deps, one static library per build tree. Gives:
#   bw_jpeg   libjpeg with its SIMD code, plus the lossless-transform module
#             (transupp.c) compiled from the same source.
if(DEFINED ENV{BW_BUILD})
  set(_bw_deps_default $ENV{BW_BUILD}/deps)
else()
  set(_bw_deps_default ${CMAKE_SOURCE_DIR}/build/deps)
endif()
set(BW_DEPS_DIR ${_bw_deps_default} CACHE PATH "Libraries built by tools/build-deps.sh")
set(BW_JPEG_VERSION 2.1.5)

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_bw_jpeg_tree win64)
elseif(WIN32)
  set(_bw_jpeg_tree win32)
else()
  set(_bw_jpeg_tree host)
endif()
set(_bw_jpeg_prefix ${BW_DEPS_DIR}/libjpeg-turbo-${_bw_jpeg_tree})
set(_bw_jpeg_source ${BW_DEPS_DIR}/src/libjpeg-turbo-${BW_JPEG_VERSION})
if(NOT EXISTS ${_bw_jpeg_prefix}/lib/libjpeg.a OR NOT EXISTS ${_bw_jpeg_source}/transupp.c)
  message(FATAL_ERROR "libjpeg-turbo ${BW_JPEG_VERSION} is not built in ${BW_DEPS_DIR}: run tools/build-deps.sh")
endif()

add_library(bw_jpeg_core STATIC IMPORTED)
set_target_properties(bw_jpeg_core PROPERTIES IMPORTED_LOCATION ${_bw_jpeg_prefix}/lib/libjpeg.a)

# transupp.c is the library's own code: built without our warnings and
# sanitizers, its private headers taken from the source tree after the
# configured ones.
add_library(bw_jpeg STATIC ${_bw_jpeg_source}/transupp.c)
target_include_directories(bw_jpeg SYSTEM PUBLIC ${_bw_jpeg_prefix}/include)
target_include_directories(bw_jpeg SYSTEM PRIVATE ${_bw_jpeg_source})
target_compile_options(bw_jpeg PRIVATE -w -fno-sanitize=all)
target_link_libraries(bw_jpeg PUBLIC bw_jpeg_core)
