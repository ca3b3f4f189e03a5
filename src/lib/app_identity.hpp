#pragma once
// Fixed identity and window settings of the program.

namespace kelvorin::host {

inline constexpr const char* kProductName = "kelvorin";
inline constexpr const char* kVersion = KELVORIN_VERSION;
// Names the per-user folders where the web engine keeps the page's storage.
inline constexpr const char* kApplicationId = "dev.kelvorin.Workbench";
inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kEntryDocument = "index.html";
inline constexpr const char* kScheme = "kelvorin";
inline constexpr const char* kOrigin = "kelvorin://localhost";
inline constexpr int kInitialWidth = 1400;
inline constexpr int kInitialHeight = 900;
inline constexpr int kMinimumWidth = 900;
inline constexpr int kMinimumHeight = 600;
// The script-message handler the page posts commands to.
inline constexpr const char* kBridgeHandler = "kelvorin";
// The function the page's bridge module installs to receive engine events.
inline constexpr const char* kEventFunction = "__kelvorinEvent";

}  // namespace kelvorin::host
