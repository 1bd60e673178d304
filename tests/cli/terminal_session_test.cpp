// tessaly-cli in a real terminal: tmux runs it, the test reads the screen and
// types the captcha as a person would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "tests/cli/solver_service.h"
#include "tests/support/time_scale.h"

namespace tessaly::cli::testing {
namespace {

// Runs a command and answers its standard output.
std::string Output(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, got);
  pclose(pipe);
  return out;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A tmux server of its own (its own socket), killed at the end.
class Tmux {
 public:
  // A socket of its own for each: a server killed by the test before may
  // still be going away under the old name.
  Tmux()
      : socket_("tessaly-cli-test-" + std::to_string(getpid()) + "-" +
                std::to_string(instances_++)) {}
  ~Tmux() { Output(Base() + " kill-server 2>/dev/null"); }

  bool Start(const std::string& command) {
    return std::system(
               (Base() + " -f /dev/null new-session -d -x 200 -y 50 " + Quoted(command)).c_str()) ==
           0;
  }
  // The screen with wrapped lines joined.
  std::string Screen() const { return Output(Base() + " capture-pane -p -J"); }
  bool Type(const std::string& keys) const {
    return std::system((Base() + " send-keys " + keys).c_str()) == 0;
  }
  // Appends every byte the pane is given from now on to `path`.
  bool Record(const std::string& path) const {
    return std::system((Base() + " pipe-pane -o " + Quoted("cat >> " + Quoted(path))).c_str()) == 0;
  }
  // Waits (at most 20 s) until the screen holds `text`.
  bool WaitFor(const std::string& text) const {
    for (int i = 0; i < 200; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  std::string Base() const { return "tmux -u -L " + socket_; }
  static inline int instances_ = 0;
  std::string socket_;
};

class TerminalSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
    ASSERT_TRUE(service.Start());
  }
  std::string Command(const std::string& id) const {
    return "env LANG=C.UTF-8 TERM=xterm-256color TESSALY_SERVICE_HOST=" + service.Host() + " " +
           TESSALY_CLI_PATH + " http://" + service.Host() + "/file/" + id +
           "; echo \"exit=$?\"; sleep 60";
  }

  demo::DemoService service;
  Tmux tmux;
};

TEST_F(TerminalSessionTest, PictureDrawnCodeTypedAddressesPrinted) {
  ASSERT_TRUE(tmux.Start(Command("1001")));
  ASSERT_TRUE(tmux.WaitFor("Captcha (try 1 of 3")) << tmux.Screen();
  const std::string asked = tmux.Screen();
  const demo::DemoFile& file = *demo::FindDemoFile("1001");
  EXPECT_NE(asked.find(file.description), std::string::npos) << asked;
  // The picture as block symbols: rows of them between the description and the prompt.
  const std::size_t pictureStart = asked.find(file.description) + file.description.size();
  const std::string picture = asked.substr(pictureStart, asked.find("Captcha (") - pictureStart);
  EXPECT_NE(picture.find("\xE2\x96"), std::string::npos) << "no block symbols: " << picture;
  EXPECT_GE(std::count(picture.begin(), picture.end(), '\n'), 5) << picture;

  tmux.Type(service.LastCaptchaCode() + " Enter");
  ASSERT_TRUE(tmux.WaitFor("exit=")) << tmux.Screen();
  const std::string done = tmux.Screen();
  const std::string plain = demo::PlainAddress("http://" + service.Host(), file);
  EXPECT_NE(done.find("exit=0"), std::string::npos) << done;
  EXPECT_NE(done.find("  description: " + file.description), std::string::npos) << done;
  EXPECT_NE(done.find("  plain:       " + plain), std::string::npos) << done;
  EXPECT_NE(done.find("  thunder:     " + demo::ThunderAddress(plain)), std::string::npos) << done;
  EXPECT_NE(done.find("  flashget:    " + demo::FlashgetAddress(plain, file)), std::string::npos)
      << done;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Enter alone asks for a new captcha, as the prompt says, and uses up no try;
// spaces around the typed code are not part of it.
TEST_F(TerminalSessionTest, EnterAloneFetchesANewCaptchaWithoutUsingATry) {
  ASSERT_TRUE(tmux.Start(Command("1003")));
  ASSERT_TRUE(tmux.WaitFor("Captcha (try 1 of 3, Enter alone for a new one): ")) << tmux.Screen();
  tmux.Type("Enter");
  bool askedAgain = false;
  for (int i = 0; i < 200 && !askedAgain; ++i) {
    askedAgain = Occurrences(tmux.Screen(), "Captcha (try 1 of 3") == 2;
    if (!askedAgain) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(askedAgain) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("try 2 of 3"), std::string::npos) << tmux.Screen();
  const std::string second = service.LastCaptchaCode();
  tmux.Type("Space Space " + second + " Space Enter");
  ASSERT_TRUE(tmux.WaitFor("exit=")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("exit=0"), std::string::npos) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("  plain:       "), std::string::npos) << tmux.Screen();
}

TEST_F(TerminalSessionTest, WrongCodeAsksAgainAndCtrlCEndsAtOnce) {
  ASSERT_TRUE(tmux.Start(Command("1002")));
  ASSERT_TRUE(tmux.WaitFor("Captcha (try 1 of 3")) << tmux.Screen();
  tmux.Type("WRONG Enter");
  ASSERT_TRUE(tmux.WaitFor("Captcha (try 2 of 3")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("the service refused the captcha."), std::string::npos);
  const auto start = std::chrono::steady_clock::now();
  tmux.Type("C-c");
  ASSERT_TRUE(tmux.WaitFor("exit=130")) << tmux.Screen();
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            tessaly::testing::Scaled(std::chrono::seconds(3)));
}

// A batch in a terminal: the progress line on standard error while it runs,
// off the screen while the prompt asks and once the batch ends.
class BatchProgressSessionTest : public ::testing::Test, protected SolverService {
 protected:
  static constexpr int kPages = 12;

  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
    // Slow enough for the line to be drawn (a quarter second in) before the
    // batch ends or the prompt asks.
    service.SetAnswerDelay(std::chrono::milliseconds(300));
    ASSERT_TRUE(service.Start());
    list = ListOf(kPages, "pages.txt");
    twoPages = ListOf(2, "two.txt");
  }
  std::string ListOf(int pages, const std::string& name) {
    std::string lines;
    for (int i = 0; i < pages; ++i) lines += Page(demo::NumberedDemoFiles()[i].id) + "\n";
    return scratch.Write(name, lines);
  }
  std::string Command(const std::string& listPath, const std::string& options) const {
    return "env LANG=C.UTF-8 TERM=xterm-256color TESSALY_SERVICE_HOST=" + service.Host() + " " +
           TESSALY_CLI_PATH + " --input " + listPath + " " + options +
           "; echo \"exit=$?\"; sleep 60";
  }

  // Starts `command` once every byte it writes to the pane is recorded.
  bool StartRecorded(const std::string& command) {
    const std::string go = scratch.path() + "/go";
    if (!tmux.Start("while [ ! -e " + Quoted(go) + " ]; do sleep 0.05; done; " + command) ||
        !tmux.Record(scratch.path() + "/pane.log"))
      return false;
    scratch.Write("go", "");
    return true;
  }
  std::string Written() const { return scratch.Read("pane.log"); }
  // Waits (at most 20 s) until what was written holds `text` `count` times.
  bool WaitForWritten(const std::string& text, std::size_t count = 1) const {
    for (int i = 0; i < 400; ++i) {
      if (Occurrences(Written(), text) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string list;
  std::string twoPages;
  Tmux tmux;
};

// Whether `text` holds "N of M done, K failed, R addresses/s" (M and R may be
// "?", R is digits and points) starting at `at`.
bool ProgressAt(std::string_view text, std::size_t at) {
  const auto span = [&](std::string_view allowed, bool question) {
    if (question && text.substr(at, 1) == "?") return ++at, true;
    const std::size_t start = at;
    while (at < text.size() && allowed.find(text[at]) != std::string_view::npos) ++at;
    return at > start;
  };
  const auto word = [&](std::string_view expected) {
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
  };
  return span("0123456789", false) && word(" of ") && span("0123456789", true) &&
         word(" done, ") && span("0123456789", false) && word(" failed, ") &&
         span("0123456789.", true) && word(" addresses/s");
}

// The screen's lines that are the progress line.
std::vector<std::string> ProgressLines(const std::string& screen) {
  std::vector<std::string> found;
  std::istringstream lines(screen);
  for (std::string text; std::getline(lines, text);)
    for (std::size_t at = 0; at < text.size(); ++at)
      if (ProgressAt(text, at)) {
        found.push_back(text);
        break;
      }
  return found;
}

TEST_F(BatchProgressSessionTest, LineShownWhileTheBatchRunsAndGoneBeforeEachResultAndAtTheEnd) {
  ASSERT_TRUE(
      tmux.Start(Command(list, "--json --jobs 2 --retries 0 --captcha-command " + Quoted(solver))));
  ASSERT_TRUE(tmux.WaitFor(" done, ")) << tmux.Screen();
  const std::vector<std::string> shown = ProgressLines(tmux.Screen());
  ASSERT_EQ(shown.size(), 1u) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("exit=")) << tmux.Screen();
  const std::string done = tmux.Screen();
  EXPECT_NE(done.find("exit=0"), std::string::npos) << done;
  EXPECT_EQ(done.find(" done, "), std::string::npos) << done;
  // Every result whole, from the line's first column: none was written
  // behind the progress line.
  std::istringstream lines(done.substr(0, done.find("exit=")));
  int results = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    ASSERT_EQ(line.rfind("{\"", 0), 0u) << line;
    EXPECT_NO_THROW(nlohmann::json::parse(line)) << line;
    ++results;
  }
  EXPECT_EQ(results, kPages) << done;
}

// Standard error that is no terminal gets no line: the same bytes as ever.
TEST_F(BatchProgressSessionTest, NoLineWhenStandardErrorIsAFile) {
  const std::string err = scratch.path() + "/err.txt";
  ASSERT_TRUE(StartRecorded(Command(list, "--json --jobs 2 --retries 0 --captcha-command " +
                                              Quoted(solver) + " 2>" + Quoted(err))));
  ASSERT_TRUE(WaitForWritten("exit=")) << Written();
  EXPECT_EQ(Written().find(" done, "), std::string::npos) << Written();
  EXPECT_NE(Written().find("exit=0"), std::string::npos) << Written();
  EXPECT_EQ(scratch.Read("err.txt"), "");
}

// The person at the prompt sees the prompt alone; the line comes back
// between the prompts and goes at the end. Read from every byte written to
// the pane, so no drawing of the line is missed between two looks.
TEST_F(BatchProgressSessionTest, LineStepsAsideWhileThePromptAsks) {
  ASSERT_TRUE(StartRecorded(Command(twoPages, "")));
  // The line is erased (or was never drawn) before what follows `from`.
  const auto lineOffBefore = [](const std::string& bytes, std::size_t at) {
    const std::size_t drawn = bytes.rfind(" done, ", at);
    return drawn == std::string::npos || bytes.find("\r\x1b[K", drawn) < at;
  };
  for (std::size_t prompt = 1; prompt <= 2; ++prompt) {
    SCOPED_TRACE("prompt " + std::to_string(prompt));
    ASSERT_TRUE(WaitForWritten("Captcha (try 1 of 3", prompt)) << Written();
    const std::string asked = Written();
    std::size_t at = 0;
    for (std::size_t i = 0; i < prompt; ++i) at = asked.find("Captcha (try 1 of 3", at + 1);
    EXPECT_TRUE(lineOffBefore(asked, at)) << asked;
    const std::string code = service.LastCaptchaCode();
    tmux.Type(code + " Enter");
    if (prompt == 2) break;
    // Back once the answer is taken (the terminal's echo of it), not before.
    ASSERT_TRUE(WaitForWritten("1 of ? done, 0 failed", 1)) << Written();
    const std::string after = Written();
    EXPECT_GT(after.find(" done, ", at), after.find(code, at)) << after;
  }
  ASSERT_TRUE(WaitForWritten("exit=", 1)) << Written();
  const std::string all = Written();
  EXPECT_NE(all.find("exit=0"), std::string::npos) << all;
  EXPECT_TRUE(lineOffBefore(all, all.find("exit="))) << all;
}

}  // namespace
}  // namespace tessaly::cli::testing
