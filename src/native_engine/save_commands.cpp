// Saving a file the page made (a merge result, a report, a patch) where the
// user chooses. The page learns what happened: the path once the bytes are on
// disk, null when the user cancelled, or why it failed. A download handed to
// the web engine could tell it none of that.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "command_table.hpp"

namespace kelvorin::engine {
namespace {

inline constexpr const char* kSaveDialogTitle = "名前を付けて保存";

struct SaveArgs {
  std::string suggestedName;
  std::string text;
};

std::string os_error() { return std::strerror(errno); }

// Written beside the target and renamed over it, so that a failure half way
// leaves an existing file as it was; the file keeps the permissions of the
// one it replaces.
Status write_replacing(const std::string& path, const std::string& bytes) {
  const auto slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string temp = path + ".kelvorin-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return error("保存先に書き込めません: " + os_error());
  struct stat st {};
  mode_t mode = 0644;
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  auto fail = [&](const std::string& what) {
    const std::string reason = os_error();
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return Status(error(what + reason));
  };
  if (::fchmod(fd, mode) != 0) return fail("保存するファイルの権限を設定できませんでした: ");
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("ファイルを書き込めませんでした: ");
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("ファイルをディスクに書き込めませんでした: ");
  if (::close(fd) != 0) {
    fd = -1;
    return fail("ファイルを書き込めませんでした: ");
  }
  fd = -1;
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("ファイルを保存できませんでした: ");
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok_status();
}

Result<Json> saved_to(const PickedFile& chosen, const std::string& text) {
  if (!chosen) return error("保存先のパスを取得できませんでした: " + chosen.error());
  if (!*chosen) return Json(nullptr);
  const std::string& path = **chosen;
  if (auto written = write_replacing(path, text); !written) {
    return error(path + " に保存できませんでした。" + written.error());
  }
  return Json(Json::object({{"path", path}}));
}

}  // namespace

void register_save_commands(CommandTable& table) {
  // One save chooser at a time, as with the other choosers.
  auto dialog_open = std::make_shared<std::atomic<bool>>(false);
  table.add(deferred_command<SaveArgs>(
      "native_save_text",
      {arg("suggestedName", &SaveArgs::suggestedName), arg("text", &SaveArgs::text)},
      [dialog_open](CommandContext& ctx, SaveArgs& args, Reply reply) {
        if (dialog_open->exchange(true)) {
          return reply(error("保存するダイアログがすでに開いています。先に閉じてください"));
        }
        try {
          ctx.dialogs.request_save_path(
              kSaveDialogTitle, args.suggestedName,
              [dialog_open, reply, text = std::move(args.text)](PickedFile chosen) {
                dialog_open->store(false);
                reply(saved_to(chosen, text));
              });
        } catch (...) {
          dialog_open->store(false);
          throw;
        }
      }));
}

}  // namespace kelvorin::engine
