/*
 * Converts the widget's settings between a struct and JSON text, and decides whether they come
 * from the managed copy or from the file. Reading is all or nothing: read_desktop_state gives an
 * error for text that breaks its rules, and load_desktop_state turns that error, like an
 * unreadable file, into defaults. Saving rewrites the whole file from the struct it is given and
 * leaves the managed copy alone. While a managed copy exists, loading does not look at the file,
 * so a change written only to disk is not seen by load_desktop_state.
 */
#include "desktop_state.h"

#include <cmath>
#include <limits>
#include <set>

#include "app_context.h"
#include "platform/ipc.h"
#include "platform/json.h"
#include "platform/session_services.h"
#include "widget.h"

namespace tovimar {

using platform::Json;
using platform::Result;
using platform::Status;

namespace {

constexpr std::size_t kMaxStateDepth = 64;

// The outer Result carries failure and the inner optional carries absence, so null is a valid
// value here. T sets the range: with std::uint32_t, [-1, 5] is out of range, while [360.0, 5]
// fails because a JSON float is not an integer.
template <class T>
Result<std::optional<std::pair<T, T>>> readPair(const Json& value, const char* key) {
  if (value.is_null()) return std::optional<std::pair<T, T>>{};
  if (!value.is_array() || value.size() != 2)
    return platform::err(std::string(key) + " must be null or an array of two integers");
  T out[2];
  for (int i = 0; i < 2; ++i) {
    const Json& v = value[static_cast<std::size_t>(i)];
    // Tested first because is_number_integer is also true for unsigned values, and a number above
    // the int64 range would change its value if read as int64 before the range check.
    if (v.is_number_unsigned()) {
      auto n = v.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return platform::err(std::string(key) + " is out of range");
      out[i] = static_cast<T>(n);
    } else if (v.is_number_integer()) {
      auto n = v.get<std::int64_t>();
      // For an unsigned T the lower limit is 0, so negative numbers stop here. Both limits of a
      // 32-bit T fit in int64, which keeps the comparison exact.
      if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          n > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return platform::err(std::string(key) + " is out of range");
      out[i] = static_cast<T>(n);
    } else {
      return platform::err(std::string(key) + " must hold integers");
    }
  }
  return std::optional<std::pair<T, T>>{std::pair<T, T>{out[0], out[1]}};
}

}  // namespace

Result<DesktopState> read_desktop_state(std::string_view text) {
  // The record nests two levels; a file nested far deeper is refused before it is parsed.
  if (platform::jsonNestingDepth(text, kMaxStateDepth) > kMaxStateDepth)
    return platform::err("the desktop state is nested deeper than " + std::to_string(kMaxStateDepth) + " levels");
  bool duplicate = false;
  std::set<std::string> seen;
  Json root;
  try {
    root = Json::parse(text.begin(), text.end(),
                       [&](int depth, Json::parse_event_t event, Json& parsed) {
                         // Depth 1 holds the keys of the outermost object. A repeat is only noted,
                         // because returning false would discard the value and let the parse go
                         // on; without the note the later value would silently replace the earlier
                         // one.
                         if (event == Json::parse_event_t::key && depth == 1 &&
                             !seen.insert(parsed.get<std::string>()).second)
                           duplicate = true;
                         return true;
                       });
  } catch (const Json::exception& e) {
    return platform::err(e.what());
  }
  if (duplicate) return platform::err("a key occurs twice");
  if (!root.is_object()) return platform::err("the desktop state is not a JSON object");
  DesktopState state;
  if (auto it = root.find("widget_pinned"); it != root.end()) {
    if (!it->is_boolean()) return platform::err("widget_pinned must be a boolean");
    state.widget_pinned = it->get<bool>();
  }
  if (auto it = root.find("widget_opacity"); it != root.end()) {
    // Integers pass as well, so 1 is read as 1.0.
    if (!it->is_number()) return platform::err("widget_opacity must be a number");
    // Held in the range the widget shows, so that what is reported is what is seen.
    state.widget_opacity = clampOpacity(it->get<double>());
  }
  if (auto it = root.find("widget_position"); it != root.end()) {
    auto pair = readPair<std::int32_t>(*it, "widget_position");
    if (!pair) return platform::err(pair.error());
    state.widget_position = *pair;
  }
  if (auto it = root.find("widget_size"); it != root.end()) {
    auto pair = readPair<std::uint32_t>(*it, "widget_size");
    if (!pair) return platform::err(pair.error());
    state.widget_size = *pair;
  }
  return state;
}

std::string write_desktop_state(const DesktopState& state) {
  Json out = Json::object();
  out["widget_pinned"] = state.widget_pinned;
  out["widget_opacity"] = std::isfinite(state.widget_opacity) ? Json(state.widget_opacity) : Json(nullptr);
  // An unset position or size becomes null, which readPair turns back into an empty optional.
  out["widget_position"] =
      state.widget_position ? Json::array({state.widget_position->first, state.widget_position->second}) : Json(nullptr);
  out["widget_size"] =
      state.widget_size ? Json::array({state.widget_size->first, state.widget_size->second}) : Json(nullptr);
  return out.dump(2);
}

// Creating the folder is a side effect of asking for the path, so load_desktop_state creates it
// too when it falls back to the file.
Result<std::string> desktop_state_path(platform::App&) {
  auto home = platform::configHome();
  if (!home) return platform::err(home.error());
  std::string folder = *home + "/" + config::appIdentity().identifier;
  if (auto made = platform::makeDirectories(folder); !made) return platform::err(made.error());
  return folder + "/desktop-state.json";
}

DesktopStateLock* desktop_state_handle(platform::App& app) { return app.state<DesktopStateLock>(); }

DesktopState load_desktop_state(platform::App& app) {
  if (auto* handle = desktop_state_handle(app)) {
    auto guard = handle->lock();
    if (!guard) return DesktopState{};
    // Copies the state while the guard is held, so the caller's value no longer depends on the
    // lock.
    return **guard;
  }
  auto path = desktop_state_path(app);
  if (!path) return DesktopState{};
  auto text = platform::readWholeFile(*path);
  if (!text) return DesktopState{};
  auto state = read_desktop_state(*text);
  // One bad field discards the whole file; the valid fields beside it are not kept.
  return state ? *state : DesktopState{};
}

// Does not take the DesktopStateLock, so a caller may hold its guard while saving.
Status save_desktop_state(platform::App& app, const DesktopState& state) {
  auto path = desktop_state_path(app);
  if (!path) return platform::err(path.error());
  return platform::writeFileAtomically(*path, write_desktop_state(state));
}

}  // namespace tovimar
