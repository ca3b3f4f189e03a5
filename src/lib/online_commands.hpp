#pragma once
// The commands that reach past the program: the API key in the keyring, the
// AI backends' requests, the desktop's colour scheme and the self-update.

#include <functional>
#include <string>

#include "command_table.hpp"
#include "http_client.hpp"
#include "secret_store.hpp"
#include "updater.hpp"

namespace kelvorin::host {

struct OnlineServices {
  SecretStore& secrets;
  HttpClient& http;
  Updater& updater;
  std::string anthropic_base;  // scheme and host of the Messages API
  std::function<std::string()> color_scheme;
  std::function<bool()> relaunch;  // runs on the main thread
};

// True for http(s) addresses whose host is a loopback name.
bool is_loopback_endpoint(const std::string& url);

void register_online_commands(engine::CommandTable& table, OnlineServices& services);

}  // namespace kelvorin::host
