# Fails when the bundle's executable, or a library it loads, loads a library
# that is neither the system's nor inside the bundle: the app would need it
# at that path on every Mac. Run after each link, before signing:
#   cmake -DBUNDLE=<Name.app> -DEXECUTABLE=<its executable> [-DOTOOL=<otool>]
#         -P bundle_dependencies.cmake
# CMake's own resolution of what a Mach-O file loads (install names,
# @executable_path, @loader_path, @rpath with the file's run paths), read with
# otool.
foreach(input IN ITEMS BUNDLE EXECUTABLE)
  if(NOT ${input})
    message(FATAL_ERROR "bundle_dependencies.cmake needs -D${input}=...")
  endif()
endforeach()
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM macos+macho)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL otool)
if(OTOOL)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${OTOOL}")
endif()

file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES "${EXECUTABLE}"
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  # The system's libraries and frameworks, named by their install names:
  # macOS 11 and later keep them in the dyld shared cache, not as files.
  PRE_EXCLUDE_REGEXES "^/usr/lib/" "^/System/Library/")

set(faults)
foreach(library IN LISTS resolved)
  cmake_path(IS_PREFIX BUNDLE "${library}" NORMALIZE inside)
  if(NOT inside)
    list(APPEND faults "${library}")
  endif()
endforeach()
# A library that is not found is not in the bundle either.
list(APPEND faults ${unresolved})
if(faults)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR
    "${EXECUTABLE} loads libraries that are neither the system's nor in the bundle, which a Mac "
    "without them cannot start:\n  ${listed}\nLink them statically (scripts/macos-deps.sh).")
endif()
