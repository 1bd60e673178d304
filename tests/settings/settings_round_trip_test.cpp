// The 设置 dialog's values from one start of the window to the next, to
// tessaly-cli and to a real aria2c: the file holds no secret, the keyring
// does (a gnome-keyring of the test's own session bus, started by
// keyring_session.sh), the environment overrides both, and without a
// keyring the secret is asked for once a run and never written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_settings.h"
#include "demo/demo_service.h"
#include "keyring/aria2_secret_keyring.h"
#include "tests/support/aria2_daemon.h"
#include "tests/support/file_contents.h"
#include "tests/support/temporary_folder.h"
#include "tests/ui/resolve_in_window.h"
#include "tests/ui/ui_test_support.h"
#include "ui/tessaly_window.h"
#include "web/cookie_store.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

using namespace controls;
using namespace settings_controls;
using testing::Find;
using testing::WaitUntil;

constexpr const char* kVariables[] = {"TESSALY_ARIA2_RPC",       "TESSALY_ARIA2_SECRET",
                                      "TESSALY_DOWNLOAD_DIR",    "TESSALY_SEND_AS_RESOLVED",
                                      "TESSALY_WATCH_CLIPBOARD", "TESSALY_SERVICE_HOST"};

// An environment variable set for one test and put back after it.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
  }
  ~SavedVariable() {
    if (value_)
      setenv(name_, value_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

class SettingsRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    ClearCookieStore();
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    for (const char* name : kVariables) unsetenv(name);
    setenv("TESSALY_SERVICE_HOST", service.Host().c_str(), 1);
  }
  void TearDown() override {
    program.reset();
    for (const char* name : kVariables) unsetenv(name);
  }

  // A start of the window as the program makes it.
  void Start() {
    program.reset();
    bool removed = false;
    start = TakeSettings(removed);
    ASSERT_TRUE(removed);
    program = std::make_unique<TessalyWindow>(start, [] {});
    program->Window().show();
    QObject::connect(&program->Keeper(), &SettingsKeeper::Stored, [this] { ++stored; });
  }

  // The dialog, opened as the user opens it: from the page-address box's menu.
  SettingsDialog& OpenDialog() {
    const std::unique_ptr<QMenu> menu(program->Window().PageAddressMenu());
    QAction* entry = nullptr;
    for (QAction* action : menu->actions())
      if (action->text() == QString::fromUtf8("设置…")) entry = action;
    EXPECT_NE(entry, nullptr);
    if (entry != nullptr) entry->trigger();
    return *program->Keeper().Dialog();
  }
  static QLineEdit* Box(SettingsDialog& dialog, const char* name) {
    return dialog.findChild<QLineEdit*>(QLatin1String(name));
  }
  static QCheckBox* Switch(SettingsDialog& dialog, const char* name) {
    return dialog.findChild<QCheckBox*>(QLatin1String(name));
  }
  // Accepts the dialog and waits until the file is written and the keyring answered.
  void Accept(SettingsDialog& dialog) {
    const int before = stored;
    dialog.accept();
    ASSERT_TRUE(WaitUntil([&] { return stored > before; }));
  }

  std::string FileText() const {
    return testing::FileContents(config.Path() / "tessaly/tessaly.conf");
  }

  // Resolves a demo file and sends its plain address to aria2 from the box's menu.
  void ResolveAndSend() {
    ASSERT_NO_FATAL_FAILURE(testing::ResolveInWindow(program->Window(), service, "1001"));
    Send();
  }
  void Send() { testing::SendPlainToAria2(program->Window()); }

  // The hand-off reached aria2, which took it: it knew the secret.
  bool Aria2TookIt() {
    return WaitUntil([&] {
      const DownloadsWindow* downloads = program->Handoff().Downloads();
      return downloads != nullptr && downloads->RowCount() == 1 && !downloads->Gid(0).empty();
    });
  }

  testing::TemporaryFolder config;
  demo::DemoService service;
  testing::Aria2Daemon daemon;
  StartupSettings start;
  std::unique_ptr<TessalyWindow> program;
  int stored = 0;
};

bool KeyringExpected() { return std::getenv("TESSALY_TEST_KEYRING") != nullptr; }

TEST_F(SettingsRoundTrip, ValuesReachTheNextStartTheCliAndAria2WithTheSecretOnlyInTheKeyring) {
  if (!KeyringExpected()) GTEST_SKIP() << "run by keyring_session.sh, with a keyring";
  ASSERT_TRUE(daemon.Start());
  Start();
  SettingsDialog& dialog = OpenDialog();
  Box(dialog, kRpcBox)->setText(QString::fromStdString(daemon.RpcUrl()));
  Box(dialog, kSecretBox)->setText(QString::fromStdString(daemon.Secret()));
  Box(dialog, kFolderBox)->setText(QString::fromStdString(daemon.Directory().string()));
  Switch(dialog, kSendAsResolvedBox)->setChecked(false);
  Switch(dialog, kWatchClipboardBox)->setChecked(true);
  Accept(dialog);
  EXPECT_EQ(program->Keeper().StoredNote(), QString::fromUtf8("aria2 密钥已保存在密钥环中"));
  // 支持作者 is the design's: left unticked, it is ticked again at the next start.
  Find<QCheckBox>(program->Window(), kSponsorCheckBox)->setChecked(false);

  const std::string file = FileText();
  EXPECT_NE(file.find(daemon.RpcUrl()), std::string::npos) << file;
  EXPECT_EQ(file.find(daemon.Secret()), std::string::npos) << file;

  Start();
  EXPECT_EQ(start.keyring, KeyringOutcome::done);
  EXPECT_EQ(start.settings.aria2Rpc.str(), daemon.RpcUrl());
  EXPECT_EQ(start.settings.aria2Secret.str(), daemon.Secret());
  EXPECT_EQ(start.settings.downloadDir.str(), daemon.Directory().string());
  EXPECT_FALSE(start.settings.sendAsResolved);
  EXPECT_TRUE(start.settings.watchClipboard);
  EXPECT_TRUE(Find<QCheckBox>(program->Window(), kSponsorCheckBox)->isChecked());

  // The command line reads the same file and keyring, the keyring only for aria2.
  const Settings cli = cli::ReadCliSettings(true);
  EXPECT_EQ(cli.aria2Rpc.str(), daemon.RpcUrl());
  EXPECT_EQ(cli.aria2Secret.str(), daemon.Secret());
  EXPECT_TRUE(cli::ReadCliSettings(false).aria2Secret.empty());

  ResolveAndSend();
  EXPECT_TRUE(Aria2TookIt()) << program->Handoff().Downloads()->StatusLine().toStdString();
  EXPECT_EQ(program->Keeper().Dialog(), nullptr);  // nothing was asked

  // An emptied secret leaves the keyring too.
  SettingsDialog& again = OpenDialog();
  Box(again, kSecretBox)->clear();
  Accept(again);
  EXPECT_EQ(LookUpAria2Secret().outcome, KeyringOutcome::absent);
}

// The environment decides over the file for this run; the dialog shows
// those settings fixed and leaves their stored values as they were.
TEST_F(SettingsRoundTrip, EnvironmentOverridesTheStoredValuesWithoutReplacingThem) {
  {
    QSettings file(QString::fromStdString((config.Path() / "tessaly/tessaly.conf").string()),
                   QSettings::IniFormat);
    file.setValue(QLatin1String(setting_keys::kAria2Rpc),
                  QStringLiteral("http://stored:1/jsonrpc"));
    file.setValue(QLatin1String(setting_keys::kDownloadDir), QStringLiteral("/stored/folder"));
    file.sync();
  }
  setenv("TESSALY_ARIA2_RPC", "http://from-environment:2/jsonrpc", 1);
  setenv("TESSALY_SEND_AS_RESOLVED", "0", 1);
  setenv("TESSALY_WATCH_CLIPBOARD", "1", 1);
  EXPECT_EQ(cli::ReadCliSettings(false).aria2Rpc.str(), "http://from-environment:2/jsonrpc");
  Start();
  EXPECT_EQ(start.settings.aria2Rpc.str(), "http://from-environment:2/jsonrpc");
  EXPECT_EQ(start.settings.downloadDir.str(), "/stored/folder");
  EXPECT_FALSE(start.settings.sendAsResolved);  // an address is set, but the variable says no
  EXPECT_TRUE(start.settings.watchClipboard);

  SettingsDialog& dialog = OpenDialog();
  EXPECT_FALSE(Box(dialog, kRpcBox)->isEnabled());
  EXPECT_FALSE(Switch(dialog, kWatchClipboardBox)->isEnabled());
  EXPECT_TRUE(Box(dialog, kFolderBox)->isEnabled());
  Box(dialog, kFolderBox)->setText(QString::fromUtf8("/新的/目录"));
  Accept(dialog);

  for (const char* name : kVariables) unsetenv(name);
  const StoredSettings kept = ReadStoredSettings(SettingsFilePath());
  EXPECT_EQ(kept.aria2Rpc, "http://stored:1/jsonrpc");
  EXPECT_EQ(kept.downloadDir, "/新的/目录");
  EXPECT_FALSE(kept.watchClipboard.has_value());
}

// An aria2 address may carry a user and password: the file and its folder
// are their owner's alone, also where an earlier file was readable by all.
TEST_F(SettingsRoundTrip, TheFileAndItsFolderAreTheOwnersAlone) {
  const std::filesystem::path file = config.Path() / "tessaly/tessaly.conf";
  std::filesystem::create_directories(file.parent_path());
  {
    QSettings earlier(QString::fromStdString(file.string()), QSettings::IniFormat);
    earlier.setValue(QLatin1String(setting_keys::kDownloadDir), QStringLiteral("/earlier"));
    earlier.sync();
  }
  std::filesystem::permissions(file, std::filesystem::perms(0644));
  std::filesystem::permissions(file.parent_path(), std::filesystem::perms(0755));
  Start();
  SettingsDialog& dialog = OpenDialog();
  Box(dialog, kRpcBox)->setText(QStringLiteral("http://user:password@127.0.0.1:6800/jsonrpc"));
  Accept(dialog);
  ASSERT_NE(FileText().find("user:password"), std::string::npos) << FileText();
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600));
  EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions(),
            std::filesystem::perms(0700));
}

// No session bus: nothing to keep the secret in. It is used for the run,
// asked for once at the next run's first hand-off, and never written.
TEST_F(SettingsRoundTrip, WithoutAKeyringTheSecretIsAskedForOnceARunAndNeverWritten) {
  SavedVariable bus("DBUS_SESSION_BUS_ADDRESS");
  SavedVariable runtime("XDG_RUNTIME_DIR");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(daemon.Start());
  Start();
  SettingsDialog& dialog = OpenDialog();
  Box(dialog, kRpcBox)->setText(QString::fromStdString(daemon.RpcUrl()));
  Box(dialog, kSecretBox)->setText(QString::fromStdString(daemon.Secret()));
  Accept(dialog);
  EXPECT_TRUE(program->Keeper().StoredNote().contains(QString::fromUtf8("没有可用的密钥环")));
  EXPECT_EQ(program->Keeper().Current().aria2Secret.str(), daemon.Secret());
  EXPECT_EQ(FileText().find(daemon.Secret()), std::string::npos) << FileText();

  Start();
  EXPECT_EQ(start.keyring, KeyringOutcome::unavailable);
  EXPECT_TRUE(start.settings.aria2Secret.empty());
  EXPECT_TRUE(cli::ReadCliSettings(true).aria2Secret.empty());
  ResolveAndSend();
  // The hand-off waits for the dialog, which asks for the secret.
  ASSERT_NE(program->Keeper().Dialog(), nullptr);
  EXPECT_EQ(program->Handoff().Downloads(), nullptr);
  SettingsDialog& asked = *program->Keeper().Dialog();
  EXPECT_TRUE(Box(asked, kSecretBox)->text().isEmpty());
  Box(asked, kSecretBox)->setText(QString::fromStdString(daemon.Secret()));
  Accept(asked);
  EXPECT_TRUE(Aria2TookIt()) << program->Handoff().Downloads()->StatusLine().toStdString();
  Send();  // asked once: the second goes at once
  EXPECT_EQ(program->Keeper().Dialog(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return program->Handoff().Downloads()->RowCount() == 2; }));
  EXPECT_EQ(FileText().find(daemon.Secret()), std::string::npos) << FileText();
}

// aria2 refuses the secret: the downloads window says which setting to
// check, and its link (or its 设置 button) opens the dialog.
TEST_F(SettingsRoundTrip, ARefusedSecretNamesTheSettingAndItsLinkOpensTheDialog) {
  ASSERT_TRUE(daemon.Start());
  setenv("TESSALY_ARIA2_RPC", daemon.RpcUrl().c_str(), 1);
  setenv("TESSALY_ARIA2_SECRET", "not-the-secret", 1);
  Start();
  ResolveAndSend();
  DownloadsWindow* downloads = program->Handoff().Downloads();
  ASSERT_NE(downloads, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !downloads->StatusLine().isEmpty(); }));
  EXPECT_TRUE(downloads->StatusLine().contains(QString::fromUtf8("拒绝了密钥")));
  EXPECT_TRUE(downloads->StatusLine().contains(QString::fromUtf8("在“设置”中检查 aria2 密钥")))
      << downloads->StatusLine().toStdString();
  QLabel* status = nullptr;
  for (QLabel* label : downloads->findChildren<QLabel*>())
    if (label->accessibleName() == QString::fromUtf8("aria2 状态")) status = label;
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(status->text().contains(QLatin1String("<a href")));
  emit status->linkActivated(QStringLiteral("settings"));
  ASSERT_NE(program->Keeper().Dialog(), nullptr);
  EXPECT_FALSE(Box(*program->Keeper().Dialog(), kSecretBox)->isEnabled());  // the environment's
  program->Keeper().Dialog()->reject();
  ASSERT_TRUE(WaitUntil([&] { return program->Keeper().Dialog() == nullptr; }));
  downloads->findChild<QPushButton*>(QStringLiteral("settingsButton"))->click();
  EXPECT_NE(program->Keeper().Dialog(), nullptr);
}

// What QSettings writes, the Qt-free reader reads back the same: quotes,
// separators, escapes, a leading @, Chinese and characters beyond the BMP.
TEST(SettingsFile, WhatQSettingsWritesReadsBackWithoutQt) {
  const testing::TemporaryFolder folder;
  const QString path = QString::fromStdString((folder.Path() / "tessaly.conf").string());
  const std::vector<QString> values = {
      QStringLiteral("http://127.0.0.1:6800/jsonrpc"),
      QStringLiteral("a;b,c=d \"quoted\" back\\slash"),
      QStringLiteral(" blanks at both ends "),
      QStringLiteral("@starts with at"),
      QString::fromUtf8("/下载/文件夹 🎉"),
      QStringLiteral("tab\there, line\nbreak, \x01"
                     "1 control then digit"),
  };
  for (const QString& value : values) {
    {
      QSettings file(path, QSettings::IniFormat);
      file.setValue(QLatin1String(setting_keys::kDownloadDir), value);
      file.setValue(QLatin1String(setting_keys::kSendAsResolved), true);
      file.setValue(QLatin1String(setting_keys::kWatchClipboard), false);
      file.sync();
      ASSERT_EQ(file.status(), QSettings::NoError);
    }
    const StoredSettings read = ReadStoredSettings(path.toStdString());
    EXPECT_EQ(read.downloadDir, value.toStdString()) << value.toStdString();
    EXPECT_EQ(read.sendAsResolved, true);
    EXPECT_EQ(read.watchClipboard, false);
  }
}

}  // namespace
}  // namespace tessaly
