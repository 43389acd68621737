#pragma once
// A fresh user (home, settings, data folder) per test, answered boxes, recorded links.

#include <QAbstractItemView>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "gui/prompter.h"
#include "gui/tfrm_main.h"
#include "platform/memory/fixed_locale.h"
#include "platform/memory/memory_volumes.h"
#include "platform/system.h"

namespace tidyrex::test {

class RecordingPrompter : public gui::Prompter {
public:
    struct Box {
        QString caption, text;
        bool question = false;
        bool onGuiThread = true;
    };
    QList<Box> boxes;
    std::deque<bool> answers;  // for questions, in order; then defaultAnswer
    bool defaultAnswer = false;

    void message(QWidget*, const QString& caption, const QString& text, gui::BoxIcon) override;
    bool question(QWidget*, const QString& caption, const QString& text) override;
    QStringList texts() const;
    int questionCount() const;
};

class GuiHarness {
public:
    // programDir empty: the shipped data folder.
    explicit GuiHarness(const std::filesystem::path& programDir = {});
    ~GuiHarness();

    gui::AppServices services(StartSwitch s = StartSwitch::None);
    std::unique_ptr<gui::TfrmMain> window(StartSwitch s = StartSwitch::None);
    // A registry over the same settings files (after the window flushed them).
    std::unique_ptr<platform::Registry> reopenRegistry() const;
    std::filesystem::path home() const { return home_.path().toStdString(); }
    std::filesystem::path dataFolder() const;
    std::filesystem::path programDir() const { return programDir_; }

    std::unique_ptr<platform::Environment> env;
    std::unique_ptr<platform::Registry> registry;
    platform::FixedLocale locale{",", ".", "dd.mm.yyyy"};
    // No drives: a test never scans (or cleans) the machine's own volumes.
    platform::MemoryVolumes volumes;
    RecordingPrompter prompter;
    QList<QUrl> opened;
    bool desktopOpens = true;  // what the desktop answers when asked to open an address
    std::function<std::unique_ptr<platform::Http>()> makeHttp;

private:
    QTemporaryDir home_;
    std::filesystem::path programDir_;
};

// The keys of a list as a keyboard user meets them: Space in the last cell of the first
// row toggles that row's check mark (and back), Tab and Shift+Tab leave the list.
void VerifyListKeys(QAbstractItemView* view);

// A program folder in a temporary place: Language/ with the given files, config/ copied.
std::filesystem::path MakeProgramFolder(const std::filesystem::path& root,
                                        const std::vector<std::pair<std::string, std::string>>& languageFiles,
                                        bool withLanguageFolder = true);
std::string ShippedFile(const std::string& relative);

}  // namespace tidyrex::test
