#pragma once
// The result sessions the page can still read, oldest first. Only a handful
// are kept, so a linear search by identifier is the simplest index.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace kelvorin::engine {

struct ResultSession;

inline constexpr std::size_t kMaxSessions = 8;

class SessionStore {
 public:
  using Shared = std::shared_ptr<const ResultSession>;

  // Pushes out the oldest sessions first so at most kMaxSessions remain. A
  // reader still holding a pushed-out session keeps it alive until it is done.
  void add(std::string id, Shared session) {
    while (sessions_.size() >= kMaxSessions) sessions_.pop_front();
    sessions_.emplace_back(std::move(id), std::move(session));
  }

  Shared find(const std::string& id) const {
    for (const auto& [key, session] : sessions_) {
      if (key == id) return session;
    }
    return nullptr;
  }

  void erase(const std::string& id) {
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
      if (it->first == id) {
        sessions_.erase(it);
        return;
      }
    }
  }

  std::size_t size() const { return sessions_.size(); }
  bool contains(const std::string& id) const { return find(id) != nullptr; }

 private:
  std::deque<std::pair<std::string, Shared>> sessions_;
};

}  // namespace kelvorin::engine
