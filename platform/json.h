#pragma once

#include <nlohmann/json.hpp>

namespace tovimar::platform {
// Key order is part of every answer and file format, so objects keep insertion order.
using Json = nlohmann::ordered_json;
}  // namespace tovimar::platform
