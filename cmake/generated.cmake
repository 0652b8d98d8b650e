# The page build, and the generated source that embeds it with the configuration.
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(embed_page tools/embed_page/embed_page.cpp)
target_link_libraries(embed_page PRIVATE PkgConfig::BROTLI PkgConfig::GDKPIXBUF)

set(VC_FRONTEND_DIR ${CMAKE_SOURCE_DIR}/frontend)
set(VC_DIST_DIR ${VC_FRONTEND_DIR}/dist)
file(GLOB_RECURSE VC_FRONTEND_SOURCES CONFIGURE_DEPENDS
  ${VC_FRONTEND_DIR}/src/* ${VC_FRONTEND_DIR}/public/*)
find_program(NPM npm REQUIRED)
add_custom_command(
  OUTPUT ${VC_DIST_DIR}/index.html
  # Installed again whenever the lock file is newer than the last install, so a pull
  # that adds a package needs no manual step.
  COMMAND sh -c "[ node_modules/.package-lock.json -nt package-lock.json ] || ${NPM} ci --no-audit --no-fund"
  COMMAND ${NPM} run build --silent
  WORKING_DIRECTORY ${VC_FRONTEND_DIR}
  DEPENDS ${VC_FRONTEND_SOURCES} ${VC_FRONTEND_DIR}/index.html ${VC_FRONTEND_DIR}/package.json
          ${VC_FRONTEND_DIR}/package-lock.json ${VC_FRONTEND_DIR}/vite.config.ts
  COMMENT "Building the page"
  VERBATIM)

set(VC_GEN_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${VC_GEN_DIR}/generated_assets.cpp
  COMMAND embed_page ${VC_DIST_DIR} ${CMAKE_SOURCE_DIR}/desktop.conf.json ${CMAKE_SOURCE_DIR}/icons/32x32.png ${VC_GEN_DIR}
  DEPENDS embed_page ${VC_DIST_DIR}/index.html ${CMAKE_SOURCE_DIR}/desktop.conf.json ${CMAKE_SOURCE_DIR}/icons/32x32.png
  COMMENT "Embedding the page"
  VERBATIM)

add_library(vc_generated STATIC ${VC_GEN_DIR}/generated_assets.cpp)
target_link_libraries(vc_generated PUBLIC vc_app)
