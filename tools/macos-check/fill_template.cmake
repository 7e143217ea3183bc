# Fills a template of the build (the Info.plist, the identity header) as the
# build does: the identity in scope, with the variables project() and CMake's
# bundle rule derive from it, then configure_file.
#   cmake -D INPUT=<template> -D OUTPUT=<file> -P tools/macos-check/fill_template.cmake
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
include("${source_dir}/cmake/identity.cmake")
set(PROJECT_VERSION "${KESTROVA_VERSION}")
string(REPLACE "." ";" version_parts "${KESTROVA_VERSION}")
list(GET version_parts 0 PROJECT_VERSION_MAJOR)
list(GET version_parts 1 PROJECT_VERSION_MINOR)
list(GET version_parts 2 PROJECT_VERSION_PATCH)
set(CMAKE_OSX_DEPLOYMENT_TARGET "${KESTROVA_MINIMUM_MACOS}")
set(MACOSX_BUNDLE_EXECUTABLE_NAME "${KESTROVA_PRODUCT_NAME}")
configure_file("${source_dir}/${INPUT}" "${OUTPUT}")
