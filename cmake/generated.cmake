# Filled in with the shell: the generated application configuration and asset table.
add_library(vc_generated STATIC ${CMAKE_SOURCE_DIR}/src/lib/brand_release.cpp)
target_link_libraries(vc_generated PUBLIC vc_app)
