// The registry of the temporary files of writes in flight, which the
// signal handlers empty: what is registered is removed, what was forgotten
// stays, a ticket forgets only its own registration, and a full registry or
// an overlong path is refused rather than overrun.
#include "devhost/tool/io/interrupted_writes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using devhost::TemporaryTicket;

class InterruptedWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(devhost::RegisteredTemporaries(), 0u);
    folder_ = fs::temp_directory_path() /
              ("devhost-interrupted-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    EXPECT_EQ(devhost::RegisteredTemporaries(), 0u);
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  std::string Made(const std::string& name) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << "x";
    return path.string();
  }

  fs::path folder_;
};

TEST_F(InterruptedWrites, RegisteredFilesAreRemovedAndForgottenOnesStay) {
  TemporaryTicket first = devhost::RegisterTemporary(Made("a.tmp").c_str());
  TemporaryTicket kept = devhost::RegisterTemporary(Made("b.tmp").c_str());
  TemporaryTicket third = devhost::RegisterTemporary(Made("c.tmp").c_str());
  // Registered before it was made, and never made: nothing to remove.
  TemporaryTicket never =
      devhost::RegisterTemporary((folder_ / "d.tmp").string().c_str());
  for (const TemporaryTicket& ticket : {first, kept, third, never}) {
    ASSERT_GE(ticket.slot, 0);
  }
  devhost::ForgetTemporary(&kept);
  EXPECT_EQ(kept.slot, -1);
  EXPECT_EQ(devhost::RegisteredTemporaries(), 3u);
  EXPECT_EQ(devhost::RemoveRegisteredTemporaries(), 2u);
  EXPECT_FALSE(fs::exists(folder_ / "a.tmp"));
  EXPECT_TRUE(fs::exists(folder_ / "b.tmp"));
  EXPECT_FALSE(fs::exists(folder_ / "c.tmp"));
  EXPECT_EQ(devhost::RegisteredTemporaries(), 0u);
  EXPECT_EQ(devhost::RemoveRegisteredTemporaries(), 0u);
  // The tickets of removed registrations forget nothing any more.
  devhost::ForgetTemporary(&first);
  devhost::ForgetTemporary(&third);
  devhost::ForgetTemporary(&never);
}

// A ticket kept past its forgetting cannot forget the registration that
// took its slot next, whichever slot that is.
TEST_F(InterruptedWrites, AStaleTicketForgetsNothingNewer) {
  TemporaryTicket old = devhost::RegisterTemporary(Made("old.tmp").c_str());
  ASSERT_GE(old.slot, 0);
  const TemporaryTicket stale = old;
  devhost::ForgetTemporary(&old);
  TemporaryTicket newer = devhost::RegisterTemporary(Made("new.tmp").c_str());
  ASSERT_GE(newer.slot, 0);
  EXPECT_EQ(newer.slot, stale.slot);  // the first free slot again
  TemporaryTicket again = stale;
  devhost::ForgetTemporary(&again);
  EXPECT_EQ(devhost::RegisteredTemporaries(), 1u);
  EXPECT_EQ(devhost::RemoveRegisteredTemporaries(), 1u);
  EXPECT_FALSE(fs::exists(folder_ / "new.tmp"));
  EXPECT_TRUE(fs::exists(folder_ / "old.tmp"));
  devhost::ForgetTemporary(&newer);
}

// A temporary file is registered as it is made; one that cannot be made
// leaves nothing registered, and the system's reason.
TEST_F(InterruptedWrites, CreatedFilesAreRegisteredAndFailedOnesAreNot) {
  const std::string path = (folder_ / "made.tmp").string();
  TemporaryTicket made;
  std::FILE* file = devhost::CreateTemporary(path.c_str(), &made);
  ASSERT_NE(file, nullptr);
  EXPECT_GE(made.slot, 0);
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(devhost::RegisteredTemporaries(), 1u);

  TemporaryTicket failed;
  errno = 0;
  EXPECT_EQ(
      devhost::CreateTemporary(
          (folder_ / "no-such-folder" / "x.tmp").string().c_str(), &failed),
      nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(failed.slot, -1);
  EXPECT_EQ(devhost::RegisteredTemporaries(), 1u);

  EXPECT_EQ(devhost::RemoveRegisteredTemporaries(), 1u);
  EXPECT_FALSE(fs::exists(path));
  devhost::ForgetTemporary(&made);
}

TEST_F(InterruptedWrites, AFullRegistryAndAnOverlongPathAreRefused) {
  std::vector<TemporaryTicket> tickets;
  const std::string path = (folder_ / "never-made.tmp").string();
  for (size_t i = 0; i < devhost::kTemporarySlots; ++i) {
    tickets.push_back(devhost::RegisterTemporary(path.c_str()));
    ASSERT_GE(tickets.back().slot, 0) << i;
  }
  EXPECT_EQ(devhost::RegisterTemporary(path.c_str()).slot, -1);
  for (TemporaryTicket& ticket : tickets) {
    devhost::ForgetTemporary(&ticket);
  }
  const std::string longest(devhost::kLongestTemporaryPath - 1, 'a');
  TemporaryTicket fits = devhost::RegisterTemporary(longest.c_str());
  EXPECT_GE(fits.slot, 0);
  devhost::ForgetTemporary(&fits);
  const std::string overlong(devhost::kLongestTemporaryPath, 'a');
  EXPECT_EQ(devhost::RegisterTemporary(overlong.c_str()).slot, -1);
}

}  // namespace
