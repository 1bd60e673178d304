// The one-window channel between real sockets and real processes: one window
// however many start at once, a hand-over answered only once the window took
// or refused the address, a socket removed only by its owner, a place no
// other user can take, and hostile peers that neither block nor reach the
// window.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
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

// A raw connection that writes the bytes and stays open. Without waiting: the
// window reads only once the test runs its loop.
class RawPeer {
 public:
  RawPeer(const std::string& path, const std::string& bytes)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    connected_ =
        fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        (bytes.empty() || ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                              static_cast<ssize_t>(bytes.size()));
  }
  ~RawPeer() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  bool connected() const { return connected_; }
  // Whether the window ended the connection; what it said before is kept.
  bool Ended() {
    char buffer[256];
    while (true) {
      const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (got > 0) {
        said_.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
  }
  const std::string& said() const { return said_; }

 private:
  int fd_;
  bool connected_ = false;
  std::string said_;
};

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
    path = (folder / "tessaly-window-none").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // A window's channel: takes every address, except those that start with
  // "bad", which it refuses with a reason.
  std::unique_ptr<WindowChannel> Channel(std::chrono::milliseconds patience = 2s) {
    return std::make_unique<WindowChannel>(
        [this](const HandOverRequest& request) {
          tokens.push_back(request.activationToken);
          HandOverReply reply;
          for (const std::string& address : request.addresses) {
            const bool bad = address.rfind("bad", 0) == 0;
            if (!bad) taken.push_back(address);
            reply.answers.push_back({!bad, bad ? "不是链接: " + address : ""});
          }
          return reply;
        },
        Scaled(patience));
  }
  std::unique_ptr<WindowChannel> Listening(std::chrono::milliseconds patience = 2s) {
    auto channel = Channel(patience);
    ChannelClaim claim = ChannelClaim::Take(path);
    EXPECT_EQ(claim.outcome(), ChannelClaim::Outcome::owned);
    EXPECT_TRUE(channel->Listen(std::move(claim)));
    return channel;
  }
  // A hand-over from another thread, while this one runs the window's loop.
  static HandOverResult HandOver(const std::string& path, const HandOverRequest& request) {
    auto result = std::async(std::launch::async, [&] { return HandToOpenWindow(path, request); });
    EXPECT_TRUE(WaitUntil([&] { return result.wait_for(0s) == std::future_status::ready; }, 20s));
    return result.get();
  }

  std::filesystem::path folder;
  std::string path;
  std::vector<std::string> taken;
  std::vector<std::string> tokens;
};

TEST_F(WindowChannelTest, AHandOverIsAnsweredOnceTheWindowTookOrRefusedIt) {
  EXPECT_EQ(HandToOpenWindow(path, {"", {"http://a.example/"}}).outcome, HandOver::noWindow);
  const auto channel = Listening();
  HandOverResult result = HandOver(path, {"token-1", {"thunder://QUFodHRwOi8vYS9aWg=="}});
  EXPECT_EQ(result.outcome, HandOver::acknowledged);
  // The answer came after the window took it: no waiting needed here.
  EXPECT_EQ(taken, std::vector<std::string>{"thunder://QUFodHRwOi8vYS9aWg=="});
  EXPECT_EQ(tokens, std::vector<std::string>{"token-1"});
  result = HandOver(path, {"", {"bad thing"}});
  EXPECT_EQ(result.outcome, HandOver::refused);
  ASSERT_EQ(result.reply.answers.size(), 1u);
  EXPECT_EQ(result.reply.answers[0].reason, "不是链接: bad thing");
  // Only raised.
  EXPECT_EQ(HandOver(path, {}).outcome, HandOver::acknowledged);
  EXPECT_EQ(taken.size(), 1u);
}

TEST_F(WindowChannelTest, HandOversWaitInTheQueueUntilTheWindowFollowsTheSocket) {
  // The claim listens before the window is up; a start that hands over
  // meanwhile is answered once the window follows the socket.
  ChannelClaim claim = ChannelClaim::Take(path);
  ASSERT_EQ(claim.outcome(), ChannelClaim::Outcome::owned);
  auto early = std::async(std::launch::async, [this] {
    return HandToOpenWindow(path, {"", {"http://early/"}});
  });
  // A sign that the request is in the queue: the kernel took the connection.
  ASSERT_TRUE(WaitUntil([&] {
    RawPeer probe(path, "");
    return probe.connected();
  }));
  EXPECT_EQ(early.wait_for(0s), std::future_status::timeout);
  const auto channel = Channel();
  ASSERT_TRUE(channel->Listen(std::move(claim)));
  ASSERT_TRUE(WaitUntil([&] { return early.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(early.get().outcome, HandOver::acknowledged);
  EXPECT_EQ(taken, std::vector<std::string>{"http://early/"});
}

TEST_F(WindowChannelTest, OnlyTheOwnerListensAndOnlyItRemovesTheSocket) {
  auto first = Listening();
  // A second window cannot take the channel, and giving up its attempt
  // removes nothing of the first's.
  {
    ChannelClaim second = ChannelClaim::Take(path);
    EXPECT_EQ(second.outcome(), ChannelClaim::Outcome::taken);
    EXPECT_EQ(second.ListeningSocket(), -1);
  }
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(HandOver(path, {"", {"http://a/"}}).outcome, HandOver::acknowledged);
  // The first closes: its socket goes, and the next window takes the channel.
  first->Close();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(HandToOpenWindow(path, {"", {"http://b/"}}).outcome, HandOver::noWindow);
  auto next = Listening();
  // The first window's last word (its destruction) leaves the next one's socket.
  first.reset();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(HandOver(path, {"", {"http://c/"}}).outcome, HandOver::acknowledged);
  EXPECT_EQ(taken, (std::vector<std::string>{"http://a/", "http://c/"}));
}

TEST_F(WindowChannelTest, AKilledWindowsSocketFileDoesNotBlockTheNextStart) {
  // What a killed window leaves: a socket file nobody listens on (its lock
  // went with the process).
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(HandToOpenWindow(path, {"", {"http://a/"}}).outcome, HandOver::noWindow);
  const auto channel = Listening();
  EXPECT_EQ(HandOver(path, {"", {"http://a/"}}).outcome, HandOver::acknowledged);
}

TEST_F(WindowChannelTest, TheSocketIsTheUsersAloneAndNamesTheDisplay) {
  const auto channel = Listening();
  struct stat status {};
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_uid, ::geteuid());
  EXPECT_EQ(status.st_mode & 077, 0u) << std::oct << status.st_mode;

  // Each desktop session has a channel of its own.
  struct Row {
    const char* wayland;
    const char* x11;
    const char* tag;
  };
  const Row rows[] = {
      {nullptr, ":0", "x11-_3A0"},
      {nullptr, "localhost:10.0", "x11-localhost_3A10.0"},
      {"wayland-0", ":0", "wayland-wayland-0"},
      {"/run/user/1000/wayland-1", nullptr, "wayland-_2Frun_2Fuser_2F1000_2Fwayland-1"},
      {nullptr, nullptr, "none"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    for (const auto& [name, value] :
         {std::pair{"WAYLAND_DISPLAY", row.wayland}, std::pair{"DISPLAY", row.x11}})
      value ? ::setenv(name, value, 1) : ::unsetenv(name);
    EXPECT_EQ(SessionTag(), row.tag);
  }
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("DISPLAY");
}

// Runs `work` in a child process as user "nobody" (65534); the child's exit
// status, or -1 when it could not become that user.
int AsAnotherUser(const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0)
      ::_exit(100);
    ::_exit(work());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) >= 100 ? -1 : WEXITSTATUS(status);
}

TEST_F(WindowChannelTest, WithoutARuntimeFolderTheChannelIsInTheUsersHome) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  // A home as homes are: the user's, open for others to read.
  const std::filesystem::path home = folder / "home";
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const std::string cache = (home / ".cache").string();
  // Another user cannot make the place first: neither a folder nor a link.
  const int tried = AsAnotherUser([&] {
    if (::mkdir(cache.c_str(), 0777) == 0) return 1;
    if (::symlink("/tmp", cache.c_str()) == 0) return 2;
    return 0;
  });
  if (tried < 0) GTEST_SKIP() << "could not run a process as user 65534";
  EXPECT_EQ(tried, 0);
  const std::string oldRuntime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("HOME", home.c_str(), 1);
  const std::optional<std::string> place = ChannelPath();
  // A link the user has there, to a folder of another user's, is not used.
  std::filesystem::remove_all(home / ".cache");
  const std::filesystem::path theirs = folder / "theirs";
  ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(theirs.c_str(), (home / ".cache" / "tessaly").c_str()), 0);
  const std::optional<std::string> throughALink = ChannelPath();
  oldRuntime.empty() ? ::unsetenv("XDG_RUNTIME_DIR")
                     : ::setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
  oldHome.empty() ? ::unsetenv("HOME") : ::setenv("HOME", oldHome.c_str(), 1);
  ASSERT_TRUE(place);
  EXPECT_EQ(*place, (home / ".cache" / "tessaly" / "tessaly-window-none").string());
  EXPECT_TRUE(IsPrivateFolder((home / ".cache").string()));
  EXPECT_FALSE(throughALink);
}

TEST_F(WindowChannelTest, AnotherUserCannotHandAnAddressOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  const auto channel = Listening();
  const std::string request = HandOverRequestBytes({"", {"http://evil.example/"}});
  const auto connectAndSend = [&] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return 101;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
      return 10;  // refused at the door
    // The window cuts it off without a word: the sending may fail already.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
      return 0;
    char byte = 0;
    return ::recv(fd, &byte, 1, 0) <= 0 ? 0 : 12;
  };
  // As made: the folder and the socket keep the other user out.
  const int atTheDoor = AsAnotherUser(connectAndSend);
  if (atTheDoor < 0) GTEST_SKIP() << "could not run a process as user 65534";
  EXPECT_EQ(atTheDoor, 10);
  // With both opened up by mistake, the window still refuses the stranger.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  auto stranger = std::async(std::launch::async, [&] { return AsAnotherUser(connectAndSend); });
  ASSERT_TRUE(WaitUntil([&] { return stranger.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(stranger.get(), 0);
  EXPECT_EQ(HandOver(path, {"", {"http://a.example/"}}).outcome, HandOver::acknowledged);
  EXPECT_EQ(taken, std::vector<std::string>{"http://a.example/"});
}

TEST_F(WindowChannelTest, HostilePeersNeitherBlockNorReachTheWindow) {
  using namespace std::string_literals;
  // Patient enough that no idle peer leaves on its own during the test.
  const auto channel = Listening(1h);
  std::vector<std::unique_ptr<RawPeer>> cutOff;
  cutOff.push_back(std::make_unique<RawPeer>(
      path, "address=" + std::string(kLongestInstanceValue + 100, 'a')));           // oversized
  cutOff.push_back(std::make_unique<RawPeer>(path, "\xFF\xFE\0\x01\n"s));           // not a request
  cutOff.push_back(std::make_unique<RawPeer>(path, "address=http://a/\0\0more"s));  // after the end
  // Idle ones, more than the window follows at once.
  std::vector<std::unique_ptr<RawPeer>> idle;
  for (int i = 0; i < WindowChannel::kMostPeers + 4; ++i)
    idle.push_back(std::make_unique<RawPeer>(path, ""));
  for (const auto& peer : cutOff) ASSERT_TRUE(peer->connected());
  // A real hand-over still gets through, long before any idle one's time.
  EXPECT_EQ(HandOver(path, {"", {"http://good.example/"}}).outcome, HandOver::acknowledged);
  EXPECT_EQ(taken, std::vector<std::string>{"http://good.example/"});
  EXPECT_LE(channel->PeersOpen(), WindowChannel::kMostPeers);
  // The hostile ones are closed without an answer; the oldest idle ones made
  // room for newcomers.
  EXPECT_TRUE(WaitUntil([&] {
    for (const auto& peer : cutOff)
      if (!peer->Ended()) return false;
    return true;
  }));
  for (const auto& peer : cutOff) EXPECT_EQ(peer->said(), "");
  int idleEnded = 0;
  for (const auto& peer : idle) idleEnded += peer->Ended() ? 1 : 0;
  EXPECT_GE(idleEnded, 4);
  // Closing the window ends the rest.
  channel->Close();
  for (const auto& peer : idle) EXPECT_TRUE(peer->Ended());
  EXPECT_EQ(channel->PeersOpen(), 0);
  EXPECT_EQ(taken.size(), 1u);
}

TEST_F(WindowChannelTest, APeerThatSaysNothingIsCutOffInTime) {
  const auto channel = Listening(100ms);
  RawPeer silent(path, "address=http://a/");
  ASSERT_TRUE(silent.connected());
  EXPECT_TRUE(WaitUntil([&] { return silent.Ended(); }));
  EXPECT_EQ(silent.said(), "");
  EXPECT_TRUE(taken.empty());
}

}  // namespace
}  // namespace tessaly
