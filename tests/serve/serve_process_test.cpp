// devhost serve as a process: it prints where it serves, and SIGINT or
// SIGTERM stop it at once with exit 0, idle or while a client is still
// sending.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/serve/serve_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// Port 0 means that no address line was read. The test asserts on the port before it uses pid,
// because kill with a pid of -1 would signal every process the user may signal.
struct Served {
  pid_t pid = -1;
  int port = 0;
};

// devhost serve --port 0, once it has said where it serves.
Served StartServe() {
  int out[2];
  if (pipe(out) != 0) {
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The pipe takes the place of standard output, and closing both original ends leaves the child
    // with descriptor 1 as its one copy.
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl(DEVHOST_PATH, DEVHOST_PATH, "serve", "--port", "0",
          static_cast<char*>(nullptr));
    // Reached when execl fails; _exit keeps the forked copy from running the test program's exit
    // handlers.
    _exit(127);
  }
  // While the parent held this end open, a child that died early would never show as end of file,
  // and the loop would run out its 20 seconds.
  close(out[1]);
  std::string line;
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < end && line.find('\n') == std::string::npos) {
    pollfd wanted{out[0], POLLIN, 0};
    // The short wait lets the loop look at its deadline again even when the child prints nothing.
    if (poll(&wanted, 1, 100) <= 0) {
      continue;
    }
    char c;
    if (read(out[0], &c, 1) != 1) {
      break;
    }
    line += c;
  }
  close(out[0]);
  Served served;
  served.pid = pid;
  const std::string prefix = "serving http://127.0.0.1:";
  // A search allowed to match at position 0 alone is a test for the prefix. stoi stops at the
  // first character that is no digit, so whatever follows the port does no harm.
  if (line.rfind(prefix, 0) == 0) {
    served.port = std::stoi(line.substr(prefix.size()));
  }
  return served;
}

// The exit status within `seconds`, or -1 (and the process killed).
int ExitWithin(pid_t pid, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // A process that dies of the signal gives 128 plus its number, 143 for SIGTERM, so it can't
      // pass for a clean exit 0.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  // Collects the killed child, which would otherwise stay behind as a zombie.
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(ServeProcess, StopsAtOnceOnASignalWhateverTheClientsDo) {
  const struct {
    int signal;
    bool clientSending;
  } cases[] = {
      {SIGTERM, false},
      {SIGINT, false},
      {SIGTERM, true},
      {SIGINT, true},
  };
  for (const auto& c : cases) {
    const Served served = StartServe();
    ASSERT_GT(served.port, 0);
    std::atomic<bool> sending{c.clientSending};
    std::thread client;
    if (c.clientSending) {
      client = std::thread([&] {
        const int sock = serve_test::Connect(served.port);
        // No blank line ends this head, so the server is still in the middle of a request when the
        // signal comes.
        serve_test::SendAll(sock, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" +
                                      std::to_string(served.port) + "\r\n");
        while (sending && serve_test::SendAll(sock, "X: v\r\n")) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        serve_test::CloseSocket(sock);
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const auto start = Clock::now();
    kill(served.pid, c.signal);
    const int status = ExitWithin(served.pid, 1.0);
    const double seconds =
        std::chrono::duration<double>(Clock::now() - start).count();
    // Cleared before the join, as the client may still be in its loop if its sends go on
    // succeeding.
    sending = false;
    if (client.joinable()) {
      client.join();
    }
    EXPECT_EQ(status, 0) << "signal " << c.signal << ", sending "
                         << c.clientSending;
    EXPECT_LT(seconds, 0.5) << "signal " << c.signal;
  }
}

}  // namespace
