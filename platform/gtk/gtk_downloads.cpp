// Downloads started by the pages (an attachment offered through a link with a download name):
// WebKit asks where to save; the file goes to the user's download folder under a cleaned name
// and never overwrites a file that is there. When it ends, the page that started it is told the
// name and folder it was saved under, or why it failed, so it can say so.

#include <glib/gstdio.h>

#include "../download_names.h"
#include "gtk_internal.h"
#include "gtk_shell.h"

namespace tovimar::platform {

namespace {

// What one download needs to tell its page how it ended; it lives as long as the download.
struct DownloadState {
  GtkShell* shell;
  std::string window;  // the label of the window whose page started it
  std::string url;     // the address the page downloaded (its blob: address), which it matches
  std::string path;
  std::string error;
};

DownloadState* stateOf(WebKitDownload* download) {
  return static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), "tovimar-download"));
}

std::string downloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder ? folder : g_get_home_dir();
}

gboolean onDecideDestination(WebKitDownload* download, const char* suggested, gpointer) {
  std::string folder = downloadFolder();
  g_mkdir_with_parents(folder.c_str(), 0700);
  std::string path = uniqueDownloadPath(folder, cleanDownloadName(suggested ? suggested : ""),
                                        [](const std::string& p) { return g_file_test(p.c_str(), G_FILE_TEST_EXISTS); });
  webkit_download_set_allow_overwrite(download, FALSE);
  // A file path (WebKit 2.40 and later); the signal's default would use the page's own name.
  webkit_download_set_destination(download, path.c_str());
  if (DownloadState* state = stateOf(download)) state->path = path;
  return TRUE;
}

void onFailed(WebKitDownload* download, GError* error, gpointer) {
  if (DownloadState* state = stateOf(download)) state->error = error && error->message ? error->message : "failed";
}

// Comes after "failed" too, so the page hears of each download once.
void onFinished(WebKitDownload* download, gpointer) {
  DownloadState* state = stateOf(download);
  if (!state || state->window.empty()) return;
  std::string name = state->path.empty() ? std::string() : state->path.substr(state->path.find_last_of('/') + 1);
  Json payload = state->error.empty() && !state->path.empty()
                     ? savedDownloadEvent(state->url, state->path, g_get_home_dir())
                     : failedDownloadEvent(state->url, name, state->error.empty() ? "failed" : state->error);
  if (auto s = state->shell->emit(kDownloadFinishedEvent, payload, EventTarget::window(state->window)); !s)
    g_warning("Tovimar could not report a finished download: %s", s.error().c_str());
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* state = new DownloadState{static_cast<GtkShell*>(self), {}, {}, {}, {}};
  if (WebKitWebView* view = webkit_download_get_web_view(download)) state->window = state->shell->labelOf(view);
  if (WebKitURIRequest* request = webkit_download_get_request(download))
    if (const char* uri = webkit_uri_request_get_uri(request)) state->url = uri;
  g_object_set_data_full(G_OBJECT(download), "tovimar-download", state,
                         [](gpointer p) { delete static_cast<DownloadState*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(onFailed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(onFinished), nullptr);
}

}  // namespace

void installDownloadHandling(WebKitWebContext* context, GtkShell& shell) {
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), &shell);
}

}  // namespace tovimar::platform
