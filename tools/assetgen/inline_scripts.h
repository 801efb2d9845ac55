// Finds the inline scripts of an HTML page: the exact text between the opening and closing
// tag of every <script> element without a src attribute.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovimar::assets {

std::vector<std::string> inlineScripts(std::string_view html);

}  // namespace tovimar::assets
