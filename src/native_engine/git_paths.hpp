#pragma once
// A repository's folder travels to the page and back as text, but a Linux
// path is bytes and need not be UTF-8. On the wire a path is therefore
// either the absolute path itself, when it is well-formed UTF-8, or
// "base64:" and the standard base64 of its bytes. An absolute path starts
// with "/", so the two never meet, and both come back exactly as they went
// out. The page shows the display form, in which a byte that is not UTF-8
// reads as \xNN.

#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::engine {

inline constexpr char kWirePathPrefix[] = "base64:";

std::string path_to_wire(std::string_view path);
// The path's bytes, or none for a "base64:" form that does not decode.
std::optional<std::string> path_from_wire(std::string_view wire);
std::string path_for_display(std::string_view path);

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace kelvorin::engine
