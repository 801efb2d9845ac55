/*
 * Fetches a release record over HTTPS, lets the updater judge it, asks the user and installs the
 * release. run_update_check carries this flow and returns problems as error texts without showing
 * them; tray_update_check, which runs it for the menu item, logs the error and shows the failure
 * dialog. Dialogs pass through showDialog, which moves to the main thread and brings the answer
 * back. The optional managed UpdateServices supply the updater options, the CA file and the
 * dialogs.
 */
#include "update_check.h"

#include <cstdio>
#include <cstdlib>

#include "app_context.h"
#include "tray.h"
#include "update_http.h"
#include "update_unicode.h"

namespace tovimar {

using platform::err;
using platform::Json;
using platform::MessageDialogSpec;
using platform::Result;

namespace {

// 1048576 bytes: a record of exactly this size is accepted, one byte more stops the transfer.
constexpr std::uint64_t kMaxRecordBytes = 1 << 20;

bool chinese(Locale l) { return l == Locale::Chinese; }

// The value under the first key present, or nothing.
const Json* firstPresent(const Json& object, const char* a, const char* b) {
  // Presence counts, not the value: a null under the first key hides a usable value under the
  // second. The pointer refers into the object and is valid while that object is unchanged.
  if (auto it = object.find(a); it != object.end()) return &*it;
  if (auto it = object.find(b); it != object.end()) return &*it;
  return nullptr;
}

// False means either that the user declined or that there are no dialogs to ask with, so without
// dialogs no install is started.
bool showDialog(platform::App& app, const UpdateServices& services, const MessageDialogSpec& spec) {
  return app.runOnMain([&]() -> bool {
    platform::MessageDialogs* dialogs = services.dialogs ? services.dialogs.get() : app.dialogs();
    return dialogs ? dialogs->show(spec) : false;
  });
}

// The fallback is static so that the returned reference stays valid after the call.
const UpdateServices& servicesOf(platform::App& app) {
  static const UpdateServices defaults;
  const auto* managed = app.state<UpdateServices>();
  return managed ? *managed : defaults;
}

}  // namespace

MessageDialogSpec upToDateDialog(Locale l) {
  MessageDialogSpec spec;
  spec.title = chinese(l) ? "检查更新" : "Check for Updates";
  spec.message = chinese(l) ? "Tovimar 已是最新版本。" : "Tovimar is up to date.";
  spec.okLabel = chinese(l) ? "确定" : "OK";
  return spec;
}

MessageDialogSpec confirmDialog(Locale l, const std::string& version) {
  MessageDialogSpec spec;
  spec.title = chinese(l) ? "Tovimar 更新" : "Tovimar Update";
  spec.message = chinese(l) ? "发现 Tovimar " + version + "。现在下载并安装更新吗？"
                            : "Tovimar " + version + " is available. Download and install it now?";
  spec.okLabel = chinese(l) ? "确定" : "OK";
  spec.cancelLabel = chinese(l) ? "取消" : "Cancel";
  return spec;
}

MessageDialogSpec failureDialog(Locale l) {
  MessageDialogSpec spec;
  spec.title = chinese(l) ? "检查更新失败" : "Update Check Failed";
  spec.message = chinese(l) ? "无法检查更新，请稍后重试。" : "Could not check for updates. Try again later.";
  spec.kind = platform::DialogKind::Error;
  spec.okLabel = chinese(l) ? "确定" : "OK";
  return spec;
}

Result<std::optional<std::string>> updater_endpoint() {
  // An unset variable is no error: run_update_check treats it like an up-to-date program.
  const char* raw = std::getenv("TOVIMAR_UPDATER_ENDPOINT");
  if (!raw || !decodeUtf8(raw)) return std::optional<std::string>{};
  std::string value = raw;
  auto scheme = urlScheme(value);
  if (!scheme) return err(scheme.error());
  if (*scheme != "https") return err("更新服务必须使用 HTTPS");
  return std::optional<std::string>{value};
}

// A record with "platforms" is taken as a finished manifest and returned unchecked. Otherwise a
// flat record is mapped: version_name "1.4.0", download_url, signature and changelog "x" become
// version "1.4.0", url, signature and notes "x", with pub_date null. Notes and date are copied
// without a type check.
Result<Json> normalize_release_manifest(const Json& record) {
  if (!record.is_object()) return err("更新服务返回了无效的发布信息");
  if (record.contains("platforms")) return record;
  const Json* version = firstPresent(record, "version", "version_name");
  if (!version || !version->is_string()) return err("更新信息缺少版本号");
  const Json* url = firstPresent(record, "url", "download_url");
  if (!url || !url->is_string()) return err("更新信息缺少安装包地址");
  auto signature = record.find("signature");
  // A signature of white space alone counts as missing.
  if (signature == record.end() || !signature->is_string() || !hasNonWhiteSpace(signature->get<std::string>()))
    return err("更新信息缺少安装包签名");
  const Json* notes = firstPresent(record, "notes", "changelog");
  const Json* published = firstPresent(record, "pub_date", "created_at");
  auto scheme = urlScheme(url->get<std::string>());
  if (!scheme) return err(scheme.error());
  if (*scheme != "https") return err("安装包地址必须使用 HTTPS");
  Json manifest = Json::object();
  manifest["version"] = *version;
  manifest["url"] = *url;
  manifest["signature"] = *signature;
  manifest["notes"] = notes ? *notes : Json(nullptr);
  manifest["pub_date"] = published ? *published : Json(nullptr);
  return manifest;
}

// silent suppresses just the up-to-date notice, and only when it is true; both nullopt and false
// show it. The confirmation appears in either case, and errors are left to the caller.
Result<std::optional<std::string>> run_update_check(platform::App& app, std::optional<bool> silent) {
  const Locale locale = currentLocale(app);
  const UpdateServices& services = servicesOf(app);
  auto noUpdate = [&]() -> Result<std::optional<std::string>> {
    if (silent != true) showDialog(app, services, upToDateDialog(locale));
    return std::optional<std::string>{};
  };

  auto endpoint = updater_endpoint();
  if (!endpoint) return err(endpoint.error());
  if (!*endpoint) return noUpdate();

  std::string body;
  HttpsGet get;
  get.url = **endpoint;
  get.caFile = services.updater.caFile;
  get.maxBodyBytes = kMaxRecordBytes;
  // Returning true keeps the transfer going; httpsGet enforces the size cap before a chunk gets
  // here.
  get.sink = [&body](std::string_view bytes) {
    body.append(bytes);
    return true;
  };
  HttpsOutcome out = httpsGet(get);
  if (!out.statusKnown) return err("无法连接更新服务: " + out.error);
  // The status is judged before completeness, so a 404 whose body broke off still means no update,
  // and a 500 is reported as such even if its body was cut short.
  if (out.status == 204 || out.status == 404) return noUpdate();
  if (out.status >= 400 && out.status <= 599)
    return err("更新服务请求失败: " + statusErrorText(out.status, out.reason));
  // A record over the size cap ends here too, with the cap named in the text.
  if (!out.complete) return err("无法读取更新信息: " + out.error);
  Json record;
  try {
    record = Json::parse(body);
  } catch (const std::exception& e) {
    return err(std::string("无法读取更新信息: ") + e.what());
  }

  auto manifest = normalize_release_manifest(record);
  if (!manifest) return err(manifest.error());
  const config::AppIdentity identity = config::appIdentity();
  Updater updater(config::updaterSettings(), **endpoint, identity.version, services.updater);
  auto release = updater.check(*manifest);
  if (!release) return err(release.error());
  if (!*release) return noUpdate();

  const std::string version = (*release)->version;
  // Declining is a success that carries the version, so tray_update_check shows no failure dialog
  // for it.
  if (!showDialog(app, services, confirmDialog(locale, version))) return std::optional<std::string>{version};
  // The updater gets the exit as a callback, so the process ends through the application's own
  // exit. If the call returns without an error, the version is reported.
  if (auto s = updater.downloadAndInstall(**release, [&app](int code) { app.exit(code); }); !s)
    return err("无法安装更新: " + s.error());
  return std::optional<std::string>{version};
}

void tray_update_check(platform::App& app) {
  auto result = run_update_check(app, std::nullopt);
  if (result) return;
  std::fprintf(stderr, "Tovimar update check failed: %s\n", result.error().c_str());
  std::fflush(stderr);
  showDialog(app, servicesOf(app), failureDialog(currentLocale(app)));
}

// Spawned because the check blocks on the network and on the dialogs; run directly, it would hold
// up the menu callback.
void start_tray_update_check(platform::App& app) {
  app.spawn([&app] { tray_update_check(app); });
}

}  // namespace tovimar
