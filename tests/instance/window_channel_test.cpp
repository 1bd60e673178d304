// The one-window channel between real sockets: a second start hands over, a
// killed window's socket file does not block the next one, the file is the
// user's alone, and a hostile peer can neither block nor crash the window.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLocalSocket>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "instance/channel_place.h"
#include "instance/instance_message.h"
#include "instance/window_channel.h"
#include "tests/support/time_scale.h"
#include "tests/ui/ui_test_support.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using testing::Scaled;
using testing::WaitUntil;

class WindowChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short: a socket's path must fit in 108 bytes. Under /tmp, not TMPDIR:
    // another user must reach it once it is opened up, and TMPDIR may be a
    // private folder (the test command's is).
    static int count = 0;
    folder = std::filesystem::path("/tmp") /
             ("tessaly-tc-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    path = (folder / "tessaly-window").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::unique_ptr<WindowChannel> Channel(std::chrono::milliseconds patience = 2s) {
    return std::make_unique<WindowChannel>(
        [this](const std::string& address) { taken.push_back(address); }, Scaled(patience));
  }
  // A connection that writes the bytes and stays open.
  std::unique_ptr<QLocalSocket> Peer(const std::string& bytes) {
    auto peer = std::make_unique<QLocalSocket>();
    peer->connectToServer(QString::fromStdString(path));
    EXPECT_TRUE(peer->waitForConnected(1000));
    if (!bytes.empty()) {
      peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
      peer->waitForBytesWritten(1000);
    }
    return peer;
  }
  // Processes events for a while, for things that must not happen.
  static void Settle(std::chrono::milliseconds time = 200ms) {
    WaitUntil([] { return false; }, time);
  }

  std::filesystem::path folder;
  std::string path;
  std::vector<std::string> taken;
};

TEST_F(WindowChannelTest, ASecondStartHandsItsAddressToTheWindow) {
  EXPECT_EQ(HandToOpenWindow(path, "http://a.example/"), HandOver::noWindow);
  const auto channel = Channel();
  ASSERT_TRUE(channel->Listen(path));
  EXPECT_EQ(HandToOpenWindow(path, "thunder://QUFodHRwOi8vYS9aWg=="), HandOver::delivered);
  EXPECT_EQ(HandToOpenWindow(path, ""), HandOver::delivered);
  ASSERT_TRUE(WaitUntil([&] { return taken.size() == 2; }));
  EXPECT_EQ(taken[0], "thunder://QUFodHRwOi8vYS9aWg==");
  EXPECT_EQ(taken[1], "");
  // A second window does not take the channel from the first.
  const auto second = Channel();
  EXPECT_FALSE(second->Listen(path));
  EXPECT_EQ(HandToOpenWindow(path, "http://b.example/"), HandOver::delivered);
  ASSERT_TRUE(WaitUntil([&] { return taken.size() == 3; }));
  // Closing removes the socket file: the next start opens a window of its own.
  channel->Close();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(HandToOpenWindow(path, "http://c.example/"), HandOver::noWindow);
}

TEST_F(WindowChannelTest, AKilledWindowsSocketFileDoesNotBlockTheNextStart) {
  // What a killed window leaves: a socket file nobody listens on.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(path));

  EXPECT_FALSE(SomeoneListens(path));
  EXPECT_EQ(HandToOpenWindow(path, "http://a.example/"), HandOver::noWindow);
  const auto channel = Channel();
  ASSERT_TRUE(channel->Listen(path));
  EXPECT_EQ(HandToOpenWindow(path, "http://a.example/"), HandOver::delivered);
  EXPECT_TRUE(WaitUntil([&] { return taken.size() == 1; }));
}

TEST_F(WindowChannelTest, TheSocketAndItsFolderAreTheUsersAlone) {
  const auto channel = Channel();
  ASSERT_TRUE(channel->Listen(path));
  struct stat status {};
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_uid, ::geteuid());
  EXPECT_EQ(status.st_mode & 077, 0u) << std::oct << status.st_mode;

  // The runtime folder is used only when it is closed to everyone else.
  const std::filesystem::path open = folder / "open";
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  const std::string oldRuntime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  const std::optional<std::string> fallback = ChannelPath();
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  const std::optional<std::string> own = ChannelPath();
  if (oldRuntime.empty()) {
    unsetenv("XDG_RUNTIME_DIR");
  } else {
    setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
  }
  EXPECT_EQ(own, path);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(*fallback, "/tmp/tessaly-" + std::to_string(::geteuid()) + "/tessaly-window");
  EXPECT_TRUE(IsPrivateFolder("/tmp/tessaly-" + std::to_string(::geteuid())));
  EXPECT_FALSE(IsPrivateFolder(open.string()));
  EXPECT_FALSE(IsPrivateFolder("/tmp"));
}

// Runs `connectAndSend` in a child process as user "nobody" (65534); the
// child's exit status, or -1 when it could not become that user.
int AsAnotherUser(const std::string& path, const std::string& message) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0)
      ::_exit(100);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) ::_exit(101);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
      ::_exit(10);  // refused at the door
    if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(message.size()))
      ::_exit(11);
    ::_exit(0);  // connected and wrote
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) >= 100 ? -1 : WEXITSTATUS(status);
}

TEST_F(WindowChannelTest, AnotherUserCannotHandAnAddressOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  const auto channel = Channel();
  ASSERT_TRUE(channel->Listen(path));
  // As made: the folder and the socket keep the other user out.
  const int atTheDoor = AsAnotherUser(path, "http://evil.example/\n");
  if (atTheDoor < 0) GTEST_SKIP() << "could not run a process as user 65534";
  EXPECT_EQ(atTheDoor, 10);
  // With both opened up by mistake, the window still refuses the stranger.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  EXPECT_EQ(AsAnotherUser(path, "http://evil.example/\n"), 0);
  Settle();
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(HandToOpenWindow(path, "http://a.example/"), HandOver::delivered);
  EXPECT_TRUE(WaitUntil([&] { return taken.size() == 1; }));
  EXPECT_EQ(taken, std::vector<std::string>{"http://a.example/"});
}

TEST_F(WindowChannelTest, HostilePeersNeitherBlockNorReachTheWindow) {
  const auto channel = Channel(300ms);
  ASSERT_TRUE(channel->Listen(path));
  std::vector<std::unique_ptr<QLocalSocket>> peers;
  peers.push_back(Peer(std::string(kLongestInstanceMessage + 100, 'a')));  // oversized
  peers.push_back(Peer("\xFF\xFE\x00\x01\n"));                             // not text
  peers.push_back(Peer("http://a.example/\nmore"));                        // bytes after the line
  // Idle ones, more than the window follows at once.
  for (int i = 0; i < WindowChannel::kMostPeers + 4; ++i) peers.push_back(Peer(""));
  // A real hand-over still gets through at once, not after the idle ones' time.
  EXPECT_EQ(HandToOpenWindow(path, "http://good.example/"), HandOver::delivered);
  ASSERT_TRUE(WaitUntil([&] { return !taken.empty(); }, 250ms));
  EXPECT_EQ(taken, std::vector<std::string>{"http://good.example/"});
  EXPECT_LE(channel->PeersOpen(), WindowChannel::kMostPeers);
  // Every hostile connection is closed by the window in the end.
  EXPECT_TRUE(WaitUntil([&] {
    for (const auto& peer : peers)
      if (peer->state() != QLocalSocket::UnconnectedState) return false;
    return channel->PeersOpen() == 0;
  }));
  EXPECT_EQ(taken.size(), 1u);
}

}  // namespace
}  // namespace tessaly
