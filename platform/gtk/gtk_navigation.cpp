// Keeps each window's web view on its own page (the main window may leave for a single
// sign-on on the planner server, see navigation_policy.h).
#include "../navigation_policy.h"
#include "gtk_internal.h"

#include <cstdio>
#include <string>

namespace tovimar::platform {

namespace {

// One line per refused navigation, naming only the target's scheme and host (never its path or
// query, which may carry codes), so a refusal can be seen from outside the program.
void logRefused(const char* target) {
  std::string where = "(none)";
  if (target) {
    if (GUri* uri = g_uri_parse(target, G_URI_FLAGS_NONE, nullptr)) {
      const char* host = g_uri_get_host(uri);
      where = std::string(g_uri_get_scheme(uri)) + ":" + (host && *host ? std::string("//") + host : std::string());
      g_uri_unref(uri);
    } else {
      where = "(unparsable address)";
    }
  }
  std::fprintf(stderr, "tovimar: refused a navigation to %s\n", where.c_str());
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  auto* policy = static_cast<NavigationPolicy*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
  const char* current = webkit_web_view_get_uri(view);
  switch (policy->decide(current ? current : "", target ? target : "")) {
    case NavigationDecision::Allow:
      return FALSE;
    case NavigationDecision::Refuse:
      webkit_policy_decision_ignore(decision);
      logRefused(target);
      return TRUE;
    case NavigationDecision::Download:
      // Saved under the link's download name through the download handling, never shown.
      webkit_policy_decision_download(decision);
      return TRUE;
    case NavigationDecision::LoadTarget: {
      webkit_policy_decision_ignore(decision);
      std::string again = target;
      webkit_web_view_load_uri(view, again.c_str());
      return TRUE;
    }
    case NavigationDecision::ReturnHome: {
      webkit_policy_decision_ignore(decision);
      std::string home = policy->homeUri();
      webkit_web_view_load_uri(view, home.c_str());
      return TRUE;
    }
  }
  return FALSE;
}

// The engine cancels a server page's redirect to the program's own scheme (the way back from a
// sign-on): the policy decides, and the shell then loads the page itself.
gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failingUri, GError*, gpointer data) {
  auto* policy = static_cast<NavigationPolicy*>(data);
  const char* current = webkit_web_view_get_uri(view);
  if (!failingUri || !policy->signOnInProgress()) return FALSE;
  if (policy->decide(current ? current : "", failingUri) != NavigationDecision::LoadTarget) return FALSE;
  std::string again = failingUri;
  webkit_web_view_load_uri(view, again.c_str());
  return TRUE;
}

}  // namespace

void installNavigationPolicy(WebKitWebView* view, const std::string& scheme, const std::string& page, bool signOn) {
  auto* policy = new NavigationPolicy(scheme, page, signOn);
  g_object_set_data_full(G_OBJECT(view), "tovimar-navigation-policy", policy,
                         [](gpointer p) { delete static_cast<NavigationPolicy*>(p); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), policy);
  g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), policy);
}

}  // namespace tovimar::platform
