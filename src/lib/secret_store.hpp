#pragma once
// The Anthropic API key in the desktop's secret store (the Secret Service, over
// libsecret). The key is read only here, when a request needs it, and never
// leaves the native core: the page learns only whether one is saved.

#include <optional>
#include <string>

#include "result.hpp"

namespace kelvorin::host {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual engine::Result<bool> has_key() = 0;
  virtual engine::Result<std::optional<std::string>> read_key() = 0;
  virtual engine::Status save_key(const std::string& key) = 0;
  virtual engine::Status delete_key() = 0;
};

// The store of the user's session bus.
class KeyringSecretStore final : public SecretStore {
 public:
  engine::Result<bool> has_key() override;
  engine::Result<std::optional<std::string>> read_key() override;
  engine::Status save_key(const std::string& key) override;
  engine::Status delete_key() override;
};

}  // namespace kelvorin::host
