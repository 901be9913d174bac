// Several sessions at once, one per thread, against the one set of books:
// the accounting must come out right and no thread may see another's
// handles or string tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "devhost/core/dev_host.h"
#include "host/plugin_main.h"
#include "tests/devhost/clean_accounts.h"

namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

class ThreadsTest : public CleanAccountsTest {};

// What one thread saw; checked on the main thread, where gtest is at home.
struct ThreadLog {
  std::vector<uint32_t> stringTables;  // one per session
  std::vector<std::string> failures;
};

void RunSessions(int sessions, ThreadLog* log) {
  for (int i = 0; i < sessions; ++i) {
    devhost::Session session(PluginMain);
    if (session.GlobalSetup() != kHostOk) {
      log->failures.push_back("global setup");
      continue;
    }
    log->stringTables.push_back(
        static_cast<GlobalState*>(*session.Reply().globalState)->stringTable);
    std::string about;
    if (session.ParamsSetup() != kHostOk ||
        session.DeclaredParams().size() != 7) {
      log->failures.push_back("parameter setup");
    }
    if (session.About(&about) != kHostOk ||
        about.rfind("Pixvale Bevel And Emboss, v1.2", 0) != 0) {
      log->failures.push_back("about: " + about);
    }
    if (session.AliveHandles() != 1 || session.AliveStringTables() != 1) {
      log->failures.push_back("another session's accounts seen");
    }
    if (session.GlobalSetdown() != kHostOk) {
      log->failures.push_back("global setdown");
    }
    if (session.AliveHandles() != 0 || session.AliveStringTables() != 0) {
      log->failures.push_back("left alive after setdown");
    }
  }
}

TEST_F(ThreadsTest, ConcurrentSessionsKeepTheirAccountsApart) {
  constexpr int kThreads = 8;
  constexpr int kSessionsEach = 25;
  std::vector<ThreadLog> logs(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back(RunSessions, kSessionsEach, &logs[size_t(t)]);
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::set<uint32_t> tables;
  for (const ThreadLog& log : logs) {
    EXPECT_THAT(log.failures, IsEmpty());
    EXPECT_EQ(log.stringTables.size(), size_t(kSessionsEach));
    tables.insert(log.stringTables.begin(), log.stringTables.end());
  }
  // Never reused, across threads either.
  EXPECT_EQ(tables.size(), size_t(kThreads * kSessionsEach));
  EXPECT_EQ(tables.count(0), 0u);
  // The fixture checks that nothing is alive and nothing was reported.
}

// Each session reuses the memory its own renders gave back, and no other
// session's: the workers of a batch each keep their own warm buffers
// rather than taking one another's. A session's pooled memory goes with it.
TEST_F(ThreadsTest, EachSessionReusesItsOwnPooledMemory) {
  devhost::ReleasePooledMemory();
  devhost::RenderRequest request;
  request.input = devhost::Image::Blank(64, 48);
  for (int32_t y = 10; y < 38; ++y) {
    for (int32_t x = 10; x < 54; ++x) {
      request.input.at(x, y) = Pixel8{255, 200, 100, 50};
    }
  }
  const auto render = [&](devhost::Session& session) {
    const devhost::RenderResult result = session.Render(request);
    EXPECT_EQ(result.error, kHostOk);
    return devhost::HandleBooksNow().pooledBlocks;
  };
  auto first = std::make_unique<devhost::Session>(PluginMain);
  devhost::Session second(PluginMain);
  for (devhost::Session* session : {first.get(), &second}) {
    ASSERT_EQ(session->GlobalSetup(), kHostOk);
    ASSERT_EQ(session->ParamsSetup(), kHostOk);
  }
  const int64_t before = devhost::HandleBooksNow().pooledBlocks;
  const int64_t afterFirst = render(*first);
  const int64_t blocks = afterFirst - before;  // one render's buffers
  ASSERT_GT(blocks, 0);
  EXPECT_EQ(render(*first), afterFirst);  // the same blocks again
  // The second session takes none of the first's: both keep a set.
  EXPECT_EQ(render(second), afterFirst + blocks);
  EXPECT_EQ(render(second), afterFirst + blocks);
  first.reset();
  EXPECT_EQ(devhost::HandleBooksNow().pooledBlocks, afterFirst);
  devhost::ReleasePooledMemory();
}

}  // namespace
