/*
 * Checks the rules that decide what the application's window may load, show and run: the content
 * policy, the asset table, the served headers, the navigation verdicts and the script that carries
 * events to the page. The tests call plain functions and compare their return values, so no window
 * is needed and no state passes from one test to the next. The policy is split into a map and
 * checked in full first; the asset tests then rely on the same policy string being attached to
 * HTML documents. Where a result depends on automation, both settings are tried, since test pages
 * may appear in that mode alone.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "asset_table.hpp"
#include "content_policy.hpp"
#include "event_script.hpp"
#include "navigation_rules.hpp"
#include "served_asset.hpp"

namespace kelvorin::host {
namespace {

// Splits a policy at its semicolons into name and sources, so the comparison ignores the order of
// directives but still catches an extra or missing one.
std::map<std::string, std::string> directives(const std::string& policy) {
  std::map<std::string, std::string> out;
  std::stringstream in(policy);
  std::string part;
  while (std::getline(in, part, ';')) {
    auto start = part.find_first_not_of(' ');
    // An empty part, such as the one after a closing semicolon, is skipped.
    if (start == std::string::npos) continue;
    part = part.substr(start);
    auto space = part.find(' ');
    // A directive without sources has no space; npos + 1 wraps to 0, so it maps to its own name.
    out[part.substr(0, space)] = part.substr(space + 1);
  }
  return out;
}

TEST(ContentPolicy, ListsEveryDirectiveWithItsSources) {
  const std::map<std::string, std::string> expected = {
      {"default-src", "'self'"},
      {"script-src", "'self'"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"font-src", "'self'"},
      {"connect-src", "'self' blob: kelvorin://localhost"},
      {"img-src", "'self' data: blob:"},
      {"media-src", "'self' data: blob:"},
      {"worker-src", "'self' blob:"},
      {"object-src", "'none'"},
      {"frame-ancestors", "'none'"},
      {"base-uri", "'self'"},
      {"form-action", "'self'"},
  };
  EXPECT_EQ(directives(content_security_policy()), expected);
}

TEST(AssetTable, ServesTheEntryDocumentAndNothingOutsideTheTable) {
  auto index = find_asset("/index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_NE(index->bytes.find("<div id=\"root\">"), std::string::npos);
  EXPECT_EQ(index->mime_type, "text/html; charset=utf-8");
  EXPECT_TRUE(find_asset("/").has_value());
  // Near misses: an absent file, a shortened name, a path without its leading slash, a climb out
  // of the root, and a folder whose logo.svg is in the table.
  for (const char* path : {"/missing.js", "/index.htm", "index.html", "/../index.html", "/brand"}) {
    EXPECT_FALSE(find_asset(path).has_value()) << path;
  }
  auto logo = find_asset("/brand/logo.svg");
  ASSERT_TRUE(logo.has_value());
  EXPECT_EQ(logo->mime_type, "image/svg+xml");
}

TEST(AssetTable, NamesTypesByExtension) {
  // The extension is matched without regard to case.
  EXPECT_EQ(mime_type_for("/assets/app.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(mime_type_for("/fonts/a.otf"), "font/otf");
  EXPECT_EQ(mime_type_for("/x.unknown"), "application/octet-stream");
  // The dot belongs to the folder name, so the file has no extension and gets the fallback type.
  EXPECT_EQ(mime_type_for("/dir.v1/file"), "application/octet-stream");
}

TEST(ServedAsset, EveryHtmlDocumentCarriesThePolicyAndTestPagesNeedAutomation) {
  const ServeOptions release{false};
  const ServeOptions automation{true};
  // An absent header gives nullopt, which lets the loop below check that a non-HTML asset carries
  // no policy at all.
  auto header = [](const ServedAsset& a, const std::string& name) -> std::optional<std::string> {
    for (const auto& [k, v] : a.headers) {
      if (k == name) return v;
    }
    return std::nullopt;
  };
  int documents = 0;
  // Walking the table itself means an asset added later is checked without touching the test.
  for (std::size_t i = 0; i < kAssetEntryCount; ++i) {
    const std::string path = kAssetEntries[i].path;
    auto served = serve_asset("localhost", path, automation);
    ASSERT_TRUE(served.has_value()) << path;
    EXPECT_EQ(header(*served, "X-Content-Type-Options"), "nosniff") << path;
    EXPECT_EQ(header(*served, "Content-Type"), served->mime_type) << path;
    const bool html = served->mime_type.starts_with("text/html");
    documents += html ? 1 : 0;
    EXPECT_EQ(header(*served, "Content-Security-Policy"),
              html ? std::optional<std::string>(content_security_policy()) : std::nullopt)
        << path;
    EXPECT_EQ(serve_asset("localhost", path, release).has_value(), !is_test_only_page(path))
        << path;
  }
  // Guards against a table without HTML, for which the policy check in the loop would pass without
  // having tested a document.
  EXPECT_GE(documents, 2);  // the entry document and the worker runtime's self-check
  auto root = serve_asset("localhost", "/", release);
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(header(*root, "Content-Security-Policy"), content_security_policy());
  EXPECT_TRUE(serve_asset("localhost", "/diagnostics/workerRuntime.html", automation));
  EXPECT_FALSE(serve_asset("localhost", "/diagnostics/workerRuntime.html", release));
  // The host must match exactly: an empty one, the loopback address and a trailing dot are all
  // refused.
  for (const char* host : {"", "127.0.0.1", "localhost.", "evil"}) {
    EXPECT_FALSE(serve_asset(host, "/index.html", automation)) << host;
  }
}

TEST(WindowNavigation, ShowsOnlyTheApplicationsDocumentAndSavesWhatThePageMade) {
  struct Case {
    const char* uri;
    Navigation release;
    Navigation automation;
  };
  using enum Navigation;
  // The two verdicts differ just for the test page. "localhostile" would pass a bare prefix check,
  // and a blob address counts as the page's own only when its inner origin is the application's.
  const Case cases[] = {
      {"kelvorin://localhost/index.html", kShow, kShow},
      {"kelvorin://localhost/", kShow, kShow},
      {"kelvorin://localhost", kShow, kShow},
      {"kelvorin://localhost/index.html?tab=2#top", kShow, kShow},
      {"kelvorin://localhost/diagnostics/workerRuntime.html", kRefuse, kShow},
      {"kelvorin://localhost/brand/logo.svg", kRefuse, kRefuse},
      {"kelvorin://localhost/assets/index.js", kRefuse, kRefuse},
      {"kelvorin://localhostile/index.html", kRefuse, kRefuse},
      {"kelvorin://other/index.html", kRefuse, kRefuse},
      {"blob:kelvorin://localhost/0b8c5e2a-1111-4a1a-9c1c-3f1e2d3c4b5a", kDownload, kDownload},
      {"data:text/html,<script>1</script>", kDownload, kDownload},
      {"blob:https://example.com/x", kRefuse, kRefuse},
      {"https://example.com/", kRefuse, kRefuse},
      {"file:///etc/passwd", kRefuse, kRefuse},
      {"about:blank", kRefuse, kRefuse},
      {"", kRefuse, kRefuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_navigation(c.uri, false), c.release) << c.uri;
    EXPECT_EQ(window_navigation(c.uri, true), c.automation) << c.uri;
  }
}

TEST(EventScript, WritesThePayloadAsAnAsciiLiteralThatCannotEndTheCall) {
  // The payload tries to leave its string with a quote, to break the line with U+2028 and to close
  // a script element.
  engine::Json payload = {{"error", "\");alert(1);//\u2028</script>日本"}};
  std::string script = event_script("native-engine://job-status", payload);
  // Searching backwards from position 0 can match only there, so this is a starts-with check.
  EXPECT_EQ(
      script.rfind("window.__kelvorinEvent&&window.__kelvorinEvent(\"native-engine://job-status\",",
                   0),
      0u);
  for (unsigned char c : script) EXPECT_LT(c, 0x80);
  EXPECT_NE(script.find("\\\");alert(1);//\\u2028</script>\\u65e5\\u672c"), std::string::npos);
  EXPECT_EQ(script.substr(script.size() - 2), ");");
}

}  // namespace
}  // namespace kelvorin::host
