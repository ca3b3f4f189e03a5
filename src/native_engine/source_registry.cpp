/*
 * Turns a file chosen in the dialog, or remembered from an earlier run, into a registered source.
 * Both routes end in register_picked_source, which checks the file, records its path, size and
 * modification time under a new identifier, and returns a JSON descriptor. read_source later
 * compares the file with that record, so the values stored here decide whether a read is accepted.
 * The source table is touched only under the state lock.
 */
#include "source_registry.hpp"

#include <filesystem>
#include <system_error>

#include "engine_ids.hpp"
#include "source_reader.hpp"
#include "text_decoding.hpp"

namespace kelvorin::engine {
namespace {

// Plain text, logs, Markdown, delimited data, JSON, YAML, markup, style
// sheets, shell scripts, SQL, configuration and program source.
const char* const kTextPatterns[] = {
    "*.txt",    "*.text",     "*.log",          "*.out",    "*.md",    "*.markdown",   "*.rst",
    "*.adoc",   "*.tex",      "*.csv",          "*.tsv",    "*.psv",   "*.json",       "*.jsonl",
    "*.ndjson", "*.geojson",  "*.yaml",         "*.yml",    "*.xml",   "*.html",       "*.htm",
    "*.xhtml",  "*.svg",      "*.css",          "*.scss",   "*.sass",  "*.less",       "*.sh",
    "*.bash",   "*.zsh",      "*.fish",         "*.ps1",    "*.bat",   "*.cmd",        "*.sql",
    "*.ini",    "*.cfg",      "*.conf",         "*.config", "*.toml",  "*.properties", "*.env",
    "*.c",      "*.h",        "*.cc",           "*.cpp",    "*.cxx",   "*.hpp",        "*.hh",
    "*.hxx",    "*.cs",       "*.java",         "*.kt",     "*.kts",   "*.scala",      "*.groovy",
    "*.gradle", "*.go",       "*.rs",           "*.py",     "*.pyi",   "*.rb",         "*.php",
    "*.pl",     "*.pm",       "*.lua",          "*.r",      "*.swift", "*.m",          "*.mm",
    "*.js",     "*.mjs",      "*.cjs",          "*.jsx",    "*.ts",    "*.tsx",        "*.vue",
    "*.svelte", "*.dart",     "*.hs",           "*.ml",     "*.ex",    "*.exs",        "*.erl",
    "*.clj",    "*.el",       "*.vim",          "*.cmake",  "*.mk",    "*.diff",       "*.patch",
    "*.proto",  "*.graphql",  "*.tf",           "*.TXT",    "*.LOG",   "*.CSV",        "*.MD",
    "Makefile", "Dockerfile", "CMakeLists.txt",
};

}  // namespace

OpenFileRequest pick_request(const std::string& side) {
  OpenFileRequest request;
  request.title = side == "right" ? "右の大容量テキストを選択" : "左の大容量テキストを選択";
  FileFilter text{"テキスト・コード", {}};
  for (const char* pattern : kTextPatterns) text.patterns.emplace_back(pattern);
  request.filters.push_back(std::move(text));
  // Any name can be picked through this filter; whether the content is binary is judged later,
  // when read_source probes the bytes.
  request.filters.push_back({"すべてのファイル", {"*"}});
  return request;
}

// Works from the end of the string without asking the file system. For "/a/b/./" the trailing
// slash is dropped, "." is skipped by moving end back to its start, and the next pass yields "b".
// Each skip shortens the range, so the loop ends; "/" and "." run down to zero and give no name.
std::optional<std::string> file_name_of(const std::string& path) {
  std::size_t end = path.size();
  for (;;) {
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return std::nullopt;
    const std::size_t begin = path.rfind('/', end - 1);
    const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
    const std::string_view component(path.data() + from, end - from);
    if (component.empty() || component == "..") return std::nullopt;
    // "a/." names a, as it does for the file system.
    if (component == ".") {
      end = from;
      continue;
    }
    return utf8_lossy(component);
  }
}

Result<Json> register_picked_source(NativeEngineState& state, const PickedFile& chosen) {
  if (!chosen) return error("選択したファイルのパスを取得できませんでした: " + chosen.error());
  // Three outcomes arrive in one value: an error, no path because the dialog was cancelled, or a
  // path.
  if (!chosen->has_value()) return Json(nullptr);
  std::string path = **chosen;
  std::error_code ec;
  // An absolute path keeps its meaning if a later run starts in another working directory. Should
  // the conversion fail, the path is used as given.
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (!ec) path = absolute.string();

  auto file = state.file_system()->open(path);
  if (!file) return error("ファイルを開けませんでした: " + file.error());
  auto info = (*file)->info();
  if (!info) return error("ファイル情報を取得できませんでした: " + info.error());
  if (!info->regular) return error("通常ファイルを選択してください");
  if (info->size > kMaxFileBytes) {
    return error("ネイティブテキスト比較の1ファイル上限（2 GiB）を超えています");
  }
  auto name = file_name_of(path);
  if (!name) return error("ファイル名を取得できませんでした");

  // A token to open the same file after a restart; written before the lock is taken.
  std::optional<std::string> restore_token;
  if (auto memory = state.pick_memory()) restore_token = memory->remember(path);

  // The guard is held until return, so the count check and the insertion act as one step and
  // concurrent picks cannot exceed kMaxSources.
  auto guard = state.lock();
  if (!guard) return error(guard.error());
  auto& sources = guard->data().sources;
  if (sources.size() >= kMaxSources) {
    return error("開いているファイルが多すぎます。不要な比較を閉じてください");
  }
  std::string id = new_identifier("source");
  SourceEntry entry{path, *name, info->size, info->modified_ms};
  Json out = Json::object();
  out["sourceId"] = id;
  out["filename"] = entry.name;
  out["size"] = entry.size;
  out["modifiedMs"] = entry.modified_ms ? Json(*entry.modified_ms) : Json(nullptr);
  if (restore_token) out["restoreToken"] = *restore_token;
  // The descriptor must be filled before this point, because id and entry are moved from here.
  sources.emplace(std::move(id), std::move(entry));
  return out;
}

Result<Json> reopen_picked_source(NativeEngineState& state, const std::string& token) {
  auto memory = state.pick_memory();
  std::optional<std::string> path = memory ? memory->path_of(token) : std::nullopt;
  // A missing pick memory and an unknown token end in the same error.
  if (!path) return error("前回選んだファイルの記録がないため復元できませんでした");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*path, ec)) {
    return error("ファイルが見つからないため復元できませんでした: " + utf8_lossy(*path));
  }
  // A path is always passed, so the null answer for a cancelled dialog cannot occur here. Size and
  // time are taken afresh, so a file edited since the last run is accepted in its present state.
  auto source = register_picked_source(state, PickedFile(std::optional<std::string>(*path)));
  if (!source) return error(source.error());
  Json out = std::move(*source);
  // For display only: ill-formed bytes are replaced, so this string may differ from the path
  // stored in the entry.
  out["path"] = utf8_lossy(*path);
  return out;
}

}  // namespace kelvorin::engine
