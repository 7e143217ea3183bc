// The names that the page scripts and the host must agree on. The scripts
// spell none of them: page_scripts fills each in where a script names its
// placeholder, so this is the only place they are written.
#pragma once

#include <string_view>

namespace kestrova::shell {

// The custom URL scheme that carries page requests as HTTP POSTs.
inline constexpr std::string_view RequestScheme = "ipc";
// The script-message handler that carries page requests as JSON text.
inline constexpr std::string_view MessageHandlerName = "ipc";

// Globals on the page's window.
inline constexpr std::string_view PresenceFlagName = "isKestrova";
inline constexpr std::string_view PageBridgeName = "__KESTROVA_INTERNALS__";
inline constexpr std::string_view EventListenersName = "__KESTROVA_EVENT_INTERNALS__";

// The attribute that marks an element as a drag region.
inline constexpr std::string_view DragRegionAttribute = "data-kestrova-drag-region";
// A method an object may carry to choose its own JSON form in a request.
inline constexpr std::string_view SerializationHookName = "__KESTROVA_TO_IPC__";

// Request headers, the answer's result header, and the message's key field.
inline constexpr std::string_view CallbackHeader = "Kestrova-Callback";
inline constexpr std::string_view ErrorHeader = "Kestrova-Error";
inline constexpr std::string_view KeyHeader = "Kestrova-Invoke-Key";
inline constexpr std::string_view ResultHeader = "Kestrova-Result";
// The length in bytes of the body the page sent (body_as_sent).
inline constexpr std::string_view BodyLengthHeader = "Kestrova-Body-Length";
inline constexpr std::string_view KeyField = "__KESTROVA_INVOKE_KEY__";

}  // namespace kestrova::shell
