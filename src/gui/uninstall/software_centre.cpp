/*
 * Finds the desktop's package-manager launcher and starts it. FindSoftwareCentre walks the XDG
 * data folders' applications directories in order, parsing each .desktop file with readLauncher
 * until one yields a program. StartSoftwareCentre then runs that program detached with the parsed
 * arguments, and an empty program means none was found.
 */
#include "gui/uninstall/software_centre.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace tidyrex::gui {

namespace {

// Reads only keys of the [Desktop Entry] group, tracking the current group header so later groups
// are skipped. The result has no program unless Categories lists PackageManager, nothing marks the
// launcher hidden, Type is Application or absent, and Exec is set. If TryExec is given, it must
// also be found on PATH or exist as a file.
SoftwareCentre readLauncher(const QString& path) {
    SoftwareCentre c;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return c;
    QTextStream in(&f);
    bool main = false, manager = false, hidden = false;
    QString exec, tryExec;
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            main = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!main) continue;
        int eq = line.indexOf('=');
        // Skips lines without '=' and lines whose key would be empty.
        if (eq <= 0) continue;
        QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
        // Categories is a semicolon list, so "System;PackageManager;" matches; a later Categories
        // line overrides an earlier one.
        if (key == QLatin1String("Categories")) manager = value.split(';').contains(QLatin1String("PackageManager"));
        else if (key == QLatin1String("Name")) c.name = value;
        else if (key == QLatin1String("Exec")) exec = value;
        else if (key == QLatin1String("TryExec")) tryExec = value;
        else if ((key == QLatin1String("Hidden") || key == QLatin1String("NoDisplay")) && value == QLatin1String("true"))
            hidden = true;
        else if (key == QLatin1String("Type") && value != QLatin1String("Application")) hidden = true;
    }
    if (!manager || hidden || exec.isEmpty()) return c;
    if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty() && !QFile::exists(tryExec)) return c;
    // splitCommand splits on whitespace and honours quotes; no shell ever sees the line.
    QStringList words = QProcess::splitCommand(exec);
    QStringList args;
    for (const QString& w : words) {
        // Field codes (%u, %F, ...) stand for files we never pass.
        if (w.size() == 2 && w.startsWith('%')) continue;
        args << w;
    }
    // An Exec made only of field codes leaves nothing to run.
    if (args.isEmpty()) return c;
    c.program = args.takeFirst();
    c.arguments = args;
    c.desktopFile = path;
    return c;
}

}  // namespace

// Search order is $XDG_DATA_HOME (default ~/.local/share) first, then each folder of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share). Within a folder, files are taken by name
// and the first usable launcher wins.
SoftwareCentre FindSoftwareCentre() {
    QStringList roots;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty()) home = QDir::homePath() + "/.local/share";
    roots << home;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    roots << dirs.split(':', Qt::SkipEmptyParts);
    for (const QString& root : roots) {
        QDir apps(root + "/applications");
        const QStringList files = apps.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString& f : files) {
            SoftwareCentre c = readLauncher(apps.filePath(f));
            if (c.found()) return c;
        }
    }
    return {};
}

bool StartSoftwareCentre(const SoftwareCentre& centre) {
    if (!centre.found()) return false;
    // startDetached returns false when the program cannot be started; the child is not waited for.
    return QProcess::startDetached(centre.program, centre.arguments);
}

}  // namespace tidyrex::gui
