// check_update and install_update on a real App, against the HTTPS feed, archive and
// rules server: replies, log lines, reports, progress events, locks and the installed
// folder after every way they end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <future>

#include "lib/rules_access.hpp"
#include "platform/updater/sibling_notes.hpp"
#include "support/folder_snapshot.hpp"
#include "support/unprivileged.hpp"
#include "update/check_update.hpp"
#include "update/install_update.hpp"
#include "update/update_progress.hpp"
#include "update_world.hpp"

// The built-in download page must be https for the rules' trust check to pass it, as the
// release brand's is; the test brand reads it at first use.
static const bool kHttpsBareOrigin = (::setenv("VC_TEST_BARE_ORIGIN", "https://127.0.0.1:9", 1), true);

namespace vc {
namespace {

using test::ServedResponse;

const std::string kGoodRules =
    R"({"latest":"1.2.0","downloadUrl":"https://127.0.0.1/workspace","downloads":{"mac-x64":{"url":"https://127.0.0.1:8443/x"}}})";

class CheckUpdate : public test::UpdateWorld {
 protected:
  Json check() { return run_check_update(app_, source()); }
};

TEST_F(CheckUpdate, AnOfferedVersionWithAcceptedRules) {
  serve_rules(kGoodRules);
  offer(make_release("1.2.0"));
  EXPECT_EQ(check().dump(), R"({"available":true,"version":"1.2.0","required":false,"checked":true})");
  EXPECT_EQ(log_of({"rules_fetch", "update_check"}),
            (std::vector<std::string>{"INFO rules_fetch result=ok", "INFO update_check result=available version=1.2.0"}));
  EXPECT_EQ(current_rules(app_).latest, "1.2.0");
  EXPECT_TRUE(reports(0).empty());
  // The rules request carries no key.
  for (const auto& r : server_.requests())
    if (r.target == "/desktop/desktop-rules.json") {
      EXPECT_FALSE(r.header("authorization"));
    }
}

TEST_F(CheckUpdate, NoNewerVersion) {
  serve_rules(R"({"latest":"1.1.0","downloadUrl":"https://127.0.0.1/w"})");
  serve_feed(feed_json("1.1.0", "https://127.0.0.1/a", "s"));
  EXPECT_EQ(check().dump(), R"({"available":false,"version":"1.1.0","required":false,"checked":true})");
  EXPECT_EQ(log_of({"update_check"}), std::vector<std::string>{"INFO update_check result=current"});
  EXPECT_TRUE(reports(0).empty());
}

TEST_F(CheckUpdate, TheServiceUnreachable) {
  app_.api.origin = "https://127.0.0.1:9";
  auto s = source();
  s.config.endpoints = {"https://127.0.0.1:9/feed.json"};
  EXPECT_EQ(run_check_update(app_, s).dump(),
            R"({"available":false,"version":"1.1.0","required":false,"checked":false})");
  ASSERT_TRUE(wait_for_log("report", 1));
  EXPECT_EQ(log_of({"rules_fetch", "update_check", "report"}),
            (std::vector<std::string>{"ERROR rules_fetch result=failed", "ERROR update_check result=net",
                                      "INFO report kind=update code=net"}));
  EXPECT_EQ(current_rules(app_), default_rules());
}

TEST_F(CheckUpdate, RulesDocumentsThatAreRefusedWhole) {
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"an empty download url", R"({"latest":"1.3.0","downloads":{"mac-x64":{"url":""}}})"},
      {"a download without url", R"({"latest":"1.3.0","downloads":{"mac-x64":{}}})"},
      {"a plain HTTP page", R"({"latest":"1.3.0","downloadUrl":"http://127.0.0.1/w"})"},
      {"a host outside the domain", R"({"latest":"1.3.0","downloads":{"mac-x64":{"url":"https://evil.com/x"}}})"},
      {"a host that only ends with the domain", R"({"latest":"1.3.0","downloadUrl":"https://x127.0.0.1/w"})"},
      {"not JSON", "<html>"},
      {"a repeated field", R"({"latest":"1.3.0","latest":"1.4.0"})"},
  };
  serve_feed(feed_json("1.1.0", "https://127.0.0.1/a", "s"));
  for (const auto& c : cases) {
    serve_rules(c.body);
    const Json reply = check();
    EXPECT_EQ(reply.dump(), R"({"available":false,"version":"1.1.0","required":false,"checked":true})") << c.name;
    EXPECT_EQ(log_of({"rules_fetch"}).back(), "ERROR rules_fetch result=failed") << c.name;
    EXPECT_EQ(current_rules(app_), default_rules()) << c.name;
  }
  // A document that leaves the download page out carries the built-in one, which passes.
  serve_rules(R"({"latest":"1.1.0","minVersion":"1.0.0"})");
  check();
  EXPECT_EQ(log_of({"rules_fetch"}).back(), "INFO rules_fetch result=ok");
  EXPECT_EQ(current_rules(app_).minVersion, "1.0.0");
}

TEST_F(CheckUpdate, RulesFetchFailuresLeaveTheHeldRules) {
  struct Case {
    const char* name;
    std::function<ServedResponse()> answer;
  };
  const Case cases[] = {
      {"a server error", [] { auto r = ServedResponse::bytes(kGoodRules); r.status = 500; return r; }},
      {"a redirect", [] {
         auto r = ServedResponse::bytes(kGoodRules);
         r.status = 302;
         r.headers.emplace_back("Location", "/elsewhere");
         return r;
       }},
      {"over a MiB", [] { return ServedResponse::bytes(std::string(2 << 20, ' ')); }},
  };
  serve_feed(feed_json("1.1.0", "https://127.0.0.1/a", "s"));
  for (const auto& c : cases) {
    server_.route("GET", "/desktop/desktop-rules.json", [&](const test::FakeRequest&) { return c.answer(); });
    check();
    EXPECT_EQ(log_of({"rules_fetch"}).back(), "ERROR rules_fetch result=failed") << c.name;
    EXPECT_EQ(current_rules(app_), default_rules()) << c.name;
  }
}

TEST_F(CheckUpdate, InvalidUtf8InTheRulesIsReplacedNotRefused) {
  serve_rules("{\"latest\":\"1.1.0\xff\",\"downloadUrl\":\"https://127.0.0.1/w\"}");
  serve_feed(feed_json("1.1.0", "https://127.0.0.1/a", "s"));
  check();
  EXPECT_EQ(log_of({"rules_fetch"}).back(), "INFO rules_fetch result=ok");
  EXPECT_EQ(current_rules(app_).latest, "1.1.0\xEF\xBF\xBD");
}

TEST_F(CheckUpdate, TheRulesDecideWhatTheUpdaterCannot) {
  struct Case {
    const char* name;
    std::string rules;
    std::string feed_version;
    std::string reply;
    std::string log;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {"a minimum above the running version, nothing offered",
       R"({"latest":"1.1.0","minVersion":"1.2.0","downloadUrl":"https://127.0.0.1/w"})", "1.1.0",
       R"({"available":false,"version":"1.1.0","required":true,"checked":false})", "ERROR update_check result=check",
       {"check"}},
      {"an offer below the minimum", R"({"latest":"1.3.0","minVersion":"1.3.0","downloadUrl":"https://127.0.0.1/w"})",
       "1.2.0", R"({"available":true,"version":"1.3.0","required":true,"checked":false})",
       "ERROR update_check result=check", {"check"}},
      {"an offer while below the minimum",
       R"({"latest":"1.2.0","minVersion":"1.2.0","downloadUrl":"https://127.0.0.1/w"})", "1.2.0",
       R"({"available":true,"version":"1.2.0","required":true,"checked":true})",
       "INFO update_check result=available version=1.2.0", {}},
      {"a newer latest, nothing offered", R"({"latest":"1.2.0","downloadUrl":"https://127.0.0.1/w"})", "1.1.0",
       R"({"available":true,"version":"1.2.0","required":false,"checked":false})", "ERROR update_check result=check",
       {"check"}},
  };
  for (const auto& c : cases) {
    serve_rules(c.rules);
    serve_feed(feed_json(c.feed_version, "https://127.0.0.1/a", "s"));
    app_.reporter = fresh_reporter();  // a fresh report budget per case
    const auto before = server_.request_count("/api/desktop/report");
    EXPECT_EQ(check().dump(), c.reply) << c.name;
    EXPECT_EQ(log_of({"update_check"}).back(), c.log) << c.name;
    auto codes = reports(before + c.reports.size());
    EXPECT_EQ(std::vector<std::string>(codes.begin() + static_cast<long>(before), codes.end()), c.reports) << c.name;
  }
}

TEST_F(CheckUpdate, BothStallingAnswersWithinAbout15Seconds) {
  auto hang = [](const test::FakeRequest&) {
    ServedResponse r;
    r.hang = true;
    return r;
  };
  server_.route("GET", "/desktop/desktop-rules.json", hang);
  server_.route("GET", "/feed.json", hang);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(check().dump(), R"({"available":false,"version":"1.1.0","required":false,"checked":false})");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_EQ(log_of({"rules_fetch", "update_check"}),
            (std::vector<std::string>{"ERROR rules_fetch result=failed", "ERROR update_check result=net"}));
  EXPECT_EQ(reports(1), std::vector<std::string>{"net"});
}

class InstallUpdate : public test::UpdateWorld {
 protected:
  CommandOutcome install() { return install(shell_); }
  CommandOutcome install(ShellAccess& shell) {
    Json args = Json::object();
    CommandContext ctx{app_, args, shell};
    CommandOutcome out = run_install_update(ctx, source());
    no_reply_ = ctx.no_reply;
    return out;
  }

  // The installed folder as the test made it, and nothing beside it.
  void expect_untouched(const std::string& what) {
    EXPECT_EQ(test::read_file(executable()), "#!/bin/sh\necho 1.1.0\n") << what;
    EXPECT_EQ(test::read_file(installed_dir() / "resources/page.dat"), "old page") << what;
    EXPECT_EQ(apps_folder(), std::vector<std::string>{"Vellumcrest"}) << what;
  }

  bool engine_free() {
    if (!app_.engine_lock.try_lock()) return false;
    app_.engine_lock.unlock();
    return true;
  }

  bool permit_free() {
    if (!app_.update_lock.try_acquire()) return false;
    app_.update_lock.release();
    return true;
  }

  void TearDown() override {
    // A successful run keeps the engine lock until the process ends; this one goes on.
    if (no_reply_) app_.engine_lock.unlock();
  }

  bool no_reply_ = false;
};

TEST_F(InstallUpdate, DownloadsWithProgressInstallsAndRestarts) {
  const test::Release release = make_release("1.2.0", {.padding = 2 << 20});
  offer(release, [](ServedResponse& r) {
    r.piece_bytes = 64 * 1024;
    r.piece_delay = std::chrono::milliseconds(15);
  });
  const CommandOutcome out = install();
  ASSERT_TRUE(out) << out.error().dump();
  EXPECT_TRUE(no_reply_);
  EXPECT_EQ(shell_.restarts(), 1);

  const std::string size = std::to_string(release.archive.size());
  EXPECT_EQ(log_of({"update_download_start", "update_download_size", "update_download_complete", "update_install",
                    "update_failed"}),
            (std::vector<std::string>{"INFO update_download_start version=1.2.0 bytes=0",
                                      "INFO update_download_size version=1.2.0 bytes=" + size,
                                      "INFO update_download_complete version=1.2.0 bytes=" + size,
                                      "INFO update_install version=1.2.0"}));

  const auto events = shell_.events();
  ASSERT_GE(events.size(), 3u);
  for (const auto& [name, payload] : events) EXPECT_EQ(name, "desktop-update-progress");
  EXPECT_EQ(events.back().second, R"({"stage":"install"})");
  const Json first = Json::parse(events.front().second);
  EXPECT_EQ(first["stage"], "download");
  EXPECT_GT(first["downloaded"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(first["total"], release.archive.size());
  EXPECT_EQ(events[events.size() - 2].second, R"({"stage":"download","downloaded":)" + size + R"(,"total":)" + size + "}");
  std::uint64_t last = 0;
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    const Json e = Json::parse(events[i].second);
    EXPECT_GT(e["downloaded"].get<std::uint64_t>(), last);
    last = e["downloaded"].get<std::uint64_t>();
  }

  EXPECT_EQ(test::read_file(executable()), "#!/bin/sh\necho 1.2.0\n");
  EXPECT_EQ(test::read_file(installed_dir() / "resources/page.dat"), "page of 1.2.0");
  EXPECT_EQ(apps_folder(), std::vector<std::string>{"Vellumcrest"});  // the old folder is gone
  EXPECT_FALSE(engine_free());  // held until the process ends
  EXPECT_FALSE(permit_free());
  EXPECT_TRUE(reports(0).empty());
}

TEST_F(InstallUpdate, ProgressEventsAreSpacedByAtLeast100Ms) {
  // The spacing itself is checked against a stepped clock (UpdateProgress tests); here, on
  // a real download, the count of events bounds it: n events spaced by 100 ms or more,
  // the completing one aside, need (n - 2) × 100 ms between the first and the last clock
  // reading, both inside the install's run. Timing each event as the shell gets it would
  // measure the scheduler too.
  const test::Release release = make_release("1.2.0", {.padding = 1 << 20});
  offer(release, [](ServedResponse& r) {
    r.piece_bytes = 16 * 1024;
    r.piece_delay = std::chrono::milliseconds(10);
  });
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(install());
  const auto took = std::chrono::steady_clock::now() - started;
  std::size_t downloads = 0;
  for (const auto& [name, payload] : shell_.events())
    if (Json::parse(payload)["stage"] == "download") ++downloads;
  // 64 pieces 10 ms apart: several events, yet far fewer than pieces.
  ASSERT_GE(downloads, 3u);
  EXPECT_LT(downloads, 40u);
  EXPECT_LE(std::chrono::milliseconds(vc::PROGRESS_MIN_INTERVAL_MS) * (downloads - 2), took) << downloads;
}

TEST_F(InstallUpdate, NoAnnouncedLength) {
  const test::Release release = make_release("1.2.0", {.padding = 1 << 20});
  offer(release, [](ServedResponse& r) { r.announce_length = false; });
  ASSERT_TRUE(install());
  EXPECT_TRUE(log_of({"update_download_size"}).empty());
  for (const auto& [name, payload] : shell_.events()) {
    const Json e = Json::parse(payload);
    if (e["stage"] == "download") {
      EXPECT_TRUE(e["total"].is_null());
    }
  }
}

TEST_F(InstallUpdate, ASecondRunAtOnceFailsAtOnceAndTheFirstGoesOn) {
  const test::Release release = make_release("1.2.0", {.padding = 1 << 20});
  offer(release, [](ServedResponse& r) {
    r.piece_bytes = 64 * 1024;
    r.piece_delay = std::chrono::milliseconds(60);
  });
  auto first = std::async(std::launch::async, [&] {
    CommandOutcome out = install();
    if (no_reply_) app_.engine_lock.unlock();  // by the thread that took it
    no_reply_ = false;
    return out;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server_.request_count("/archive.tar.gz") == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  test::RecordingShell other_shell;
  Json args = Json::object();
  CommandContext ctx{app_, args, other_shell};
  const auto start = std::chrono::steady_clock::now();
  const CommandOutcome second = run_install_update(ctx, source());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), Json("install"));
  EXPECT_EQ(log_of({"update_failed"}), std::vector<std::string>{"ERROR update_failed stage=install result=install"});

  ASSERT_TRUE(first.get());
  EXPECT_EQ(shell_.restarts(), 1);
  EXPECT_EQ(test::read_file(executable()), "#!/bin/sh\necho 1.2.0\n");
  EXPECT_EQ(server_.request_count("/feed.json"), 1u);
  EXPECT_EQ(reports(1), std::vector<std::string>{"install"});
}

TEST_F(InstallUpdate, FailuresEndTheSameWay) {
  struct Case {
    const char* name;
    std::function<void()> serve;
    std::string stage;
    std::string kind;
    bool download_started;
  };
  const std::string escaped = (dir_ / "escaped").string();
  const std::vector<Case> cases = {
      {"the feed offers nothing", [&] { serve_feed(feed_json("1.1.0", "https://127.0.0.1/a", "s")); }, "check",
       "check", false},
      {"the feed is not JSON", [&] { serve_feed("busy"); }, "check", "check", false},
      {"no feed", [&] { serve_feed("{}", 404); }, "check", "check", false},
      {"an offer below the minimum",
       [&] {
         offer(make_release("1.2.0"));
         std::lock_guard lock(app_.rules.lock);
         app_.rules.value.minVersion = "1.3.0";
       },
       "check", "check", false},
      {"a download link on plain HTTP",
       [&] {
         const auto r = make_release("1.2.0");
         serve_feed(feed_json("1.2.0", "http://127.0.0.1:" + std::to_string(server_.port()) + "/archive.tar.gz",
                              r.signature));
       },
       "download", "download", false},
      {"signed by another key", [&] { offer(make_release("1.2.0", {.keys = &test::stranger_keys()})); }, "download",
       "signature", true},
      {"a replayed older archive", [&] { offer(make_release("1.2.0", {.signed_version = "1.0.5"})); }, "download",
       "signature", true},
      {"a tampered byte",
       [&] {
         offer(make_release("1.2.0"), [](ServedResponse& r) {
           auto b = std::make_shared<std::string>(*r.body);
           (*b)[b->size() / 3] ^= 4;
           r.body = b;
         });
       },
       "download", "signature", true},
      {"a truncated download",
       [&] { offer(make_release("1.2.0"), [](ServedResponse& r) { r.close_after = r.body->size() - 10; }); },
       "download", "download", true},
      {"an archive without the executable", [&] { offer(make_release("1.2.0", {.with_executable = false})); },
       "install", "install", true},
      {"an archive without the install manifest", [&] { offer(make_release("1.2.0", {.with_manifest = false})); },
       "install", "install", true},
      {"an archive entry climbing out",
       [&] {
         offer(make_release("1.2.0", {.tar_args = {"-P", "--transform=s,/page.dat$,/../../escaped,"}}));
       },
       "install", "install", true},
      {"an absolute archive entry",
       [&] { offer(make_release("1.2.0", {.tar_args = {"-P", "--transform=s,^.*/page.dat$," + escaped + ","}})); },
       "install", "install", true},
      {"a link pointing outside",
       [&] {
         offer(make_release("1.2.0", {.extra = [&](const std::filesystem::path& top) {
                                        std::filesystem::create_symlink("../../escaped", top / "resources/out");
                                      }}));
       },
       "install", "install", true},
  };
  for (const auto& c : cases) {
    server_.route("GET", "/archive.tar.gz", nullptr);
    {
      std::lock_guard lock(app_.rules.lock);
      app_.rules.value = default_rules();
    }
    app_.reporter = fresh_reporter();
    std::filesystem::remove(app_.logger->log_dir / "desktop.log");
    const auto reports_before = server_.request_count("/api/desktop/report");
    c.serve();

    const CommandOutcome out = install();
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(out.error(), Json(c.kind)) << c.name;
    EXPECT_FALSE(no_reply_) << c.name;
    EXPECT_EQ(log_of({"update_failed"}),
              std::vector<std::string>{"ERROR update_failed stage=" + c.stage + " result=" + c.kind})
        << c.name;
    EXPECT_EQ(log_of({"update_download_start"}).size(), c.download_started ? 1u : 0u) << c.name;
    EXPECT_TRUE(log_of({"update_download_complete"}).empty() || c.stage == "install") << c.name;
    auto codes = reports(reports_before + 1);
    EXPECT_EQ(std::vector<std::string>(codes.begin() + static_cast<long>(reports_before), codes.end()),
              std::vector<std::string>{c.kind})
        << c.name;
    EXPECT_EQ(shell_.restarts(), 0) << c.name;
    EXPECT_TRUE(engine_free()) << c.name;
    EXPECT_TRUE(permit_free()) << c.name;
    expect_untouched(c.name);
    EXPECT_FALSE(std::filesystem::exists(escaped)) << c.name;
  }
}

TEST_F(InstallUpdate, AFeedThatDoesNotAnswerIsNetAtTheCheck) {
  server_.route("GET", "/feed.json", [](const test::FakeRequest&) {
    ServedResponse r;
    r.hang = true;
    return r;
  });
  const CommandOutcome out = install();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), Json("net"));
  EXPECT_EQ(log_of({"update_failed"}), std::vector<std::string>{"ERROR update_failed stage=check result=net"});
  EXPECT_TRUE(permit_free());
}

TEST_F(InstallUpdate, AnArchiveThatStallsIsNetAtTheDownload) {
  offer(make_release("1.2.0", {.padding = 1 << 20}), [](ServedResponse& r) {
    r.stall_after = r.body->size() / 3;
    r.stall = std::chrono::seconds(40);
  });
  const CommandOutcome out = install();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), Json("net"));
  EXPECT_EQ(log_of({"update_failed"}), std::vector<std::string>{"ERROR update_failed stage=download result=net"});
  EXPECT_EQ(reports(1), std::vector<std::string>{"net"});
  expect_untouched("stall");
  EXPECT_TRUE(engine_free());
  EXPECT_TRUE(permit_free());
}

TEST_F(InstallUpdate, ARulesDocumentAcceptedDuringTheDownloadStopsTheInstall) {
  offer(make_release("1.2.0", {.padding = 1 << 20}), [](ServedResponse& r) {
    r.piece_bytes = 64 * 1024;
    r.piece_delay = std::chrono::milliseconds(40);
  });
  serve_rules(R"({"latest":"1.3.0","minVersion":"1.3.0","downloadUrl":"https://127.0.0.1/w"})");
  auto running = std::async(std::launch::async, [&] { return install(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server_.request_count("/archive.tar.gz") == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The page checks meanwhile; the service now wants 1.3.0 at least.
  run_check_update(app_, source());
  const CommandOutcome out = running.get();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), Json("check"));
  EXPECT_EQ(log_of({"update_download_complete", "update_failed"}).back(),
            "ERROR update_failed stage=install result=check");
  EXPECT_TRUE(log_of({"update_install"}).empty());
  EXPECT_TRUE(engine_free());
  EXPECT_TRUE(permit_free());
  expect_untouched("rules raised");
}

TEST_F(InstallUpdate, AFailedInstallLetsAWaitingToolOperationGoOn) {
  offer(make_release("1.2.0", {.with_executable = false, .padding = 1 << 20}), [](ServedResponse& r) {
    r.piece_bytes = 64 * 1024;
    r.piece_delay = std::chrono::milliseconds(20);
  });
  auto running = std::async(std::launch::async, [&] { return install(); });
  // A tool operation that holds the engine lock while the download ends: the install
  // step waits for it, then fails and lets the next one in.
  std::unique_lock tool(app_.engine_lock);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (log_of({"update_download_complete"}).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(log_of({"update_download_complete"}).size(), 1u);
  EXPECT_TRUE(log_of({"update_install"}).empty());  // still waiting for the lock
  tool.unlock();
  const CommandOutcome out = running.get();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), Json("install"));
  auto next = std::async(std::launch::async, [&] {
    std::lock_guard lock(app_.engine_lock);
    return true;
  });
  EXPECT_EQ(next.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST_F(InstallUpdate, AFullDiskDuringUnpackingLeavesNothing) {
  // The installed folder on a small file system of its own that the new version overfills.
  const auto mount_point = dir_ / "small";
  std::filesystem::create_directories(mount_point);
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=3m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Unmount {
    std::filesystem::path p;
    ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
  } unmount{mount_point};
  const auto installed = mount_point / "Vellumcrest";
  std::filesystem::create_directories(installed / "resources");
  test::write_file(installed / test::kExecutableName, "#!/bin/sh\necho 1.1.0\n");
  ::chmod((installed / test::kExecutableName).c_str(), 0755);
  test::write_file(installed / "resources/page.dat", "old page");
  test::write_install_manifest(installed);

  offer(make_release("1.2.0", {.padding = 4 << 20}));
  auto s = source();
  s.config.executable = installed / test::kExecutableName;
  Json args = Json::object();
  CommandContext ctx{app_, args, shell_};
  const CommandOutcome out = run_install_update(ctx, s);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), Json("install"));
  EXPECT_EQ(log_of({"update_install", "update_failed"}),
            (std::vector<std::string>{"INFO update_install version=1.2.0",
                                      "ERROR update_failed stage=install result=install"}));
  EXPECT_EQ(test::read_file(installed / test::kExecutableName), "#!/bin/sh\necho 1.1.0\n");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(mount_point)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"Vellumcrest"});
  EXPECT_TRUE(engine_free());
}

// The executable's folder is replaced only when it is the application's own installed
// folder. Anything else, a folder shared with the user's own files above all, is refused
// before the download, and not a single file is touched.
TEST_F(InstallUpdate, AFolderThatIsNoInstallationIsRefusedAndKeepsEveryFile) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> lay_out;  // beside the executable
  };
  const std::vector<Case> cases = {
      {"a shared bin folder",
       [](const fs::path& d) {
         test::write_file(d / "my-tool", "#!/bin/sh\necho mine\n");
         ::chmod((d / "my-tool").c_str(), 0755);
         test::write_file(d / "notes.txt", "my notes");
       }},
      {"a build folder",
       [](const fs::path& d) {
         test::write_file(d / "CMakeCache.txt", "CMAKE_BUILD_TYPE:STRING=Release\n");
         test::write_file(d / "CMakeFiles/rules.ninja", "rule cc\n");
       }},
      {"a manifest that is a link",
       [](const fs::path& d) {
         test::write_file(d.parent_path() / "listing.txt", "vellumcrest-desktop\n");
         fs::create_symlink("../listing.txt", d / ".vellumcrest-install");
       }},
      {"a manifest that is a folder",
       [](const fs::path& d) { test::write_file(d / ".vellumcrest-install/files", "vellumcrest-desktop\n"); }},
  };
  offer(make_release("1.2.0"));
  std::size_t n = 0;
  for (const auto& c : cases) {
    const fs::path around = dir_ / ("case-" + std::to_string(++n));
    const fs::path folder = around / "bin";
    test::write_file(folder / test::kExecutableName, "#!/bin/sh\necho 1.1.0\n");
    ::chmod((folder / test::kExecutableName).c_str(), 0755);
    c.lay_out(folder);
    const auto before = test::folder_snapshot(around);
    fs::remove(app_.logger->log_dir / "desktop.log");
    // A report holds its kind and code back for a while: each case starts a fresh run.
    app_.reporter = fresh_reporter();

    auto s = source();
    s.config.executable = folder / test::kExecutableName;
    Json args = Json::object();
    CommandContext ctx{app_, args, shell_};
    const CommandOutcome out = run_install_update(ctx, s);
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(out.error(), Json("install")) << c.name;
    EXPECT_EQ(log_of({"update_download_start", "update_install", "update_failed"}),
              std::vector<std::string>{"ERROR update_failed stage=install result=install"})
        << c.name;
    EXPECT_EQ(test::folder_snapshot(around), before) << c.name;
    EXPECT_EQ(shell_.restarts(), 0) << c.name;
    EXPECT_TRUE(engine_free()) << c.name;
    EXPECT_TRUE(permit_free()) << c.name;
  }
  EXPECT_EQ(reports(cases.size()), std::vector<std::string>(cases.size(), "install"));
}

// A signed archive of a few kilobytes holding a file of 1 GiB and one byte (a sparse file:
// holes pack to nothing) is refused at that entry, before any of it is written.
TEST_F(InstallUpdate, AnArchiveThatUnpacksPastOneGibibyteIsRefused) {
  const test::Release release =
      make_release("1.2.0", {.extra =
                                 [](const std::filesystem::path& top) {
                                   test::write_file(top / "resources/huge.bin", "");
                                   std::filesystem::resize_file(top / "resources/huge.bin", (1ull << 30) + 1);
                                 },
                             .tar_args = {"--sparse"}});
  EXPECT_LT(release.archive.size(), 64u * 1024);
  offer(release);
  const CommandOutcome out = install();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), Json("install"));
  EXPECT_EQ(log_of({"update_failed"}), std::vector<std::string>{"ERROR update_failed stage=install result=install"});
  expect_untouched("past the bound");
  EXPECT_TRUE(engine_free());
}

// The user's own entries of the installed folder, those its manifest does not list, go
// along into the new version: same place, bytes, mode and time, a link as the same link,
// an empty folder too. The release's own files are the new release's, and one that the
// new release no longer has is gone.
TEST_F(InstallUpdate, TheUsersOwnEntriesGoAlongIntoTheNewVersion) {
  namespace fs = std::filesystem;
  test::write_file(installed_dir() / "resources/retired.dat", "a file of the old release only");
  test::write_install_manifest(installed_dir());
  const std::vector<std::pair<std::string, unsigned>> files = {
      {"NOTES.txt", 0640}, {"plugins/mine.js", 0600}, {"plugins/sub/deep.js", 0755}, {"resources/mine.css", 0644}};
  for (const auto& [name, mode] : files) {
    test::write_file(installed_dir() / name, "the user's " + name);
    ::chmod((installed_dir() / name).c_str(), mode);
  }
  fs::create_directories(installed_dir() / "empty");
  ::chmod((installed_dir() / "empty").c_str(), 0750);
  fs::create_symlink("NOTES.txt", installed_dir() / "latest-notes");
  const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (installed_dir() / "NOTES.txt").c_str(), times, 0), 0);
  const auto before = test::folder_snapshot(installed_dir());

  offer(make_release("1.2.0"));
  const CommandOutcome out = install();
  ASSERT_TRUE(out) << out.error().dump();
  const auto after = test::folder_snapshot(installed_dir());
  for (const char* mine : {"NOTES.txt", "plugins", "plugins/mine.js", "plugins/sub", "plugins/sub/deep.js",
                           "resources/mine.css", "empty", "latest-notes"}) {
    ASSERT_TRUE(after.contains(mine)) << mine;
    EXPECT_EQ(after.at(mine), before.at(mine)) << mine;
  }
  struct stat st {};
  ASSERT_EQ(::stat((installed_dir() / "empty").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  ASSERT_EQ(::stat((installed_dir() / "NOTES.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
  EXPECT_EQ(test::read_file(executable()), "#!/bin/sh\necho 1.2.0\n");
  EXPECT_EQ(test::read_file(installed_dir() / "resources/page.dat"), "page of 1.2.0");
  EXPECT_FALSE(fs::exists(installed_dir() / "resources/retired.dat"));
  EXPECT_EQ(apps_folder(), std::vector<std::string>{"Vellumcrest"});
  EXPECT_FALSE(fs::exists(sibling_notes_file(app_.data_dir)));
}

// An entry of the user's where the new release has one of its own could only be
// overwritten or dropped: the install is refused, and nothing of it remains.
TEST_F(InstallUpdate, AUsersEntryWhereTheNewVersionHasOneIsRefused) {
  test::write_file(installed_dir() / "resources/extra.dat", "the user's");
  const auto before = test::folder_snapshot(installed_dir());
  offer(make_release("1.2.0", {.extra = [](const std::filesystem::path& top) {
                                 test::write_file(top / "resources/extra.dat", "the release's");
                               }}));
  const CommandOutcome out = install();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), Json("install"));
  EXPECT_EQ(log_of({"update_install", "update_failed"}),
            (std::vector<std::string>{"INFO update_install version=1.2.0",
                                      "ERROR update_failed stage=install result=install"}));
  EXPECT_EQ(test::folder_snapshot(installed_dir()), before);
  EXPECT_EQ(apps_folder(), std::vector<std::string>{"Vellumcrest"});
  EXPECT_FALSE(std::filesystem::exists(sibling_notes_file(app_.data_dir)));
  EXPECT_TRUE(engine_free());
}

// A folder a group of maintainers shares (group-writable, set-group-id) keeps its group
// and mode, and what the new version brings takes that group, as new entries of such a
// folder do.
TEST_F(InstallUpdate, AGroupSharedFolderKeepsItsGroupAndMode) {
  gid_t group = test::kNogroupGid;
  if (::geteuid() != 0) {
    std::vector<gid_t> groups(64);
    const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    const auto other = std::find_if(groups.begin(), groups.begin() + std::max(n, 0),
                                    [](gid_t g) { return g != ::getegid(); });
    if (other == groups.begin() + std::max(n, 0)) GTEST_SKIP() << "the user is in no second group";
    group = *other;
  }
  ASSERT_EQ(::chown(installed_dir().c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(::chmod(installed_dir().c_str(), 02775), 0);
  offer(make_release("1.2.0"));
  ASSERT_TRUE(install());
  struct stat st {};
  ASSERT_EQ(::stat(installed_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 02775u);
  ASSERT_EQ(::stat((installed_dir() / "resources/page.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(test::read_file(executable()), "#!/bin/sh\necho 1.2.0\n");
}

// A folder the update may not replace whole is refused before the download: the refusal
// costs no transfer and leaves nothing. Here the installed folder of another user (the
// tests' own user is granted every other such case as root; InstalledFolderCheck runs
// them as nobody).
TEST_F(InstallUpdate, AFolderOfAnotherUserIsRefusedBeforeTheDownload) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  test::give_to_nobody(installed_dir());
  const auto before = test::folder_snapshot(installed_dir().parent_path());
  offer(make_release("1.2.0"));
  const CommandOutcome out = install();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), Json("install"));
  EXPECT_EQ(log_of({"update_download_start", "update_install", "update_failed"}),
            std::vector<std::string>{"ERROR update_failed stage=install result=install"});
  EXPECT_EQ(server_.request_count("/archive.tar.gz"), 0u);
  EXPECT_EQ(test::folder_snapshot(installed_dir().parent_path()), before);
  struct stat st {};
  ASSERT_EQ(::stat(executable().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, test::kNobodyUid);
  EXPECT_EQ(reports(1), std::vector<std::string>{"install"});
}

}  // namespace
}  // namespace vc
