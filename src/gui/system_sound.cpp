/*
 * Plays an end-of-work sound and returns without waiting. It tries canberra-gtk-play with the
 * sound's theme id first, then pw-play and then paplay with the theme's stereo file.
 * QApplication::beep is the last resort.
 */
#include "gui/system_sound.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace tidyrex::gui {

namespace {

struct SoundNames {
    const char* themeId;  // freedesktop sound naming
    const char* file;     // in the freedesktop theme
};

SoundNames NamesOf(SystemSound sound) {
    if (sound == SystemSound::Completed) return {"complete", "complete.oga"};
    // Stopped, and any other value, plays the bell.
    return {"bell", "bell.oga"};
}

QString ThemeFile(const char* file) {
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        QString path = dir + "/sounds/freedesktop/stereo/" + QString::fromLatin1(file);
        // Folders are searched in standardLocations order, and the first one holding the file
        // wins.
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

}  // namespace

void PlaySystemSound(SystemSound sound) {
    SoundNames names = NamesOf(sound);
    // Fixed program names and arguments, no shell: nothing outside can change the command.
    QString canberra = QStandardPaths::findExecutable("canberra-gtk-play");
    // startDetached returns false when the program cannot start, and then the next player is
    // tried.
    if (!canberra.isEmpty() &&
        QProcess::startDetached(canberra, {"--id", QString::fromLatin1(names.themeId)}))
        return;
    QString file = ThemeFile(names.file);
    if (!file.isEmpty()) {
        for (const char* player : {"pw-play", "paplay"}) {
            QString program = QStandardPaths::findExecutable(QString::fromLatin1(player));
            if (!program.isEmpty() && QProcess::startDetached(program, {file})) return;
        }
    }
    QApplication::beep();
}

}  // namespace tidyrex::gui
