# The browser build (Emscripten; scripts/web drives it). Included by CMakeLists.txt in place of
# the desktop's packages; rw_web_targets() adds the page's program once the shared libraries
# stand.

option(ROLLWAY_WEB_TEST_HOOK "Expose the game's snapshot to the page, for the browser tests" OFF)
option(ROLLWAY_WEB_NODE "Also build the headless runner for Node (rollway-node.js), for the cross-build test" OFF)

# The saved state lives in localStorage here: SQLite stays out of the page.
set(RW_PLATFORM_EXCLUDE "platform/store/(SqliteStore|OpenStore|SqliteFiles|FolderLock)\\.cpp$|platform/services/(LocalLeaderboard|LocalGameServices|CurlTransport)\\.cpp$")
set(RW_STORE_LIBS "")
set(RW_GL_LIBS "")
# Its libc++ has coroutines only as <experimental/coroutine> (platform/Coroutine.h), which clang 14
# warns about on every use.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Debian's libstb-dev headers, copied beside the build: the web compiler must not search
# /usr/include, which belongs to the desktop's C library.
find_path(RW_STB_DIR stb/stb_truetype.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT RW_STB_DIR)
  message(FATAL_ERROR "stb headers not found: install libstb-dev (scripts/setup does)")
endif()
set(RW_STB_COPY ${CMAKE_CURRENT_BINARY_DIR}/stb-include)
foreach(header stb_truetype stb_image stb_image_write)
  configure_file(${RW_STB_DIR}/stb/${header}.h ${RW_STB_COPY}/stb/${header}.h COPYONLY)
endforeach()
add_library(rw_stb STATIC ${CMAKE_CURRENT_SOURCE_DIR}/platform/backend/web/StbImplementations.cpp)
target_include_directories(rw_stb SYSTEM PUBLIC ${RW_STB_COPY} ${RW_STB_COPY}/stb)
add_library(PkgConfig::STB ALIAS rw_stb)

function(rw_web_targets)
  file(GLOB WEB_BACKEND_SOURCES CONFIGURE_DEPENDS platform/backend/web/*.cpp)
  list(FILTER WEB_BACKEND_SOURCES EXCLUDE REGEX "StbImplementations\\.cpp$")
  add_library(rw_web STATIC ${WEB_BACKEND_SOURCES})
  target_link_libraries(rw_web PUBLIC rw_render)

  if(ROLLWAY_WEB_TEST_HOOK)
    set(hook app/web/TestHook.cpp app/Snapshot.cpp)
  else()
    set(hook app/web/NoTestHook.cpp)
  endif()
  # The one host loop, as on the desktop; nothing drives the page's runs but the player.
  add_executable(rollway app/web/WebMain.cpp app/web/WebSession.cpp app/Host.cpp app/RunState.cpp app/RunSubmission.cpp ${hook})
  target_link_libraries(rollway PRIVATE rw_content rw_web)
  set_target_properties(rollway PROPERTIES SUFFIX ".js")
  target_link_options(rollway PRIVATE
    -sENVIRONMENT=web
    -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    # The two synthesised songs alone hold about 25 MB of samples.
    -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=1
    -sFILESYSTEM=0
    -sFETCH=1
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=UTF8ToString
    -sMINIFY_HTML=0)

  if(ROLLWAY_WEB_NODE)
    # The desktop's headless runner with the page's compiler, C library and compiled game: what it
    # computes is what the browser computes. No window, no GL context, saved state in memory.
    file(GLOB node_sources CONFIGURE_DEPENDS app/*.cpp)
    list(FILTER node_sources EXCLUDE REGEX "app/(main|Window)\\.cpp$")
    add_executable(rollway-node ${node_sources} app/node/NodeMain.cpp app/node/NoWindow.cpp
                   platform/backend/headless/HeadlessHost.cpp
                   platform/backend/headless/HeadlessNode.cpp)
    # rw_web for its game services (offline: the page has no SQLite either).
    target_link_libraries(rollway-node PRIVATE rw_content rw_web)
    set_target_properties(rollway-node PROPERTIES SUFFIX ".js")
    target_link_options(rollway-node PRIVATE
      -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
      # Loaded from the file at once: this Emscripten's asynchronous start would fetch() it,
      # which Node 18 on has but cannot use on a path.
      -sWASM_ASYNC_COMPILATION=0
      # The renderer is linked but never runs: no context is ever made.
      -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
      -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=1)
  endif()
endfunction()
