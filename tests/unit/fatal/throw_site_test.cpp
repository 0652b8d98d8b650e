// An exception that escapes takes the fatal road naming where it was thrown, or, with
// no throw on the stack, the function that called std::terminate.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <latch>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/fatal.hpp"
#include "platform/base/throw_site.hpp"

namespace vc {
namespace {

const std::string kThisFile = "tests/unit/fatal/throw_site_test.cpp";

// Runs `body` in a child whose fatal hook writes the location it is given to a pipe.
std::string location_of(const std::function<void()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const int out = fds[1];
    set_fatal_hook([out](const FatalInfo& info) {
      const std::string text = info.location + "|" + info.message.value_or("(none)");
      (void)!::write(out, text.data(), text.size());
    });
    route_terminate_to_fatal();
    // Out of reach of the test framework's own handlers, as in a worker task.
    [&]() noexcept { body(); }();
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << got;
  return got;
}

std::string here(int line, const char* message) { return kThisFile + ":" + std::to_string(line) + "|" + message; }

constexpr int kThrowLine = __LINE__ + 1;
[[noreturn]] __attribute__((noinline)) void throw_reply_error() { throw std::runtime_error("unexpected reply shape"); }
__attribute__((noinline)) void through_noexcept() noexcept { throw_reply_error(); }

constexpr int kAtLine = __LINE__ + 3;
__attribute__((noinline)) int out_of_range() {
  static std::vector<int> v{1, 2, 3};
  return v.at(static_cast<size_t>(v.size() + 4));
}

constexpr int kJsonLine = __LINE__ + 3;
__attribute__((noinline)) int missing_member() {
  static const nlohmann::json reply = nlohmann::json::parse(R"({"data":[]})");
  return reply.at("total_usage").get<int>();
}

constexpr int kReadLine = __LINE__ + 1;
__attribute__((noinline)) std::optional<std::string> read_site() { return escaped_exception_site(); }

constexpr int kTerminateLine = __LINE__ + 1;
__attribute__((noinline)) void give_up() { std::terminate(); }

TEST(ThrowSite, AnEscapedExceptionNamesTheStatementThatThrewIt) {
#if defined(__clang__)
  // Clang's code unwinds to the noexcept function before ending the program: the throw's
  // frames are gone, and the function that stopped the exception is named instead.
  EXPECT_EQ(location_of(through_noexcept), here(kThrowLine + 1, "unexpected reply shape"));
#else
  EXPECT_EQ(location_of(through_noexcept), here(kThrowLine, "unexpected reply shape"));
#endif
  EXPECT_EQ(location_of([] { std::thread([] { throw_reply_error(); }).join(); }),
            here(kThrowLine, "unexpected reply shape"));
}

TEST(ThrowSite, ALibraryThrowIsNamedByTheCallInThisProgram) {
  // On a thread of its own, as a worker task runs: the library's thread start keeps the
  // stack whichever compiler built this program.
  const std::string vector_at = location_of([] { std::thread([] { (void)out_of_range(); }).join(); });
  EXPECT_TRUE(vector_at.starts_with(kThisFile + ":" + std::to_string(kAtLine) + "|")) << vector_at;
  const std::string json_at = location_of([] { std::thread([] { (void)missing_member(); }).join(); });
  EXPECT_TRUE(json_at.starts_with(kThisFile + ":" + std::to_string(kJsonLine) + "|")) << json_at;
}

TEST(ThrowSite, WithoutAThrowTheCallerOfTerminateIsNamed) {
  EXPECT_EQ(location_of(give_up), here(kTerminateLine, "(none)"));
}

TEST(ThrowSite, ThreadsEndingTheProgramAtOnceEachNameTheirOwnSite) {
  // Two worker tasks can fail at the same moment; the first read of the line tables (a run
  // of its own) is the one they would share.
  constexpr int kThreads = 4;
  std::vector<std::optional<std::string>> sites(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&sites, &start, i] {
      start.arrive_and_wait();
      sites[static_cast<size_t>(i)] = read_site();
    });
  for (auto& t : threads) t.join();
  for (const auto& site : sites) {
    ASSERT_TRUE(site);
    EXPECT_TRUE(site->ends_with("throw_site_test.cpp:" + std::to_string(kReadLine))) << *site;
  }
}

}  // namespace
}  // namespace vc
