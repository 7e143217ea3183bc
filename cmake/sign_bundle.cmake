# Signs the bundle inside out, as code signing wants nested code signed
# before the code that holds it: each library in Contents/Frameworks (a
# Mach-O file, or a framework as a whole) with the signer's identity, then
# the bundle with the hardened runtime and the app's entitlements. Never
# --deep, which gives nested code the app's entitlements and options and
# signs only what it finds; and no library-validation exception: every
# library the app loads is the system's or the bundle's own, signed here by
# the same team. A secure timestamp needs a certificate, which an ad-hoc
# identity ("-") has not.
#   cmake -DBUNDLE=<Name.app> -DIDENTITY=<identity> -DCODESIGN=<codesign>
#         -DENTITLEMENTS=<entitlements.plist> -P sign_bundle.cmake
foreach(input IN ITEMS BUNDLE IDENTITY CODESIGN ENTITLEMENTS)
  if(NOT ${input})
    message(FATAL_ERROR "sign_bundle.cmake needs -D${input}=...")
  endif()
endforeach()
set(options --force)
if(NOT IDENTITY STREQUAL "-")
  list(APPEND options --timestamp)
endif()

function(sign)
  execute_process(COMMAND "${CODESIGN}" ${options} ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Frameworks whole, and Mach-O files by their magic number (thin or universal).
set(nested)
file(GLOB_RECURSE candidates LIST_DIRECTORIES true "${BUNDLE}/Contents/Frameworks/*")
foreach(candidate IN LISTS candidates)
  if(IS_DIRECTORY "${candidate}")
    if(candidate MATCHES "\\.framework$")
      list(APPEND nested "${candidate}")
    endif()
  elseif(NOT IS_SYMLINK "${candidate}" AND NOT candidate MATCHES "\\.framework/")
    file(READ "${candidate}" magic LIMIT 4 HEX)
    if(magic MATCHES "^(cffaedfe|cefaedfe|cafebabe|feedfacf|feedface)$")
      list(APPEND nested "${candidate}")
    endif()
  endif()
endforeach()
# The deepest first: a framework's own nested code before the framework.
list(SORT nested COMPARE NATURAL ORDER DESCENDING)
foreach(library IN LISTS nested)
  sign(--sign "${IDENTITY}" "${library}")
endforeach()
sign(--options runtime --entitlements "${ENTITLEMENTS}" --sign "${IDENTITY}" "${BUNDLE}")
