#pragma once

#include <string>
#include <string_view>
#include <vector>

// Paths as the platform's strings treat them: "/" separates components, repeated and
// trailing slashes are folded away, and an extension is the text after the last "." of the
// last component unless that "." starts the component.
namespace platform::path {

// "/tmp/scratch.tiff" -> "scratch.tiff"; "/tmp/" -> "tmp"; "/" -> "/"; "" -> "".
[[nodiscard]] std::string lastPathComponent(std::string_view path);
// "/tmp/scratch.tiff" -> "tiff"; "/tmp/.hidden" -> ""; "scratch..tiff" -> "tiff".
[[nodiscard]] std::string pathExtension(std::string_view path);
// ("/tmp", "scratch") -> "/tmp/scratch"; ("/tmp/", "/a//b/") -> "/tmp/a/b"; ("", "a") -> "a".
[[nodiscard]] std::string appendingPathComponent(std::string_view path, std::string_view component);
// "/tmp/scratch.tiff" -> "/tmp"; "/tmp" -> "/"; "/" -> "/"; "scratch" -> "".
[[nodiscard]] std::string deletingLastPathComponent(std::string_view path);
// ("/tmp/scratch.old", "tiff") -> "/tmp/scratch.old.tiff"; ("/tmp/", "tiff") -> "/tmp.tiff".
[[nodiscard]] std::string appendingPathExtension(std::string_view path, std::string_view extension);
// "/tmp/scratch.tiff" -> "/tmp/scratch"; "scratch..tiff" -> "scratch."; ".tiff" -> ".tiff".
[[nodiscard]] std::string deletingPathExtension(std::string_view path);
// "/tmp/scratch" -> {"/", "tmp", "scratch"}; "a/b/" -> {"a", "b"}.
[[nodiscard]] std::vector<std::string> pathComponents(std::string_view path);
// Folds repeated slashes and drops a trailing one ("/a//b/" -> "/a/b").
[[nodiscard]] std::string standardized(std::string_view path);

[[nodiscard]] bool isAbsolutePath(std::string_view path);

}  // namespace platform::path
