/*
 * Decides whether a message carries a valid minisign signature for one public key. Both texts are
 * cut into lines and the relevant lines base64-decoded into fixed-size records. The key ids are
 * compared, then the message signature is checked, then the global signature over that signature
 * and the trusted comment. Every failure returns the same message, so a caller cannot tell which
 * step refused.
 */
#include "minisign.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace kelvorin::host {
namespace {

using engine::error;

constexpr const char* kRefused = "更新パッケージの署名を確認できません。";

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  // A final newline adds no empty line: "a\nb\n" gives two lines. Blank lines in between are kept,
  // so the fixed positions used for the signature text count them.
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::optional<std::vector<unsigned char>> base64(std::string_view text) {
  std::vector<unsigned char> out(text.size());
  size_t length = 0;
  // With no end pointer, libsodium fails unless the whole text decodes, so trailing junk is
  // refused. The output starts at the text's length, more than base64 needs, and is cut to the
  // decoded length afterwards.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::optional<std::vector<unsigned char>> public_key_bytes(std::string_view text) {
  for (auto line : lines_of(text)) {
    if (line.empty() || line.starts_with("untrusted comment:")) continue;
    // The first line that is neither blank nor a comment decides: if it is no key, later lines are
    // not tried. A key is 2 algorithm bytes, 8 id bytes and 32 key bytes, 42 in all.
    auto bytes = base64(line);
    if (bytes && bytes->size() == 2 + 8 + crypto_sign_PUBLICKEYBYTES && (*bytes)[0] == 'E' &&
        (*bytes)[1] == 'd') {
      return bytes;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

engine::Status verify_minisign(std::string_view public_key, std::string_view signature,
                               std::string_view message) {
  if (sodium_init() < 0) return error(kRefused);
  auto key = public_key_bytes(public_key);
  if (!key) return error(kRefused);

  auto lines = lines_of(signature);
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") ||
      !lines[2].starts_with("trusted comment: ")) {
    return error(kRefused);
  }
  auto sig = base64(lines[1]);
  auto global = base64(lines[3]);
  // These sizes must hold before the fixed offsets below are read: 2 + 8 + 64 = 74 bytes for the
  // signature, 64 for the global one.
  if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES || !global ||
      global->size() != crypto_sign_BYTES) {
    return error(kRefused);
  }
  if (std::memcmp(sig->data() + 2, key->data() + 2, 8) != 0) return error(kRefused);
  const unsigned char* pk = key->data() + 10;
  const unsigned char* signature_bytes = sig->data() + 10;

  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  const bool plain = (*sig)[0] == 'E' && (*sig)[1] == 'd';
  if (!prehashed && !plain) return error(kRefused);
  int verified;
  // "ED" signs the 64-byte BLAKE2b digest, "Ed" the message itself. The signer's choice must be
  // followed, as a signature over one does not verify over the other.
  if (prehashed) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       nullptr, 0);
    verified = crypto_sign_verify_detached(signature_bytes, digest.data(), digest.size(), pk);
  } else {
    verified = crypto_sign_verify_detached(signature_bytes,
                                           reinterpret_cast<const unsigned char*>(message.data()),
                                           message.size(), pk);
  }
  if (verified != 0) return error(kRefused);

  // The trusted comment is signed together with the signature.
  std::string_view comment = lines[2].substr(std::strlen("trusted comment: "));
  std::vector<unsigned char> bound(signature_bytes, signature_bytes + crypto_sign_BYTES);
  bound.insert(bound.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), bound.data(), bound.size(), pk) != 0) {
    return error(kRefused);
  }
  return engine::ok_status();
}

}  // namespace kelvorin::host
