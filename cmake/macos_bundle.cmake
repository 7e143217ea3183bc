# The macOS bundle must run on any Mac of its minimum macOS: it loads nothing
# but the system's own libraries and frameworks and its own code. So every
# third-party library is linked into the app statically, built for the
# bundle's minimum macOS and for both architectures it ships
# (scripts/macos-deps.sh). The configure refuses a shared library from
# anywhere else (a package manager's, built for the build machine and found
# at its path there), and every build checks what the linked app loads, then
# signs it inside out.

# The SDK's own libraries (text stubs such as libsqlite3.tbd) stand for the
# system's; a library under the system's folders is one of them too.
function(_kestrova_is_system_library file result)
  set(system FALSE)
  foreach(root IN ITEMS "${CMAKE_OSX_SYSROOT}" /usr/lib /System/Library)
    if(root AND IS_ABSOLUTE "${root}")
      cmake_path(IS_PREFIX root "${file}" NORMALIZE under)
      if(under)
        set(system TRUE)
      endif()
    endif()
  endforeach()
  set(${result} ${system} PARENT_SCOPE)
endfunction()

# kestrova_require_static_libraries(TARGET...): fails the configure when one
# of these imported library targets, or one it links, names a shared library
# that is not the system's. A library named without a folder (-lm) is looked
# for in the SDK only, and a framework is the system's.
function(kestrova_require_static_libraries)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    set(files)
    foreach(property IN ITEMS IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO
                              IMPORTED_LOCATION_DEBUG INTERFACE_LINK_LIBRARIES INTERFACE_LINK_OPTIONS)
      get_target_property(value ${target} ${property})
      if(value)
        list(APPEND files ${value})
      endif()
    endforeach()
    foreach(file IN LISTS files)
      if(TARGET "${file}")
        list(APPEND pending "${file}")
      elseif(IS_ABSOLUTE "${file}" AND NOT file MATCHES "\\.a$")
        _kestrova_is_system_library("${file}" system)
        if(NOT system)
          message(FATAL_ERROR
            "${target} links ${file}, a shared library from outside the system: the app would "
            "load it from that path on every Mac, where it is not (and library validation refuses "
            "one signed by others). Build ICU and Brotli as static libraries for the bundle with "
            "scripts/macos-deps.sh and configure with -DCMAKE_PREFIX_PATH set to its prefix.")
        endif()
      endif()
    endforeach()
  endwhile()
endfunction()

# kestrova_finish_bundle(TARGET): after each link of the bundle TARGET, fails
# the build when the app loads anything outside the system and the bundle
# (cmake/bundle_dependencies.cmake), then, given an identity, signs it
# inside out (cmake/sign_bundle.cmake): with the hardened runtime, which
# notarisation requires and which grants the camera and microphone only by
# entitlement, and a secure timestamp.
function(kestrova_finish_bundle target)
  set(KESTROVA_CODESIGN_IDENTITY "" CACHE STRING
      "Identity to sign the bundle with (codesign --sign); empty leaves it unsigned")
  find_program(KESTROVA_OTOOL otool REQUIRED DOC "otool, which reads what a Mach-O file loads")
  set(check
    "${CMAKE_COMMAND}" "-DBUNDLE=$<TARGET_BUNDLE_DIR:${target}>" "-DEXECUTABLE=$<TARGET_FILE:${target}>"
    "-DOTOOL=${KESTROVA_OTOOL}" -P "${PROJECT_SOURCE_DIR}/cmake/bundle_dependencies.cmake")
  set(sign)
  if(KESTROVA_CODESIGN_IDENTITY)
    find_program(KESTROVA_CODESIGN codesign REQUIRED DOC "codesign, which signs the bundle")
    set(sign
      COMMAND "${CMAKE_COMMAND}" "-DBUNDLE=$<TARGET_BUNDLE_DIR:${target}>"
              "-DIDENTITY=${KESTROVA_CODESIGN_IDENTITY}" "-DCODESIGN=${KESTROVA_CODESIGN}"
              "-DENTITLEMENTS=${PROJECT_SOURCE_DIR}/src/shell/mac/entitlements.plist"
              -P "${PROJECT_SOURCE_DIR}/cmake/sign_bundle.cmake")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${check} ${sign} VERBATIM)
endfunction()
