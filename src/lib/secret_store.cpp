/*
 * Saves, reads and clears one password in the Secret Service through libsecret's blocking calls.
 * Each call uses the same schema and service attribute, so a save replaces the earlier item and a
 * later read or delete finds it. Failures carry one fixed message, while a missing key is an empty
 * optional, not an error.
 */
#include "secret_store.hpp"

#include <libsecret/secret.h>

namespace kelvorin::host {
namespace {

using engine::error;

const SecretSchema* schema() {
  static const SecretSchema s = {"dev.kelvorin.Workbench.ApiKey",
                                 SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

constexpr const char* kService = "anthropic";
constexpr const char* kUnavailable =
    "キーリング（Secret "
    "Service）に接続できません。デスクトップのキーリングが動作しているか確認してください。";

// The store's own message stays out of what the page reads: it may name paths
// or bus addresses, and never says anything the user can act on in Japanese.
engine::Error store_error(GError* e) {
  g_clear_error(&e);
  return error(kUnavailable);
}

}  // namespace

engine::Result<std::optional<std::string>> KeyringSecretStore::read_key() {
  GError* e = nullptr;
  gchar* value = secret_password_lookup_sync(schema(), nullptr, &e, "service", kService, nullptr);
  // The lookup returns null both on failure and when no item exists; only the error tells them
  // apart, so it is tested first.
  if (e) return store_error(e);
  if (!value) return std::optional<std::string>();
  std::string key(value);
  secret_password_free(value);
  return std::optional<std::string>(std::move(key));
}

engine::Result<bool> KeyringSecretStore::has_key() {
  auto key = read_key();
  if (!key) return error(key.error());
  // An item holding an empty string counts as no key here, although read_key() returns it as a
  // present value.
  return key->has_value() && !(*key)->empty();
}

engine::Status KeyringSecretStore::save_key(const std::string& key) {
  GError* e = nullptr;
  gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT,
                                               "kelvorin: Anthropic API キー", key.c_str(), nullptr,
                                               &e, "service", kService, nullptr);
  if (e) return store_error(e);
  if (!stored) return error(kUnavailable);
  return engine::ok_status();
}

engine::Status KeyringSecretStore::delete_key() {
  GError* e = nullptr;
  // The ignored result is false when nothing matched, so deleting an absent key succeeds.
  secret_password_clear_sync(schema(), nullptr, &e, "service", kService, nullptr);
  if (e) return store_error(e);
  return engine::ok_status();
}

}  // namespace kelvorin::host
