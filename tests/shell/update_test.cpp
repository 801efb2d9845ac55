#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "commands.h"
#include "platform/http_client.h"
#include "fakes.h"
#include "update_check.h"
#include "update_fixtures.h"
#include "update_http.h"
#include "update_signature.h"
#include "update_version.h"
#include "updater.h"

namespace tovimar::test {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- versions

struct Ordering {
  const char* a;
  const char* b;
  int expected;  // sign of a <=> b
};

TEST(SemanticVersion, OrdersByNumbersThenPreReleaseThenBuildMetadata) {
  const Ordering cases[] = {
      {"0.2.9", "0.2.8", 1},
      {"0.10.0", "0.9.9", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.2.8", "0.2.8", 0},
      {"v0.2.8", "0.2.8", 0},
      {"V0.3.0", "0.2.8", 1},
      {"0.2.8-beta", "0.2.8", -1},
      {"0.2.8-alpha", "0.2.8-beta", -1},
      {"0.2.8-alpha.2", "0.2.8-alpha.10", -1},
      {"0.2.8-alpha", "0.2.8-alpha.1", -1},
      {"0.2.8-1", "0.2.8-alpha", -1},
      {"0.2.8+b1", "0.2.8", 1},  // build metadata ranks after pre-release and counts
      {"0.2.8+b2", "0.2.8+b10", 1},
      {"0.2.8+2", "0.2.8+10", -1},
      {"0.2.8-rc.1+b1", "0.2.8", -1},
  };
  for (const auto& c : cases) {
    auto a = parseSemanticVersion(c.a), b = parseSemanticVersion(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    auto order = compareSemanticVersions(*a, *b);
    int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
    EXPECT_EQ(sign, c.expected) << c.a << " vs " << c.b;
  }
}

TEST(SemanticVersion, RefusesWhatIsNotThreeNumbers) {
  for (const char* text : {"", "0.3", "latest", "1.2.3.4", "01.2.3", "1.2.x", "vv1.2.3", "1.2.3-", "1.2.3+",
                           "1.2.3-01", "1.2.3-a..b", " 1.2.3", "-1.2.3"})
    EXPECT_FALSE(parseSemanticVersion(text)) << text;
}

// ---------------------------------------------------------------- endpoint and record

class EndpointVariable {
 public:
  explicit EndpointVariable(const char* value) {
    if (value) ::setenv("TOVIMAR_UPDATER_ENDPOINT", value, 1);
    else ::unsetenv("TOVIMAR_UPDATER_ENDPOINT");
  }
  ~EndpointVariable() { ::unsetenv("TOVIMAR_UPDATER_ENDPOINT"); }
};

TEST(UpdaterEndpoint, HttpsOnlyAndNothingWhenUnsetOrNotUtf8) {
  {
    EndpointVariable v(nullptr);
    auto e = updater_endpoint();
    ASSERT_TRUE(e);
    EXPECT_FALSE(*e);
  }
  {
    EndpointVariable v("https://updates.example/\xff");
    auto e = updater_endpoint();
    ASSERT_TRUE(e);
    EXPECT_FALSE(*e);
  }
  {
    EndpointVariable v("https://updates.example/latest.json");
    auto e = updater_endpoint();
    ASSERT_TRUE(e && *e);
    EXPECT_EQ(**e, "https://updates.example/latest.json");
  }
  for (const char* insecure : {"http://updates.example/", "ftp://updates.example/", "HTTP://updates.example/"}) {
    EndpointVariable v(insecure);
    auto e = updater_endpoint();
    ASSERT_FALSE(e) << insecure;
    EXPECT_EQ(e.error(), "更新服务必须使用 HTTPS");
  }
  {
    EndpointVariable v("not a url");
    auto e = updater_endpoint();
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error(), "Bad scheme");  // the URL parser's own text
  }
}

struct RecordCase {
  const char* name;
  const char* record;
  const char* expected;  // the manifest, or the error text prefixed with "!"
};

// In the order of the checks: each record breaks the rule of its row and passes every
// earlier one, so a check run too early or too late shows.
TEST(NormalizeReleaseManifest, AppliesItsChecksInOrder) {
  const RecordCase cases[] = {
      {"not an object", R"([1,2])", "!更新服务返回了无效的发布信息"},
      {"a string", R"("0.3.0")", "!更新服务返回了无效的发布信息"},
      {"ready manifest unchanged", R"({"platforms":{"x":1},"version":null,"url":"http://x"})",
       R"({"platforms":{"x":1},"version":null,"url":"http://x"})"},
      {"no version", R"({"url":"http://x","signature":""})", "!更新信息缺少版本号"},
      {"present version wins over version_name", R"({"version":null,"version_name":"0.3.0"})", "!更新信息缺少版本号"},
      {"no address", R"({"version_name":"","signature":" ","url":null,"download_url":"https://x/a"})",
       "!更新信息缺少安装包地址"},
      {"blank signature", "{\"version\":\"0.3.0\",\"url\":\"http://x\",\"signature\":\" \\t\\u3000\\u00a0\"}",
       "!更新信息缺少安装包签名"},
      {"signature not text", R"({"version":"0.3.0","url":"http://x","signature":7})", "!更新信息缺少安装包签名"},
      {"address not a URL", R"({"version":"0.3.0","url":"no scheme","signature":"s"})", "!Bad scheme"},
      {"http address", R"({"version":"0.3.0","url":"http://dl.example/a.run","signature":"s"})",
       "!安装包地址必须使用 HTTPS"},
      {"planner-server names", R"({"version_name":"0.3.0","download_url":"https://dl.example/a.run","signature":" s ","changelog":["x"],"created_at":5})",
       R"({"version":"0.3.0","url":"https://dl.example/a.run","signature":" s ","notes":["x"],"pub_date":5})"},
      {"present notes null wins", R"({"version":"","url":"https://a","signature":"s","notes":null,"changelog":"c","pub_date":"p"})",
       R"({"version":"","url":"https://a","signature":"s","notes":null,"pub_date":"p"})"},
      {"no notes or date", R"({"url":"https://a","version":"1","signature":"s"})",
       R"({"version":"1","url":"https://a","signature":"s","notes":null,"pub_date":null})"},
  };
  for (const auto& c : cases) {
    auto out = normalize_release_manifest(platform::Json::parse(c.record));
    std::string got = out ? out->dump() : "!" + out.error();
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// ---------------------------------------------------------------- signatures

class Signatures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fixture = new UpdateFixture(); }
  static void TearDownTestSuite() {
    delete fixture;
    fixture = nullptr;
  }
  static UpdateFixture* fixture;
};
UpdateFixture* Signatures::fixture = nullptr;

TEST_F(Signatures, AcceptsTheToolsDefaultAndLegacyFormsInEveryKeyAndSignatureEncoding) {
  const auto& f = *fixture;
  std::string keyFile = readFile(f.dir / "release.pub");
  std::string keyLine = keyFile.substr(keyFile.find('\n') + 1);
  std::string legacy = f.sign(f.installer, true);
  std::string sigText = *platform::base64Decode(f.signature);
  EXPECT_TRUE(verifyMinisignFile(f.publicKey, f.signature, f.installer));
  EXPECT_TRUE(verifyMinisignFile(keyFile, f.signature, f.installer));
  EXPECT_TRUE(verifyMinisignFile(keyLine, sigText, f.installer));
  EXPECT_TRUE(verifyMinisignFile(f.publicKey, legacy, f.installer));
  // Cross-check: the tool itself accepts what was signed.
  EXPECT_EQ(runProgram({"minisign", "-V", "-q", "-p", f.dir / "release.pub", "-m", f.installer, "-x",
                        f.installer + ".minisig"}),
            0);
}

TEST_F(Signatures, FailsClosed) {
  const auto& f = *fixture;
  std::string tampered = f.dir / "tampered";
  std::string bytes = readFile(f.installer);
  bytes[bytes.size() / 2] ^= 0x01;
  writeFile(tampered, bytes);
  auto [otherKey, otherSecret] = f.newKey("other");
  std::string otherSig = f.sign(f.installer, false, otherSecret);
  std::string sigText = *platform::base64Decode(f.signature);
  std::string badComment = sigText;
  badComment.insert(badComment.find("\ntrusted comment: ") + 18, "x");
  std::string legacyTampered = f.sign(f.installer, true);

  struct Case {
    const char* name;
    std::string key, signature, file, error;
  } cases[] = {
      {"a tampered byte", f.publicKey, f.signature, tampered, "the installer signature does not match the downloaded file"},
      {"legacy form, tampered byte", f.publicKey, legacyTampered, tampered,
       "the installer signature does not match the downloaded file"},
      {"the wrong key", otherKey, f.signature, f.installer, "the installer was signed with another key"},
      {"signed with another key", f.publicKey, otherSig, f.installer, "the installer was signed with another key"},
      {"an invalid configured key", "not-a-release-key", f.signature, f.installer,
       "the configured public key is not a valid minisign public key"},
      {"an empty configured key", "", f.signature, f.installer,
       "the configured public key is not a valid minisign public key"},
      {"a garbage signature", f.publicKey, "c2lnbmF0dXJl", f.installer,
       "the installer signature is not a valid minisign signature"},
      {"a changed trusted comment", f.publicKey, badComment, f.installer,
       "the signature's trusted comment does not match its signature"},
      {"a missing file", f.publicKey, f.signature, f.dir / "absent", "the downloaded installer could not be read"},
  };
  for (const auto& c : cases) {
    auto s = verifyMinisignFile(c.key, c.signature, c.file);
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error(), c.error) << c.name;
  }
}

// ---------------------------------------------------------------- the updater's decision

TEST(UpdaterCheck, PicksThisPlatformAndOffersOnlyNewerHttpsReleases) {
  Updater updater(platform::Json::object(), "https://updates.example/", "0.2.8");
  std::string target = updaterTarget();
  auto platforms = [&](const char* version, const char* url) {
    platform::Json m = {{"version", version}, {"platforms", {{target, {{"url", url}, {"signature", "s"}}}}}};
    return m;
  };
  auto flat = [](const char* version, const char* url = "https://dl.example/a") {
    return platform::Json{{"version", version}, {"url", url}, {"signature", "s"}, {"notes", nullptr}, {"pub_date", nullptr}};
  };
  struct Case {
    const char* name;
    platform::Json manifest;
    const char* expected;  // version found, "" for none, "!error"
  } cases[] = {
      {"newer flat", flat("0.2.9"), "0.2.9"},
      {"leading v", flat("v0.3.0"), "v0.3.0"},
      {"build metadata counts", flat("0.2.8+b1"), "0.2.8+b1"},
      {"equal", flat("0.2.8"), ""},
      {"lower", flat("0.2.7"), ""},
      {"pre-release of the running version", flat("0.2.8-rc.1"), ""},
      {"empty version", flat(""), "!the release version \"\" is not a semantic version"},
      {"two parts", flat("0.3"), "!the release version \"0.3\" is not a semantic version"},
      {"newer for this platform", platforms("0.3.0", "https://dl.example/a.run"), "0.3.0"},
      {"older with platforms", platforms("0.2.0", "https://dl.example/a.run"), ""},
      {"http installer with platforms", platforms("0.3.0", "http://dl.example/a.run"), "!the installer address must use HTTPS"},
      {"no entry for this platform",
       platform::Json{{"version", "0.3.0"}, {"platforms", {{"windows-x86_64", {{"url", "https://a"}, {"signature", "s"}}}}}},
       nullptr},
      {"entry without signature", platform::Json{{"version", "0.3.0"}, {"platforms", {{target, {{"url", "https://a"}}}}}},
       nullptr},
  };
  for (const auto& c : cases) {
    auto r = updater.check(c.manifest);
    if (!c.expected) {
      EXPECT_FALSE(r) << c.name;
      continue;
    }
    std::string got = !r ? "!" + r.error() : *r ? (*r)->version : "";
    EXPECT_EQ(got, c.expected) << c.name;
  }
  auto missing = updater.check(platform::Json{{"version", "0.3.0"}, {"platforms", platform::Json::object()}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the release has no installer for " + target);
}

// ---------------------------------------------------------------- download and install on loopback

class Loopback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture = new UpdateFixture();
    https = new RouteServer(fixture->dir.path(), "https", fixture->certFile, fixture->keyFile);
    plain = new RouteServer(fixture->dir.path(), "plain");
  }
  static void TearDownTestSuite() {
    delete https;
    delete plain;
    delete fixture;
  }
  void SetUp() override {
    fs::remove(fixture->marker);
    plainConnectionsBefore = plain->connections();
  }
  void TearDown() override { EXPECT_EQ(plain->connections(), plainConnectionsBefore) << "the plain server was reached"; }

  UpdaterOptions options(const std::string& root, std::string key = "") const {
    UpdaterOptions o;
    o.caFile = fixture->caFile;
    o.publicKey = key.empty() ? fixture->publicKey : key;
    o.downloadRoot = root;
    return o;
  }
  platform::Json installerRoutes() const {
    std::string tampered = fixture->dir / "tampered.sh";
    std::string bytes = readFile(fixture->installer);
    bytes[12] ^= 0x20;
    writeFile(tampered, bytes);
    return {
        {"/installer", {{"status", 200}, {"bodyFile", fixture->installer}}},
        {"/tampered", {{"status", 200}, {"bodyFile", tampered}}},
        {"/missing", {{"status", 404}, {"body", "no"}}},
        {"/cut", {{"status", 200}, {"bodyFile", fixture->installer}, {"cut", 10}}},
        {"/to-http", {{"status", 302}, {"headers", {{"Location", plain->url("/installer")}}}}},
        {"/to-https", {{"status", 302}, {"headers", {{"Location", https->url("/installer")}}}}},
    };
  }

  static UpdateFixture* fixture;
  static RouteServer* https;
  static RouteServer* plain;
  int plainConnectionsBefore = 0;
};
UpdateFixture* Loopback::fixture = nullptr;
RouteServer* Loopback::https = nullptr;
RouteServer* Loopback::plain = nullptr;

TEST_F(Loopback, InstallStartsTheVerifiedInstallerWithTheFixedArgumentsThenExitsZero) {
  https->setRoutes(installerRoutes());
  for (const char* route : {"/installer", "/to-https"}) {
    fs::remove(fixture->marker);
    TempDir root;
    Updater updater(platform::Json::object(), https->url("/"), "0.2.8", options(root.path()));
    std::optional<int> exitCode;
    auto s = updater.downloadAndInstall({"0.3.0", https->url(route), fixture->signature},
                                        [&](int code) { exitCode = code; });
    ASSERT_TRUE(s) << route << ": " << s.error();
    EXPECT_EQ(exitCode, 0);
    auto args = fixture->waitForMarker();
    ASSERT_EQ(args.size(), 2u) << route;
    EXPECT_EQ(args[1], "--passive");
    // A private folder holding the file under its fixed name.
    auto entries = root.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(args[0], root / entries[0] + "/tovimar-installer");
    struct stat st{};
    ASSERT_EQ(::stat((root / entries[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  for (const auto& entry : https->log())
    if (entry.value("path", "") == "/installer") {
      EXPECT_EQ(entry["accept"], "application/octet-stream");
    }
}

TEST_F(Loopback, EveryFailedInstallLeavesNothingAndRunsNothing) {
  https->setRoutes(installerRoutes());
  auto [otherKey, otherSecret] = fixture->newKey("stranger");
  (void)otherSecret;
  struct Case {
    const char* name;
    std::string url;
    std::string key;
    std::uint64_t cap;
    std::string error;
  } cases[] = {
      {"a tampered download", https->url("/tampered"), "", 0, "the installer signature does not match the downloaded file"},
      {"the wrong key", https->url("/installer"), otherKey, 0, "the installer was signed with another key"},
      {"an invalid configured key", https->url("/installer"), "not-a-release-key", 0,
       "the configured public key is not a valid minisign public key"},
      {"a missing installer", https->url("/missing"), "", 0, "Download request failed with status: 404 Not Found"},
      {"a cut download", https->url("/cut"), "", 0, "the installer download failed: "},
      {"a redirect to http", https->url("/to-http"), "", 0, "the installer download failed: "},
      {"an http address", plain->url("/installer"), "", 0, "the installer address must use HTTPS"},
      {"over the size cap", https->url("/installer"), "", 16, "the installer is larger than 16 bytes"},
      {"an untrusted certificate", https->url("/installer"), "", 0, "the installer download failed: "},
  };
  for (const auto& c : cases) {
    TempDir root;
    UpdaterOptions o = options(root.path(), c.key);
    if (c.cap) o.maxInstallerBytes = c.cap;
    if (std::string(c.name) == "an untrusted certificate") o.caFile.reset();
    Updater updater(platform::Json::object(), https->url("/"), "0.2.8", o);
    bool exited = false;
    auto s = updater.downloadAndInstall({"0.3.0", c.url, fixture->signature}, [&](int) { exited = true; });
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error().substr(0, c.error.size()), c.error) << c.name << ": " << s.error();
    EXPECT_FALSE(exited) << c.name;
    EXPECT_TRUE(root.entries().empty()) << c.name << " left " << root.entries().front();
  }
  EXPECT_FALSE(fs::exists(fixture->marker)) << "an installer ran";
}

// ---------------------------------------------------------------- the whole check

class UpdateCheck : public Loopback {
 protected:
  void SetUp() override {
    Loopback::SetUp();
    auto services = std::make_shared<UpdateServices>();
    services->updater = options(root.path());
    app.manage(services);
    app.manage(std::make_shared<DesktopLocale>());
  }
  void TearDown() override {
    ::unsetenv("TOVIMAR_UPDATER_ENDPOINT");
    EXPECT_TRUE(root.entries().empty());
    Loopback::TearDown();
  }
  void endpoint(const std::string& url) { ::setenv("TOVIMAR_UPDATER_ENDPOINT", url.c_str(), 1); }
  platform::Json record(const char* version, const std::string& installer) const {
    return {{"version_name", version}, {"download_url", installer}, {"signature", fixture->signature},
            {"changelog", "notes"}};
  }
  std::string answer(const platform::Json& args) {
    auto r = run_command(app, "check_for_updates", args);
    return r ? r->dump() : "!" + r.error();
  }
  TempDir root;
  FakeApp app;
};

TEST_F(UpdateCheck, StatusesAndBodies) {
  std::string newer = record("0.3.0", https->url("/installer")).dump();
  https->setRoutes({
      {"/none", {{"status", 204}}},
      {"/gone", {{"status", 404}, {"body", "{}"}}},
      {"/broken", {{"status", 500}, {"body", "oops"}}},
      {"/broken-cut", {{"status", 500}, {"body", "a long error page"}, {"cut", 3}}},
      {"/forbidden", {{"status", 403}}},
      {"/cut", {{"status", 200}, {"body", newer}, {"cut", 20}}},
      {"/array", {{"status", 200}, {"body", "[]"}}},
      {"/text", {{"status", 200}, {"body", "not json"}}},
      {"/to-http", {{"status", 302}, {"headers", {{"Location", plain->url("/none")}}}}},
      {"/slow", {{"status", 204}, {"delay", 1.5}}},
      {"/same", {{"status", 200}, {"body", record("0.2.8", https->url("/installer")).dump()}}},
      {"/no-signature", {{"status", 200}, {"body", R"({"version":"0.3.0","url":"https://a","signature":" "})"}}},
      {"/http-installer", {{"status", 200}, {"body", record("0.3.0", plain->url("/installer")).dump()}}},
      {"/garbage-version", {{"status", 200}, {"body", record("latest", https->url("/installer")).dump()}}},
  });
  struct Case {
    const char* route;
    const char* expected;
    int dialogs;  // up-to-date dialogs shown
  } cases[] = {
      {"/none", "null", 1},
      {"/gone", "null", 1},
      {"/slow", "null", 1},
      {"/same", "null", 1},
      {"/broken", "!更新服务请求失败: HTTP status server error (500 Internal Server Error)", 0},
      {"/broken-cut", "!更新服务请求失败: HTTP status server error (500 Internal Server Error)", 0},
      {"/forbidden", "!更新服务请求失败: HTTP status client error (403 Forbidden)", 0},
      {"/cut", "!无法读取更新信息: ", 0},
      {"/array", "!更新服务返回了无效的发布信息", 0},
      {"/text", "!无法读取更新信息: [json.exception.parse_error.101]", 0},
      {"/to-http", "!无法连接更新服务: ", 0},
      {"/no-signature", "!更新信息缺少安装包签名", 0},
      {"/http-installer", "!安装包地址必须使用 HTTPS", 0},
      {"/garbage-version", "!the release version \"latest\" is not a semantic version", 0},
  };
  for (const auto& c : cases) {
    app.dialogBox.shown.clear();
    endpoint(https->url(c.route));
    std::string got = answer({{"silent", false}});
    EXPECT_EQ(got.substr(0, std::strlen(c.expected)), c.expected) << c.route << ": " << got;
    ASSERT_EQ(app.dialogBox.shown.size(), static_cast<std::size_t>(c.dialogs)) << c.route;
    if (c.dialogs) {
      EXPECT_EQ(app.dialogBox.shown[0].message, "Tovimar is up to date.");
    }
  }
  // Silent hides only the up-to-date dialog.
  app.dialogBox.shown.clear();
  endpoint(https->url("/none"));
  EXPECT_EQ(answer({{"silent", true}}), "null");
  EXPECT_TRUE(app.dialogBox.shown.empty());
  EXPECT_EQ(answer(platform::Json::object()), "null");
  EXPECT_EQ(answer({{"silent", nullptr}}), "null");
  EXPECT_EQ(app.dialogBox.shown.size(), 2u);
  EXPECT_FALSE(app.exitCode);
}

TEST_F(UpdateCheck, UnsetEndpointSendsNothingAndUntrustedOrClosedServicesCannotBeReached) {
  ::unsetenv("TOVIMAR_UPDATER_ENDPOINT");
  int before = static_cast<int>(https->log().size());
  EXPECT_EQ(answer({{"silent", true}}), "null");
  EXPECT_TRUE(app.dialogBox.shown.empty());
  EXPECT_EQ(static_cast<int>(https->log().size()), before);

  endpoint(plain->url("/none"));
  EXPECT_EQ(answer({}), "!更新服务必须使用 HTTPS");

  // The system's store does not know the test authority.
  auto services = app.state<UpdateServices>();
  services->updater.caFile.reset();
  endpoint(https->url("/none"));
  EXPECT_EQ(answer({}).substr(0, std::strlen("!无法连接更新服务: ")), "!无法连接更新服务: ");
  services->updater.caFile = fixture->caFile;

  endpoint("https://127.0.0.1:1/");
  EXPECT_EQ(answer({}).substr(0, std::strlen("!无法连接更新服务: ")), "!无法连接更新服务: ");
  EXPECT_TRUE(app.dialogBox.shown.empty());
}

TEST_F(UpdateCheck, ConfirmInChineseThenDeclineOrInstall) {
  app.state<DesktopLocale>()->set(Locale::Chinese);
  https->setRoutes({
      {"/release", {{"status", 200}, {"body", record("v0.3.0", https->url("/installer")).dump()}}},
      {"/installer", {{"status", 200}, {"bodyFile", fixture->installer}}},
      {"/tampered-release",
       {{"status", 200}, {"body", platform::Json{{"version", "0.3.0"}, {"url", https->url("/installer")},
                                                 {"signature", fixture->sign(fixture->dir / "ca.pem")}}.dump()}}},
  });
  endpoint(https->url("/release"));
  app.dialogBox.answer = false;
  EXPECT_EQ(answer({{"silent", true}}), "\"v0.3.0\"");
  ASSERT_EQ(app.dialogBox.shown.size(), 1u);
  const auto& confirm = app.dialogBox.shown[0];
  EXPECT_EQ(confirm.title, "Tovimar 更新");
  EXPECT_EQ(confirm.message, "发现 Tovimar v0.3.0。现在下载并安装更新吗？");
  EXPECT_EQ(confirm.okLabel, "确定");
  EXPECT_EQ(confirm.cancelLabel, "取消");
  EXPECT_EQ(https->requests("/installer"), 0) << "declining downloads nothing";

  endpoint(https->url("/tampered-release"));
  app.dialogBox.answer = true;
  EXPECT_EQ(answer({}), "!无法安装更新: the installer signature does not match the downloaded file");
  EXPECT_FALSE(app.exitCode);

  endpoint(https->url("/release"));
  EXPECT_EQ(answer({}), "\"v0.3.0\"");
  EXPECT_EQ(app.exitCode, 0);
  auto args = fixture->waitForMarker();
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[1], "--passive");
  for (const auto& e : root.entries()) fs::remove_all(root / e);  // the installer's own folder stays
}

TEST_F(UpdateCheck, TrayWritesTheErrorAndShowsTheFailureDialog) {
  endpoint("http://updates.example/");
  ::testing::internal::CaptureStderr();
  tray_update_check(app);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Tovimar update check failed: 更新服务必须使用 HTTPS\n");
  ASSERT_EQ(app.dialogBox.shown.size(), 1u);
  EXPECT_EQ(app.dialogBox.shown[0].title, "Update Check Failed");
  EXPECT_EQ(app.dialogBox.shown[0].message, "Could not check for updates. Try again later.");
  EXPECT_EQ(app.dialogBox.shown[0].okLabel, "OK");
}

TEST(UpdateDialogs, EnglishTexts) {
  auto c = confirmDialog(Locale::English, "0.3.0");
  EXPECT_EQ(c.title, "Tovimar Update");
  EXPECT_EQ(c.message, "Tovimar 0.3.0 is available. Download and install it now?");
  EXPECT_EQ(c.cancelLabel, "Cancel");
  auto u = upToDateDialog(Locale::Chinese);
  EXPECT_EQ(u.title, "检查更新");
  EXPECT_EQ(u.message, "Tovimar 已是最新版本。");
  EXPECT_FALSE(u.cancelLabel);
  EXPECT_EQ(failureDialog(Locale::Chinese).message, "无法检查更新，请稍后重试。");
}

TEST(UpdateHttp, UserInfoNeverReachesAMessage) {
  EXPECT_EQ(withoutUserInfo("Failed to connect to https://user:secret@host/x port 443"),
            "Failed to connect to https://host/x port 443");
}

}  // namespace
}  // namespace tovimar::test
