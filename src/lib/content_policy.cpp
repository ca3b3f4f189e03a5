#include "content_policy.hpp"

namespace kelvorin::host {

const std::string& content_security_policy() {
  static const std::string policy =
      "default-src 'self'; "
      "script-src 'self'; "
      "style-src 'self' 'unsafe-inline'; "
      "font-src 'self'; "
      "connect-src 'self' blob: kelvorin://localhost https://api.anthropic.com "
      "http://localhost:11434 http://127.0.0.1:11434 http://[::1]:11434; "
      "img-src 'self' data: blob:; "
      "media-src 'self' data: blob:; "
      "worker-src 'self' blob:; "
      "object-src 'none'; "
      "frame-ancestors 'none'; "
      "base-uri 'self'; "
      "form-action 'self'";
  return policy;
}

}  // namespace kelvorin::host
