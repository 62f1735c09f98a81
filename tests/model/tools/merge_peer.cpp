// One program of many that share a phrase file: it adds phrases named
// "<name>-<n>" to the shared file and saves after each, for a number of phrases or
// seconds, and checks after every save that the stored file still reads. It prints
// "added <n> unreadable <m>" and fails when a read failed or a phrase could not be
// saved in the end.
//
// merge_peer <home> <shared folder> <name> <phrases> <seconds>
// (QUILLET_PEER_LOG set: its merge lines go to standard error.)

#include "core/Folders.h"
#include "core/Logger.h"
#include "model/FileMerge.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <memory>

namespace {

bool StoredFileReads(const QString& Path)
{
    TVekFile reader(nullptr, nullptr, nullptr, QString(), QString());
    reader.SkipSave = true;
    try {
        reader.ReadStoredFile(Path);
        return true;
    } catch (const EVekError& e) {
        std::fprintf(stderr, "unreadable: %s\n", qPrintable(e.Message()));
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: merge_peer <home> <shared folder> <name> <phrases> <seconds>\n");
        return 2;
    }
    const QString home = args[1], shared = args[2], name = args[3];
    const int phrases = args[4].toInt();
    const qint64 ms = args[5].toLongLong() * 1000;
    TFolderSet f = Folders();
    f.DataFolder = home + QStringLiteral("/data/");
    f.DocumentsFolder = shared + u'/';
    f.TempFolder = home + QStringLiteral("/tmp/");
    SetFolders(f);

    int added = 0, unreadable = 0;
    {
        TVekMainFile main(nullptr, name, QString(), QString());
        main.SetDocumentsPath(shared + u'/');
        if (qEnvironmentVariableIsSet("QUILLET_PEER_LOG"))
            main.OnLog = [name](const QString& m, int) {
                if (m.startsWith(QLatin1String("Merge")))
                    std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(m));
            };
        main.LoadFromXML(QString());
        TCustomVekFile* file = main.MainFile();
        const QString path = file->GetLocalLocation();
        QElapsedTimer t;
        t.start();
        while ((phrases <= 0 || added < phrases) && (ms <= 0 || t.elapsed() < ms)) {
            auto p = static_cast<TVekPhrase*>(
                file->Add(VekDataTypes::Phrase, QStringLiteral("%1-%2").arg(name).arg(added), QString(), true));
            p->SetDataStream(name, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
            ++added;
            file->AcceptChanges(false, true);
            // Before the first save of any peer there is no file yet: a save put off
            // while another peer held the lock leaves nothing to read. Once there is
            // a file, it must read at every moment.
            if (file->Modified() && !QFileInfo::exists(path))
                continue;
            if (!StoredFileReads(path))
                ++unreadable;
        }
        // What is still unsaved (a lock that was busy too long) goes now.
        QElapsedTimer last;
        last.start();
        while (file->Modified() && last.elapsed() < 60000) {
            file->AcceptChanges(false, true);
            if (file->Modified())
                QThread::msleep(50);
        }
        if (file->Modified()) {
            std::fprintf(stderr, "%s: changes could not be saved\n", qPrintable(name));
            return 1;
        }
    }
    std::printf("added %d unreadable %d\n", added, unreadable);
    return unreadable ? 1 : 0;
}
