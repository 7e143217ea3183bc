# The portal host, and each frame host, is compared byte for byte with the
# host the URL parser serialises, so it must already be in that form: a
# lower-case ASCII domain (labels of a-z, 0-9, "-", "_", IDNs as "xn--"
# labels), a dotted IPv4 address or a bracketed IPv6 address; no port, no
# user information, no trailing dot. The unit tests check the same values
# against the parser itself.
function(kestrova_check_host setting host)
  set(label "[a-z0-9_]([a-z0-9_-]*[a-z0-9_])?")
  if(host MATCHES "^${label}(\\.${label})*$" OR host MATCHES "^\\[[0-9a-f:.]+\\]$")
    return()
  endif()
  message(FATAL_ERROR
    "${setting} holds \"${host}\": it must be a host as the URL parser "
    "serialises it: lower-case ASCII (Punycode for international names), "
    "no port, no user information, no trailing dot, e.g. portal.kestrova.health")
endfunction()
