/*
 * Test module host that stands in for the main window. The constructor builds options over the
 * harness registry and data folder and runs the data-folder check so the default lists exist. It
 * then puts a hidden busy panel, holding a progress bar and a title label, inside the plain
 * window. Page switches, language applications and busy titles are recorded in the public lists
 * the tests read. The destructor stops the job runner and waits for it before the members go away.
 */
#include "fake_host.h"

#include "core/settings/data_folder.h"
#include "gui/qt_text.h"

namespace tidyrex::test {

FakeHost::FakeHost(GuiHarness& harness)
    : services_(harness.services()),
      dataFolder_(harness.dataFolder()),
      options_(std::make_unique<Options>(*harness.registry, harness.dataFolder())) {
    // The data folder as the frame leaves it at its start: the default lists in place.
    DataFolderCheck(dataFolder_, ProgramConfigFolderOf(*harness.env), *options_);
    window.resize(900, 600);
    // Parented to the window, as the bar and label are to busy_, so Qt deletes all three with it.
    busy_ = new QWidget(&window);
    busy_->hide();
    progress_ = new QProgressBar(busy_);
    title_ = new QLabel(busy_);
}

FakeHost::~FakeHost() {
    // The stop request comes first so a job that polls stopRequested can return; otherwise
    // waitForIdle could block on an endless job.
    jobs_.requestStop();
    jobs_.waitForIdle();
}

journal::JournalPlace FakeHost::journalPlace() const {
    journal::JournalPlace place;
    place.folder = journal::JournalFolderOf(dataFolder_);
    place.program = "tidyrex";
    return place;
}

QString FakeHost::Text(std::string_view section, std::string_view key, std::string_view defaultText) const {
    return gui::Q(language_.Text(section, key, defaultText));
}

bool FakeHost::ApplyLanguage() {
    // Each call counts once; every non-null page is retexted, and the result is always true.
    ++languageApplied;
    for (gui::ModulePage* page : pages)
        if (page) page->retext();
    return true;
}

bool FakeHost::RunJob(const QString& title, gui::JobRunner::Job job) {
    // The title is recorded even when start refuses the job, for example while another one runs.
    busyTitles.append(title);
    return jobs_.start(std::move(job), 0);
}

void FakeHost::ShowPage(int index) {
    // Only a different, already shown page is hidden. From current -1, ShowPage(2) hides nothing,
    // sets current to 2 and appends 2; calling ShowPage(2) again shows it again and appends 2 a
    // second time.
    if (current >= 0 && current != index && pages[current]) {
        pages[current]->pageHidden();
        pages[current]->hide();
    }
    current = index;
    shownPages.append(index);
    if (pages[index]) {
        pages[index]->show();
        pages[index]->pageShown();
    }
}

void FakeHost::ShowBusy(const QString& title, int max, int min) {
    busyTitles.append(title);
    // The range never goes below min: ShowBusy("x", 3, 5) gives 5..5. The busy panel itself stays
    // hidden.
    progress_->setRange(min, std::max(min, max));
}

}  // namespace tidyrex::test
