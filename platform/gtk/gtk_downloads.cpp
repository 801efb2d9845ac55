// Downloads started by the pages (an attachment offered through a link with a download name):
// WebKit asks where to save; the file goes to the user's download folder under a cleaned name
// and never overwrites a file that is there.

#include <glib/gstdio.h>

#include "../download_names.h"
#include "gtk_internal.h"

namespace tovimar::platform {

namespace {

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
  return TRUE;
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
}

}  // namespace

void installDownloadHandling(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
}

}  // namespace tovimar::platform
