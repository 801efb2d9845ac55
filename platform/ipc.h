// Reading what a page or a file hands the shell as JSON text: nesting bounded before the parser
// runs (a value nested thousands deep would exhaust the stack of every recursive walk over it),
// lone UTF-16 surrogates made well-formed, and whole-number arguments of built-in operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json.h"
#include "result.h"

namespace tovimar::platform {

// The deepest nesting of arrays and objects a page message may have: far beyond any real
// message (a fetch's header list is four levels deep), far below what a recursive walk survives.
inline constexpr std::size_t kMaxIpcDepth = 128;

// The nesting depth of the arrays and objects in JSON text, counted outside strings; the scan
// stops once it passes `limit`, so the answer is at most limit + 1.
std::size_t jsonNestingDepth(std::string_view text, std::size_t limit);

// Parses JSON text that nests at most `maxDepth` levels; deeper text fails before the parser runs.
Result<Json> parseJsonBounded(std::string_view text, std::size_t maxDepth);

// Replaces each escaped UTF-16 surrogate that is not half of a pair (\ud800 alone, a low half
// first) with \ufffd, as the web platform does when it turns such a string into text. Answers
// how many were replaced.
std::size_t replaceLoneSurrogates(std::string& jsonText);

// A page message: a JSON object text, its lone surrogates replaced, nested at most kMaxIpcDepth
// levels. The failure names the problem.
Result<Json> parseIpcMessage(std::string text);

// A whole, non-negative number that fits 64 bits, read from args[key]: a fraction, a negative
// number, a number past 2^64 - 1 or another type fails with a text naming the key.
Result<std::uint64_t> unsignedArgument(const Json& args, std::string_view key);

}  // namespace tovimar::platform
