// Magnet and ed2k links inside a wrapper, in the window: the boxes hold the
// inner link and its wrapped forms, the label says what it holds, and the
// address boxes' menus offer only what fetches it. A magnet link goes to a
// loopback stand-in for aria2's RPC only: a real aria2c would reach for
// trackers and the DHT.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "demo/demo_files.h"
#include "tests/ui/fake_aria2.h"
#include "tests/ui/ui_test_support.h"
#include "ui/tessaly_window.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

using namespace controls;
using testing::Find;
using testing::WaitUntil;

const char* const kCommandEntries[] = {"复制 curl 命令", "复制 wget 命令", "复制 aria2c 命令"};
const char* const kSend = "发送到 aria2";

// Built here from the wrappers' definitions, not by the code under test.
std::string Thunder(const std::string& address) {
  return "thunder://" + demo::Base64("AA" + address + "ZZ");
}
std::string Flashget(const std::string& address) {
  return "flashget://" + demo::Base64("[FLASHGET]" + address + "[FLASHGET]");
}

// "蚁人 2015.mp4" as the link's "dn", '+' for the blank.
const std::string kMagnet =
    "magnet:?xt=urn:btih:E1061849E2AD99FAF628FADE1F9C8D1AC0C6E4FB&dn=%E8%9A%81%E4%BA%BA+2015.mp4";
const std::string kEd2k = "ed2k://|file|a b.mp4|639088627|00DD43B69FD5D4873DE491AFA62049D6|/";
const std::string kEd2kRequestForm =
    "ed2k://|file|a%20b.mp4|639088627|00DD43B69FD5D4873DE491AFA62049D6|/";

class PeerLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings settings = testing::SettingsFor("127.0.0.1:1");
    settings.aria2Rpc = Text(aria2.RpcUrl());
    program = std::make_unique<TessalyWindow>(settings, [] {});
    QGuiApplication::clipboard()->clear();
    program->Window().ShowCentred();
  }

  QString Shown(std::string_view box) { return Find<QLineEdit>(program->Window(), box)->text(); }
  QString Caption() { return Find<QLabel>(program->Window(), kInfoLabel)->text(); }
  // The entry of the box's menu with this caption; the menu stays alive with the test.
  QAction* Entry(std::string_view box, const char* caption) {
    menus.emplace_back(program->Window().AddressMenu(box));
    for (QAction* action : menus.back()->actions())
      if (action->text() == QString::fromUtf8(caption)) return action;
    ADD_FAILURE() << "no entry " << caption;
    return nullptr;
  }
  DownloadsWindow* Downloads() { return program->Handoff().Downloads(); }

  testing::FakeAria2 aria2;
  std::unique_ptr<TessalyWindow> program;
  std::vector<std::unique_ptr<QMenu>> menus;
};

TEST_F(PeerLinksTest, BoxesHoldTheInnerLinkAndTheLabelSaysWhatItIs) {
  const struct {
    const char* name;
    std::string link;
    std::string plain;    // what the plain box holds and a double click copies
    std::string wrapped;  // what the Thunder and FlashGet boxes wrap
    std::string caption;
  } rows[] = {
      {"magnet in Thunder, with a tail", Thunder(kMagnet) + "&srcid=119&verno=1", kMagnet, kMagnet,
       "已解开迅雷链接，里面是磁力链接（可发送到 aria2，以 BitTorrent 下载）：" + kMagnet +
           "\n文件名：蚁人 2015.mp4"},
      {"ed2k in QQ", "qqdl://" + demo::Base64(kEd2k), kEd2kRequestForm, kEd2k,
       "已解开QQ 旋风链接，里面是 ed2k 电驴链接（要用 aMule 一类的程序下载）：" + kEd2k +
           "\n文件名：a b.mp4"},
      {"ed2k in FlashGet in Thunder", Thunder(Flashget(kEd2k)), kEd2kRequestForm, kEd2k,
       "已解开迅雷里的快车链接，里面是 ed2k 电驴链接（要用 aMule 一类的程序下载）：" + kEd2k +
           "\n文件名：a b.mp4"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    program->Intake().Take(row.link);
    EXPECT_EQ(Caption().toStdString(), row.caption);
    EXPECT_EQ(Shown(kPlainBox).toStdString(), row.plain);
    EXPECT_EQ(Shown(kThunderBox).toStdString(), Thunder(row.wrapped));
    EXPECT_EQ(Shown(kFlashgetBox).toStdString(), Flashget(row.wrapped));
    QGuiApplication::clipboard()->clear();
    testing::DoubleClick(Find<QLineEdit>(program->Window(), kPlainBox));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), row.plain);
  }
}

TEST_F(PeerLinksTest, Ed2kOffersNothingAndSaysWhy) {
  program->Intake().Take(Thunder(kEd2k));
  ASSERT_EQ(Shown(kPlainBox).toStdString(), kEd2kRequestForm);
  for (std::string_view box : {kPlainBox, kThunderBox, kFlashgetBox}) {
    std::vector<const char*> entries(std::begin(kCommandEntries), std::end(kCommandEntries));
    entries.push_back(kSend);
    for (const char* caption : entries) {
      QAction* entry = Entry(box, caption);
      ASSERT_NE(entry, nullptr);
      EXPECT_FALSE(entry->isEnabled()) << box << " " << caption;
      EXPECT_EQ(entry->toolTip().toStdString(),
                "ed2k 链接属于电驴网络，要用 aMule 一类的程序下载；curl、wget 和 aria2 都不下载它")
          << box << " " << caption;
    }
    // A disabled entry's tooltip shows only where the menu shows tooltips.
    EXPECT_TRUE(menus.back()->toolTipsVisible());
  }
  EXPECT_EQ(aria2.Requests(), 0);
  EXPECT_EQ(Downloads(), nullptr);
}

TEST_F(PeerLinksTest, MagnetGoesOnlyToAria2AsItIs) {
  program->Intake().Take(Flashget(kMagnet) + "&freeznet");
  ASSERT_EQ(Shown(kPlainBox).toStdString(), kMagnet);
  for (std::string_view box : {kPlainBox, kThunderBox, kFlashgetBox}) {
    for (const char* caption : kCommandEntries) {
      QAction* entry = Entry(box, caption);
      ASSERT_NE(entry, nullptr);
      EXPECT_FALSE(entry->isEnabled()) << box << " " << caption;
      EXPECT_EQ(
          entry->toolTip().toStdString(),
          "磁力链接只能发送到 aria2，由它以 BitTorrent 下载；curl、wget 和 aria2c 命令不下载它")
          << box << " " << caption;
    }
    QAction* send = Entry(box, kSend);
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->isEnabled()) << box;
  }
  // A disabled command entry copies nothing even when triggered from elsewhere.
  program->Handoff().OnCopyCommand(kPlainBox, ShellProgram::curl);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

  Entry(kThunderBox, kSend)->trigger();
  ASSERT_NE(Downloads(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !Downloads()->Gid(0).empty(); }));
  EXPECT_EQ(Downloads()->Gid(0), aria2.LastGid());
  // The link alone, nothing of a page's: no Referer, agent, Cookie or name.
  const std::vector<nlohmann::json> added = aria2.AddedUris();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], nlohmann::json::array({kMagnet}));
  const std::vector<nlohmann::json> options = aria2.AddedOptions();
  ASSERT_EQ(options.size(), 1u);
  for (const char* option : {"referer", "user-agent", "header", "out"})
    EXPECT_FALSE(options[0].contains(option)) << option << " " << options[0].dump();
}

// aria2 fetches a magnet link's metadata first, then follows that download
// with the torrent's: the row goes on as the torrent's download, and is done
// when the torrent is.
TEST_F(PeerLinksTest, TheRowFollowsTheMetadataOnToTheTorrent) {
  aria2.FollowMagnets("active", "蚁人 2015.mp4");
  program->Intake().Take(Thunder(kMagnet));
  Entry(kPlainBox, kSend)->trigger();
  ASSERT_NE(Downloads(), nullptr);
  const auto cell = [&](DownloadsWindow::Column column) {
    return Downloads()->CellText(0, column).toStdString();
  };
  ASSERT_TRUE(WaitUntil([&] { return cell(DownloadsWindow::kName).rfind("[METADATA]", 0) == 0; }));
  const std::string metadata = Downloads()->Gid(0);
  aria2.SetState(metadata, "complete");
  const std::string torrent = aria2.FollowerOf(metadata);
  ASSERT_FALSE(torrent.empty());
  Downloads()->RefreshNow();
  ASSERT_TRUE(WaitUntil([&] { return cell(DownloadsWindow::kName) == "蚁人 2015.mp4"; }));
  EXPECT_NE(cell(DownloadsWindow::kState), "完成");
  EXPECT_EQ(Downloads()->Gid(0), torrent) << "pause and remove act on the torrent's download";
  aria2.SetState(torrent, "complete");
  Downloads()->RefreshNow();
  EXPECT_TRUE(WaitUntil([&] { return cell(DownloadsWindow::kState) == "完成"; }));
  EXPECT_EQ(Downloads()->Progress(0), 100);
}

}  // namespace
}  // namespace tessaly
