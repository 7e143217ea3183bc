# The portal host is compared byte for byte with the host the URL parser
# serialises, so it must already be in that form: a lower-case ASCII domain
# (labels of a-z, 0-9, "-", "_", IDNs as "xn--" labels), a dotted IPv4
# address or a bracketed IPv6 address; no port, no user information, no
# trailing dot. The unit tests check the same value against the parser itself.
function(kestrova_check_portal_host host)
  set(label "[a-z0-9_]([a-z0-9_-]*[a-z0-9_])?")
  if(host MATCHES "^${label}(\\.${label})*$" OR host MATCHES "^\\[[0-9a-f:.]+\\]$")
    return()
  endif()
  message(FATAL_ERROR
    "KESTROVA_PORTAL_HOST is \"${host}\": it must be a host as the URL parser "
    "serialises it: lower-case ASCII (Punycode for international names), "
    "no port, no user information, no trailing dot, e.g. portal.kestrova.health")
endfunction()
