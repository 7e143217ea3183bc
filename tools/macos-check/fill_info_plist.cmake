# Fills src/shell/mac/Info.plist.in as the APPLE build does: the bundle
# settings in scope, CMake's own bundle variables, configure_file.
#   cmake -D OUTPUT=<file> -P tools/macos-check/fill_info_plist.cmake
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
include("${source_dir}/cmake/macos_bundle.cmake")
# As the top-level CMakeLists.txt and CMake's bundle rule set them.
set(CMAKE_OSX_DEPLOYMENT_TARGET "${KESTROVA_MINIMUM_MACOS}")
set(MACOSX_BUNDLE_EXECUTABLE_NAME "${KESTROVA_BUNDLE_NAME}")
configure_file("${source_dir}/src/shell/mac/Info.plist.in" "${OUTPUT}")
