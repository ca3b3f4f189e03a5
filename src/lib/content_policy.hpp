#pragma once
#include <string>

namespace kelvorin::host {
// The page's Content-Security-Policy, sent with the entry document. It is the
// page's only network fence: nothing outside it can be reached.
const std::string& content_security_policy();
}  // namespace kelvorin::host
