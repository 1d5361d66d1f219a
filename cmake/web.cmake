# The WebAssembly build (tools/web.sh configures it with emcmake): settings
# every target shares, so the page and the Node build are the same program.
#
# - Exceptions the WebAssembly way (-fwasm-exceptions): 10 % faster and 7 %
#   smaller than emscripten's JavaScript ones.
# - cmake/web/shims: the three C++20 pieces emscripten 3.1.6's libc++ lacks
#   (<coroutine> under its standard name, std::bit_cast, floating-point
#   std::from_chars).
# - OpenAL is emscripten's own (Web Audio); the extension header the audio
#   device needs for its loopback look-ups is OpenAL Soft's, set beside
#   emscripten's al.h and alc.h (it includes them by their bare names).
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension)
add_link_options(-fwasm-exceptions)
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/web/shims)

set(PL_WEB_AL_DIR ${CMAKE_BINARY_DIR}/web-include/AL)
file(MAKE_DIRECTORY ${PL_WEB_AL_DIR})
foreach(header al.h alc.h)
  configure_file(${EMSCRIPTEN_SYSROOT}/include/AL/${header} ${PL_WEB_AL_DIR}/${header} COPYONLY)
endforeach()
foreach(header alext.h efx.h)
  find_file(PL_OPENAL_${header} AL/${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT PL_OPENAL_${header})
    message(FATAL_ERROR "No /usr/include/AL/${header}: the web build takes OpenAL Soft's extension headers from libopenal-dev")
  endif()
  # emscripten's al.h and alc.h leave the calling-convention macros out.
  file(READ ${PL_OPENAL_${header}} _pl_al_text)
  file(WRITE ${PL_WEB_AL_DIR}/${header}.new
    "#ifndef AL_APIENTRY\n#define AL_APIENTRY\n#endif\n#ifndef ALC_APIENTRY\n#define ALC_APIENTRY\n#endif\n"
    "#ifndef AL_API\n#define AL_API extern\n#endif\n#ifndef ALC_API\n#define ALC_API extern\n#endif\n"
    "${_pl_al_text}")
  configure_file(${PL_WEB_AL_DIR}/${header}.new ${PL_WEB_AL_DIR}/${header} COPYONLY)
endforeach()
add_library(pl_web_openal INTERFACE)
target_include_directories(pl_web_openal SYSTEM BEFORE INTERFACE ${CMAKE_BINARY_DIR}/web-include)
target_link_options(pl_web_openal INTERFACE -lopenal)
add_library(PkgConfig::OPENAL ALIAS pl_web_openal)

# SDL's libraries are built static for the page; their packages then name
# their targets with a -static suffix.
foreach(lib SDL2 SDL2_ttf SDL2_image)
  if(NOT TARGET ${lib}::${lib} AND TARGET ${lib}::${lib}-static)
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()
