#include "content_policy.hpp"

namespace kelvorin::host {

const std::string& content_security_policy() {
  static const std::string policy =
      "default-src 'self'; "
      "script-src 'self'; "
      "style-src 'self' 'unsafe-inline'; "
      "font-src 'self'; "
      // The AI backends and the update server are reached by the native core,
      // so the page itself connects only to the program and its own blobs
      // (the bytes behind its media URLs).
      "connect-src 'self' blob: kelvorin://localhost; "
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
