// Update signatures are checked against packages signed by the real minisign
// tool; the update server is a loopback stand-in.

#include "updater.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "loopback_server.hpp"
#include "minisign.hpp"

namespace kelvorin::host {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, because nothing is copied into `s`. The
// callers compare with non-empty text, so a missing file still fails their check.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next command or read looks at it. An existing file is truncated first.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Returns the raw status of `std::system`, which is 0 only when the command ran and exited with 0.
// A tool that is not installed gives a non-zero status, so the callers' checks against 0 fail then
// too.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A key pair made by minisign for this test, and signatures it writes.
class Minisign {
 public:
  // The process id keeps test processes running side by side apart, and the counter keeps apart
  // the keys of one process, since some tests hold two at once.
  Minisign()
      : dir_(fs::temp_directory_path() / ("kelvorin-minisign-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(counter_++))) {
    fs::create_directories(dir_);
    // `-W` makes a secret key without a password, so neither this command nor the later signing
    // stops to ask for one.
    EXPECT_EQ(run("minisign -G -W -p " + (dir_ / "key.pub").string() + " -s " +
                  (dir_ / "key.sec").string()),
              0);
  }
  ~Minisign() { fs::remove_all(dir_); }
  std::string public_key() const { return read_file(dir_ / "key.pub"); }
  // The .minisig text of `bytes`; `legacy` asks for the non-prehashed form.
  std::string sign(const std::string& bytes, bool legacy = false,
                   const std::string& comment = "kelvorin test") const {
    // Each call overwrites the same `message` and `message.minisig`, so the signature is returned
    // as text and stays valid after the next call.
    write_file(dir_ / "message", bytes);
    EXPECT_EQ(run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                  (dir_ / "key.sec").string() + " -m " + (dir_ / "message").string() + " -t '" +
                  comment + "' -x " + (dir_ / "message.minisig").string()),
              0);
    return read_file(dir_ / "message.minisig");
  }

 private:
  static inline int counter_ = 0;
  fs::path dir_;
};

TEST(Minisign, AcceptsTheToolsSignaturesAndRefusesAnyChange) {
  Minisign key;
  Minisign other;
  // The text is 30 bytes of script and 5000 of `x`, so the middle byte, 5030 / 2 = 2515, lies in
  // the run of `x`. Flipping its lowest bit turns it into `y` and keeps the length.
  const std::string package = "#!/bin/sh\necho kelvorin 0.4.0\n" + std::string(5000, 'x');
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    const std::string sig = key.sign(package, legacy);
    EXPECT_TRUE(verify_minisign(key.public_key(), sig, package).ok());

    std::string changed = package;
    changed[changed.size() / 2] ^= 0x01;
    EXPECT_FALSE(verify_minisign(key.public_key(), sig, changed).ok());
    // Here the signature and the package belong together but the key is wrong; the next check
    // keeps the right key and takes the other key's signature of the same bytes.
    EXPECT_FALSE(verify_minisign(other.public_key(), sig, package).ok());
    EXPECT_FALSE(verify_minisign(key.public_key(), other.sign(package, legacy), package).ok());

    // The trusted comment is signed too.
    std::string forged = sig;
    // The search starts with a line break because the first line, "untrusted comment: ", also
    // contains "trusted comment: ". The searched text is 18 bytes long, so the replacement begins
    // at the comment itself and swaps the 8 letters of "kelvorin" for as many others.
    forged.replace(forged.find("\ntrusted comment: ") + 18, 8, "KELVORIN");
    EXPECT_FALSE(verify_minisign(key.public_key(), forged, package).ok());
  }
  // Text that is no signature or no key at all must come back as an error like any other mismatch.
  EXPECT_FALSE(verify_minisign(key.public_key(), "not a signature", package).ok());
  EXPECT_FALSE(verify_minisign("garbage", key.sign(package), package).ok());
}

TEST(Updater, ComparesVersionsNumerically) {
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  };
  for (auto c : std::vector<Case>{{"0.3.2", "0.3.1", true},
                                  {"0.10.0", "0.9.9", true},
                                  {"1", "0.9", true},
                                  {"0.3.1", "0.3.1", false},
                                  {"0.3.1.0", "0.3.1", false},
                                  {"0.3.0", "0.3.1", false},
                                  {"0.4.0-beta", "0.3.1", false},
                                  {"", "0.3.1", false}}) {
    EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer) << c.candidate << " " << c.current;
  }
}

TEST(Updater, FetchesOnlyOverHttpsOrFromLoopback) {
  EXPECT_TRUE(is_allowed_update_address("https://updates.example.org/latest.json"));
  EXPECT_TRUE(is_allowed_update_address("http://127.0.0.1:8080/latest.json"));
  EXPECT_TRUE(is_allowed_update_address("http://[::1]:8080/latest.json"));
  // The same host is accepted above over https, so only the scheme decides here; plain http is
  // left to the loopback addresses.
  EXPECT_FALSE(is_allowed_update_address("http://updates.example.org/latest.json"));
  EXPECT_FALSE(is_allowed_update_address("file:///tmp/latest.json"));
  EXPECT_FALSE(is_allowed_update_address("latest.json"));
}

// Each test follows the same order: `SetUp` installs a 0.3.1 program, the server is given its
// replies, `updater` points at them, and then `check` comes before `install`. The folder holds
// nothing but the program, so any other name found later was left by the update.
class UpdateFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kelvorin-update-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    target_ = dir_ / "kelvorin";
    write_file(target_, installed_);
    fs::permissions(target_, fs::perms(0755));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Publishes `package` as version 0.4.0, signed by `signer`; the manifest by `manifest_signer`.
  void publish(const std::string& package, const Minisign& signer, const Minisign& manifest_signer,
               const std::string& served, bool chunked = false) {
    // `package` is what gets signed and `served` is what the download returns. Passing two
    // different texts plays a package changed on its way.
    nlohmann::json manifest = {{"version", "0.4.0"},
                               {"notes", "Faster folders."},
                               {"url", server_.base() + "/kelvorin-0.4.0"},
                               {"signature", signer.sign(package)}};
    // The manifest is turned into text once, because its signature covers these exact bytes and
    // the same bytes must be served.
    const std::string text = manifest.dump();
    server_.reply("/latest.json", {200, text});
    server_.reply("/latest.json.minisig", {200, manifest_signer.sign(text), "text/plain"});
    server_.reply("/kelvorin-0.4.0", {200, served, "application/octet-stream", chunked});
  }

  // The current version is fixed at 0.3.1, so the 0.4.0 from `publish` counts as newer.
  Updater updater(const Minisign& key) {
    return Updater({server_.base() + "/latest.json", key.public_key(), "0.3.1", target_.string()},
                   http_);
  }

  std::vector<std::string> directory() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }

  testing::LoopbackServer server_;
  HttpClient http_;
  fs::path dir_;
  fs::path target_;
  const std::string installed_ = "installed program 0.3.1";
  const std::string package_ = "new program 0.4.0\n" + std::string(300000, 'p');
};

TEST_F(UpdateFlow, InstallsASignedPackageInPlaceOfTheExecutable) {
  Minisign key;
  publish(package_, key, key, package_);
  auto u = updater(key);
  auto found = u.check();
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, "0.4.0");
  EXPECT_EQ((*found)->notes, "Faster folders.");

  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> progress;
  // Every progress report is kept, so the checks below can look at the last one: all 300018 bytes
  // received, out of a total of the same size.
  auto installed =
      u.install([&](auto received, auto total) { progress.emplace_back(received, total); });
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_file(target_), package_);
  // The mode set in `SetUp` must carry over to the new file, or the installed program could not be
  // started.
  EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(directory(), std::vector<std::string>{"kelvorin"});
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().first, package_.size());
  EXPECT_EQ(progress.back().second, std::optional<std::uint64_t>(package_.size()));
}

TEST_F(UpdateFlow, ReportsNoLengthWhenTheServerGivesNone) {
  Minisign key;
  publish(package_, key, key, package_, /*chunked=*/true);
  auto u = updater(key);
  ASSERT_TRUE(u.check().ok());
  // Starting from 1 rather than empty makes the check below meaningful: if the callback were never
  // called, the value would still be 1.
  std::optional<std::uint64_t> last_total = 1;
  ASSERT_TRUE(u.install([&](auto, auto total) { last_total = total; }).ok());
  EXPECT_EQ(last_total, std::nullopt);
  EXPECT_EQ(read_file(target_), package_);
}

TEST_F(UpdateFlow, RefusesAChangedByteAndLeavesTheProgramUntouched) {
  Minisign key;
  std::string tampered = package_;
  // Byte 1234 lies past the 18-byte first line, so a `p` becomes `P`. The length stays the same
  // and only the signature can tell the difference.
  tampered[1234] ^= 0x20;
  publish(package_, key, key, tampered);
  auto u = updater(key);
  // The manifest is intact and properly signed, so `check` succeeds; the changed package is only
  // noticed by `install`.
  ASSERT_TRUE(u.check().ok());
  auto installed = u.install({});
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "更新パッケージの署名を確認できません。");
  EXPECT_EQ(read_file(target_), installed_);
  EXPECT_EQ(directory(), std::vector<std::string>{"kelvorin"});
}

TEST_F(UpdateFlow, RefusesAManifestSignedByAnotherKey) {
  Minisign key;
  Minisign stranger;
  // The package signature inside the manifest is good and only the manifest's own signature comes
  // from the other key, so the refusal must already happen in `check`.
  publish(package_, key, stranger, package_);
  auto u = updater(key);
  auto found = u.check();
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), "更新情報の署名を確認できません。");
  // After a failed `check` there is no accepted update, so `install` must fail too and leave the
  // program alone.
  EXPECT_FALSE(u.install({}).ok());
  EXPECT_EQ(read_file(target_), installed_);
}

TEST_F(UpdateFlow, FindsNothingForTheSameVersionAndFailsOnAMissingServer) {
  Minisign key;
  // Built by hand because `publish` always announces 0.4.0. An equal version is a success with an
  // empty value, which callers must tell apart from an error.
  nlohmann::json manifest = {
      {"version", "0.3.1"}, {"url", server_.base() + "/x"}, {"signature", key.sign("x")}};
  server_.reply("/latest.json", {200, manifest.dump()});
  server_.reply("/latest.json.minisig", {200, key.sign(manifest.dump()), "text/plain"});
  auto u = updater(key);
  auto found = u.check();
  ASSERT_TRUE(found.ok());
  EXPECT_FALSE(found->has_value());

  // No reply was set for this path, so fetching the manifest fails, and that must be an error
  // rather than "no update".
  Updater nowhere({server_.base() + "/missing.json", key.public_key(), "0.3.1", target_.string()},
                  http_);
  EXPECT_FALSE(nowhere.check().ok());
}

TEST(AtomicReplace, KeepsTheTargetWhenTheFolderIsNotWritable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  const fs::path dir = fs::temp_directory_path() / ("kelvorin-ro-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  write_file(dir / "kelvorin", "old");
  // Without write permission on the folder no new file can be created or renamed in it, although
  // the old file itself stays writable.
  fs::permissions(dir, fs::perms(0555));
  EXPECT_FALSE(replace_file_atomically((dir / "kelvorin").string(), "new").ok());
  // Write permission has to return before `remove_all`, which could not delete the file otherwise.
  // The check above does not end the test on failure, so this line is still reached.
  fs::permissions(dir, fs::perms(0755));
  EXPECT_EQ(read_file(dir / "kelvorin"), "old");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kelvorin::host
