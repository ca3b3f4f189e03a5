#pragma once
// Checks signatures in minisign's format (Ed25519 over the file, or over its
// BLAKE2b-512 digest for the prehashed form minisign writes by default), with
// the trusted comment bound by the global signature.

#include <string>
#include <string_view>

#include "result.hpp"

namespace kelvorin::host {

// `public_key` is the key line of a minisign public-key file (or the whole file);
// `signature` the text of a .minisig file. Succeeds only when both signatures hold
// and the key ids match.
engine::Status verify_minisign(std::string_view public_key, std::string_view signature,
                               std::string_view message);

}  // namespace kelvorin::host
