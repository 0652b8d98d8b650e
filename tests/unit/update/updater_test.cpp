// The updater against a real HTTPS feed and archive server: what it offers, what it
// downloads and verifies, and how each failure is told apart.
#include <gtest/gtest.h>

#include "update/update_fail_kind.hpp"
#include "update_world.hpp"

namespace vc {
namespace {

using test::ServedResponse;

// Googletest builds a new world for every test, so routes, request counts and files never carry
// over; only the certificate authority and the key pairs are shared by the whole program.
class TheUpdater : public test::UpdateWorld {};

// The world's updater runs as 1.1.0. The order is semantic: 1.1.0-rc.1 sorts below 1.1.0 and is
// not offered, while 2.0.0-beta is offered although it is a pre-release. Build metadata counts
// too: 1.1.0+7 is offered over the plain 1.1.0.
TEST_F(TheUpdater, OffersOnlyANewerVersion) {
  struct Case {
    const char* feed_version;
    bool offered;
  };
  const Case cases[] = {{"1.2.0", true},    {"1.1.1", true},      {"1.1.0+7", true},  {"1.1.0", false},
                        {"1.0.9", false},   {"1.1.0-rc.1", false}, {"2.0.0-beta", true}, {"0.9.0", false}};
  for (const auto& c : cases) {
    // Neither the URL nor the signature is usable. The check must still succeed, since it only
    // passes both on; judging them is left to the download.
    serve_feed(feed_json(c.feed_version, "https://127.0.0.1/a.tar.gz", "sig"));
    auto r = updater().check(std::chrono::seconds(15));
    ASSERT_TRUE(r) << c.feed_version << ": " << r.error().message;
    EXPECT_EQ(r->has_value(), c.offered) << c.feed_version;
    // Two levels are tested: the result says whether the check worked, the optional inside it
    // whether there is an update. "Nothing newer" is therefore a success holding an empty
    // optional, not an error.
    if (*r) {
      EXPECT_EQ((*r)->version, c.feed_version);
      EXPECT_EQ((*r)->download_url, "https://127.0.0.1/a.tar.gz");
      EXPECT_EQ((*r)->signature, "sig");
      EXPECT_EQ((*r)->notes, "Fixes.");
      EXPECT_EQ((*r)->pub_date, "2027-01-05T10:00:00Z");
    }
  }
  // Status 204 with no body is a valid answer meaning no update. The same empty text must not be
  // taken for a feed that fails to parse.
  serve_feed("", 204);
  auto none = updater().check(std::chrono::seconds(15));
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST_F(TheUpdater, FeedsThatCannotBeRead) {
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  // A complete platform entry, so that each case built from it has just the one defect its name
  // gives.
  const std::string entry = R"({"url":"https://127.0.0.1/a","signature":"s"})";
  const Case cases[] = {
      {"not JSON", "<html>busy</html>", 200},
      {"an array", "[]", 200},
      {"no version", R"({"platforms":{"linux-x86_64":)" + entry + "}}", 200},
      {"a number for version", R"({"version":1.2,"platforms":{"linux-x86_64":)" + entry + "}}", 200},
      {"not semantic", R"({"version":"1.2","platforms":{"linux-x86_64":)" + entry + "}}", 200},
      {"a leading v", R"({"version":"v1.2.0","platforms":{"linux-x86_64":)" + entry + "}}", 200},
      {"no entry for this platform", R"({"version":"1.2.0","platforms":{"darwin-x86_64":)" + entry + "}}", 200},
      {"no signature", R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://127.0.0.1/a"}}})", 200},
      {"deeply nested", std::string(100000, '[') + std::string(100000, ']'), 200},
      // Eight times the feed's bound: refused while it arrives. A hundred times added
      // only serving time, and failed once under ThreadSanitizer on a busy machine.
      {"past the bound", std::string(8 * UPDATER_FEED_MAX_BYTES, ' '), 200},
      {"a server error", "{}", 500},
      {"a redirect", "{}", 302},
  };
  for (const auto& c : cases) {
    serve_feed(c.body, c.status);
    auto r = updater().check(std::chrono::seconds(15));
    ASSERT_FALSE(r) << c.name;
    // The second argument is the stage that failed. Getting it back unchanged shows that none of
    // these errors passes for a network or signature failure: the server did answer.
    EXPECT_EQ(classify_update_error(r.error(), UpdateFailKind::check), UpdateFailKind::check) << c.name;
  }
}

TEST_F(TheUpdater, BuildRefusesAFeedThatIsNotHttps) {
  for (const char* url : {"http://127.0.0.1:9/feed.json", "ftp://127.0.0.1/feed.json", "", "feed.json"}) {
    // The scheme is judged while building, so no feed has to be served here and no check is run.
    auto s = source();
    s.config.endpoints = {url};
    auto u = Updater::build(s.config, s.client);
    ASSERT_FALSE(u) << url;
    EXPECT_EQ(classify_update_error(u.error(), UpdateFailKind::check), UpdateFailKind::check);
  }
  auto s = source();
  // A configuration with no endpoint at all is refused by the build as well.
  s.config.endpoints.clear();
  EXPECT_FALSE(Updater::build(s.config, s.client));
}

TEST_F(TheUpdater, AnUntrustedCertificateIsNoNetworkFailure) {
  serve_feed(feed_json("1.2.0", "https://127.0.0.1/a", "s"));
  auto s = source();
  // The server and its feed are in order; only the authority that issued the certificate is now
  // unknown to the client. The build still succeeds, and the failure appears when the check
  // connects.
  s.client.http.extra_ca_file.clear();
  auto u = Updater::build(s.config, updater_client_config(s.client));
  ASSERT_TRUE(u);
  auto r = u->check(std::chrono::seconds(15));
  ASSERT_FALSE(r);
  EXPECT_EQ(classify_update_error(r.error(), UpdateFailKind::check), UpdateFailKind::check);
}

TEST_F(TheUpdater, NothingListeningIsNet) {
  auto s = source();
  // This is the counterpart to the untrusted certificate: here no connection comes about at all,
  // so the kind is net even though the stage passed in is check.
  s.config.endpoints = {"https://127.0.0.1:9/feed.json"};
  auto u = Updater::build(s.config, updater_client_config(s.client));
  ASSERT_TRUE(u);
  auto r = u->check(std::chrono::seconds(15));
  ASSERT_FALSE(r);
  EXPECT_EQ(classify_update_error(r.error(), UpdateFailKind::check), UpdateFailKind::net);
}

TEST_F(TheUpdater, AFeedThatStallsEndsAtTheCheckLimitAsNet) {
  server_.route("GET", "/feed.json", [](const test::FakeRequest&) {
    ServedResponse r;
    r.hang = true;
    return r;
  });
  const auto start = std::chrono::steady_clock::now();
  auto r = updater().check(std::chrono::seconds(15));
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r);
  EXPECT_EQ(classify_update_error(r.error(), UpdateFailKind::check), UpdateFailKind::net);
  // The lower bound shows that the request really waited and did not fail at once; the upper one
  // leaves four seconds over the limit of 15 for a busy machine.
  EXPECT_GE(took, std::chrono::seconds(14));
  EXPECT_LT(took, std::chrono::seconds(19));
}

TEST_F(TheUpdater, DownloadsReportEveryChunkAndVerify) {
  for (bool legacy : {false, true}) {
    // The padding is 3 x 1,048,576 = 3,145,728 bytes of noise, which gzip cannot shrink, so the
    // archive is large enough to arrive in more than one chunk.
    const test::Release release = make_release("1.2.0", {.legacy = legacy, .padding = 3 << 20});
    offer(release);
    auto offered = updater().check(std::chrono::seconds(15));
    ASSERT_TRUE(offered && *offered);
    std::uint64_t sum = 0;
    std::size_t chunks = 0;
    std::optional<std::uint64_t> total;
    // The first argument is the size of this chunk, not a running total, which is why the sum of
    // them must equal the archive's size.
    auto archive = updater().download(**offered, [&](std::size_t n, std::optional<std::uint64_t> t) {
      sum += n;
      ++chunks;
      total = t;
    });
    ASSERT_TRUE(archive) << archive.error().message;
    EXPECT_EQ(*archive, release.archive);
    EXPECT_EQ(sum, release.archive.size());
    EXPECT_GT(chunks, 1u);
    EXPECT_EQ(total, release.archive.size());
  }
}

TEST_F(TheUpdater, WithoutAnAnnouncedLengthTheTotalIsNone) {
  const test::Release release = make_release("1.2.0");
  offer(release, [](ServedResponse& r) { r.announce_length = false; });
  auto offered = updater().check(std::chrono::seconds(15));
  ASSERT_TRUE(offered && *offered);
  bool any_total = false;
  auto archive = updater().download(**offered, [&](std::size_t, std::optional<std::uint64_t> t) { any_total |= t.has_value(); });
  ASSERT_TRUE(archive) << archive.error().message;
  EXPECT_FALSE(any_total);
}

TEST_F(TheUpdater, DownloadsThatFail) {
  struct Case {
    const char* name;
    test::ReleaseOptions options;
    // Alters the archive's response only; the feed still carries the release's own version and
    // signature.
    std::function<void(ServedResponse&)> tweak;
    // Alters the offer between check and download, for states the feed itself would not produce.
    std::function<void(Update&)> change;
    UpdateFailKind kind;
    // False where the failure must come before the archive is requested: a wrong key or trusted
    // comment is found from the signature alone. Damage to the bytes can only show after fetching.
    bool fetched;  // the archive was asked for
  };
  const std::vector<Case> cases = {
      {"signed by another key", {.keys = &test::stranger_keys()}, nullptr, nullptr, UpdateFailKind::signature, false},
      {"a replayed older archive", {.signed_version = "1.1.5"}, nullptr, nullptr, UpdateFailKind::signature, false},
      {"a feed version the signature does not name", {}, nullptr, [](Update& u) { u.version = "1.2.1"; },
       UpdateFailKind::signature, false},
      {"a trusted comment without a version", {.comment = "timestamp:1\tfile:a.tar.gz"}, nullptr, nullptr,
       UpdateFailKind::signature, false},
      {"a trusted comment naming two versions", {.comment = "version:1.2.0\tversion:1.1.0"}, nullptr, nullptr,
       UpdateFailKind::signature, false},
      {"a tampered byte", {}, [](ServedResponse& r) {
         // The served body is shared and constant, so the change is made to a copy. XOR with a
         // non-zero value is sure to alter the byte.
         auto body = std::make_shared<std::string>(*r.body);
         (*body)[body->size() / 2] ^= 0x20;
         r.body = body;
       }, nullptr, UpdateFailKind::signature, true},
      {"a tampered byte, legacy form", {.legacy = true}, [](ServedResponse& r) {
         auto body = std::make_shared<std::string>(*r.body);
         (*body)[body->size() - 3] ^= 0x01;
         r.body = body;
       }, nullptr, UpdateFailKind::signature, true},
      {"cut short with a length announced", {}, [](ServedResponse& r) { r.close_after = r.body->size() / 2; },
       nullptr, UpdateFailKind::download, true},
      {"cut short without a length", {}, [](ServedResponse& r) {
         // Without a length, the end of the connection is also the end of the body, so half an
         // archive looks complete and only the signature tells. With a length announced, the same
         // cut is a download failure.
         r.announce_length = false;
         r.close_after = r.body->size() / 2;
       }, nullptr, UpdateFailKind::signature, true},
      {"a missing archive", {}, [](ServedResponse& r) { r.status = 404; }, nullptr, UpdateFailKind::download, true},
      {"a signature that is no Base64", {}, nullptr, [](Update& u) { u.signature = "not base64!"; },
       UpdateFailKind::signature, false},
      {"an announced length over the limit", {}, [](ServedResponse& r) {
         // The header claims one byte more than the limit while the real body is small, so the
         // refusal must rest on the header. The server's own length is turned off to avoid a
         // second, conflicting one.
         r.headers.emplace_back("Content-Length", std::to_string(UPDATER_ARCHIVE_MAX_BYTES + 1));
         r.announce_length = false;
       }, nullptr, UpdateFailKind::download, true},
      {"nothing listening", {}, nullptr, [](Update& u) { u.download_url = "https://127.0.0.1:9/a.tar.gz"; },
       UpdateFailKind::net, false},
  };
  for (const auto& c : cases) {
    const test::Release release = make_release("1.2.0", c.options);
    offer(release, c.tweak);
    // The check succeeds even for releases with a bad signature, so every failure below belongs to
    // the download.
    auto offered = updater().check(std::chrono::seconds(15));
    ASSERT_TRUE(offered && *offered) << c.name;
    Update update = **offered;
    if (c.change) c.change(update);
    // The server counts over all cases of the loop, so only the growth since this point tells
    // whether this case fetched the archive.
    const auto before = server_.request_count("/archive.tar.gz");
    auto archive = updater().download(update, nullptr);
    ASSERT_FALSE(archive) << c.name;
    EXPECT_EQ(classify_update_error(archive.error(), UpdateFailKind::download), c.kind) << c.name << ": "
                                                                                         << archive.error().message;
    EXPECT_EQ(server_.request_count("/archive.tar.gz") > before, c.fetched) << c.name;
  }
}

TEST_F(TheUpdater, AConfiguredKeyThatDoesNotDecodeIsASignatureFailure) {
  const test::Release release = make_release("1.2.0");
  offer(release);
  for (const char* key : {"", "%%%", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK"}) {
    auto s = source();
    s.config.pubkey = key;
    auto u = Updater::build(s.config, updater_client_config(s.client));
    // A bad key stops neither the build nor the check; it shows only in the download, as a
    // signature failure.
    ASSERT_TRUE(u);
    auto offered = u->check(std::chrono::seconds(15));
    ASSERT_TRUE(offered && *offered);
    auto archive = u->download(**offered, nullptr);
    ASSERT_FALSE(archive);
    EXPECT_EQ(classify_update_error(archive.error(), UpdateFailKind::download), UpdateFailKind::signature) << key;
  }
}

TEST_F(TheUpdater, AnArchiveThatStallsMidwayEndsAfter15SecondsAsNet) {
  const test::Release release = make_release("1.2.0", {.padding = 1 << 20});
  offer(release, [](ServedResponse& r) {
    r.stall_after = r.body->size() / 2;
    // Far longer than the upper bound checked below, so only the client's own time-out can end the
    // download in time.
    r.stall = std::chrono::seconds(40);
  });
  auto offered = updater().check(std::chrono::seconds(15));
  ASSERT_TRUE(offered && *offered);
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t received = 0;
  auto archive = updater().download(**offered, [&](std::size_t n, std::optional<std::uint64_t>) { received += n; });
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(archive);
  EXPECT_EQ(classify_update_error(archive.error(), UpdateFailKind::download), UpdateFailKind::net);
  // Some data did arrive, so the time-out struck in the middle of the body and not while
  // connecting.
  EXPECT_GT(received, 0u);
  EXPECT_GE(took, std::chrono::seconds(14));
  EXPECT_LT(took, std::chrono::seconds(19));
}

TEST_F(TheUpdater, ASlowButSteadyDownloadCompletes) {
  // 20 pieces 0.9 s apart: 18 s in all, longer than 15 s, but no wait for data comes
  // near the read time-out.
  const test::Release release = make_release("1.2.0", {.padding = 200000});
  offer(release, [](ServedResponse& r) {
    // Rounded up so that there are at most 20 pieces: 200,500 bytes give 10,026 a piece, 19 full
    // ones and a last of 10,006. Plain division could leave a remainder for a 21st.
    r.piece_bytes = r.body->size() / 20 + 1;
    r.piece_delay = std::chrono::milliseconds(900);
  });
  auto offered = updater().check(std::chrono::seconds(15));
  ASSERT_TRUE(offered && *offered);
  auto archive = updater().download(**offered, nullptr);
  ASSERT_TRUE(archive) << archive.error().message;
  EXPECT_EQ(*archive, release.archive);
}

}  // namespace
}  // namespace vc
