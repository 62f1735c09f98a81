// One program of many that share a phrase file: it adds phrases named
// "<name>-<n>" to the shared file and saves after each, for a number of phrases or
// seconds, and checks after every save that the stored file still reads. It prints
// "added <n> unreadable <m>" and fails when a read failed or a phrase could not be
// saved in the end.
//
// merge_peer <home> <shared folder> <name> <phrases> <seconds>
// (QUILLET_PEER_LOG set: its merge lines go to standard error.)
//
// merge_peer <home> <shared folder> <name> script
// is one user driven step by step: it reads one command a line from standard input
// (fields apart by tabs) and answers each with one line, so that a test decides the
// order in which several programs load, change and save:
//   open                  loads the shared file
//   add|set DESC TEXT     adds a phrase to the top folder / changes a phrase's text
//   delete DESC           deletes a phrase
//   password PWD          sets the file's password (which saves it)
//   knows PWD             the password prompt answers PWD
//   answer merge|own|other [remember]   the answer to the merge question
//   confirm yes|no        the answer to questions in message boxes
//   save                  -> "saved S asked N boxes B" (questions so far)
//   list                  -> "DESC=TEXT" of each top-level phrase, apart by tabs
//   state                 -> "modified M password P"
//   quit

#include "../phrfile_util.h"

#include "core/Folders.h"
#include "core/Logger.h"
#include "model/FileMerge.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <iostream>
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

TVekPhrase* FindPhrase(TCustomVekFolder* Folder, const QString& Desc)
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData())
        if (c->Description() == Desc)
            return dynamic_cast<TVekPhrase*>(c);
    return nullptr;
}

int RunScript(const QString& Name)
{
    auto dialogs = std::make_shared<phrfile_test::RecordingDialogs>();
    int confirm = mrYes;
    dialogs->Answer = [&](const QString&) { return confirm; };
    SetVekDialogBackend(dialogs);
    SetPasswordRetryDelay(0);
    QString knownPassword;
    SetPasswordPrompt([&](const TPasswordPromptRequest&) {
        return TPasswordPromptAnswer{!knownPassword.isEmpty(), knownPassword, false};
    });
    int asked = 0;
    TMergeAction answer = maMerge;
    bool remember = false;
    MergeCallbacks().AskMergeAction = [&](TCustomVekFile*, TCustomVekFile*) {
        ++asked;
        if (remember)
            RememberedMergeAction() = answer;
        return answer;
    };

    TVekMainFile main(nullptr, Name, QString(), QString());
    main.SetDocumentsPath(Folders().DocumentsFolder);
    TCustomVekFile* file = nullptr;
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList f = line.split(u'\t');
        const QString cmd = f.value(0);
        QString reply = QStringLiteral("ok");
        TVekPhrase* p = file && f.size() > 1 ? FindPhrase(file, f[1]) : nullptr;
        if (cmd == u"open") {
            main.LoadFromXML(QString());
            file = main.MainFile();
        } else if (!file && cmd != u"knows" && cmd != u"answer" && cmd != u"confirm" && cmd != u"quit") {
            reply = QStringLiteral("error: not open");
        } else if (cmd == u"add") {
            phrfile_test::AddPhrase(file, f.value(1), f.value(2));
        } else if (cmd == u"set" || cmd == u"delete") {
            if (!p)
                reply = QStringLiteral("error: no phrase ") + f.value(1);
            else if (cmd == u"set")
                p->SetDataStream(f.value(2), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
            else
                p->Delete(false);
        } else if (cmd == u"password") {
            if (!file->ProcWPDWrite(f.value(1), true, false))
                reply = QStringLiteral("error: password not set");
        } else if (cmd == u"knows") {
            knownPassword = f.value(1);
        } else if (cmd == u"answer") {
            answer = f.value(1) == u"own" ? maKeepOwn : f.value(1) == u"other" ? maTakeOther : maMerge;
            remember = f.value(2) == u"remember";
        } else if (cmd == u"confirm") {
            confirm = f.value(1) == u"no" ? mrNo : mrYes;
        } else if (cmd == u"save") {
            const bool saved = file->AcceptChanges(false, true);
            reply = QStringLiteral("saved %1 asked %2 boxes %3").arg(saved ? 1 : 0).arg(asked).arg(dialogs->Boxes.size());
        } else if (cmd == u"list") {
            QStringList items;
            for (TCustomVekData* c = file->FirstChild(); c; c = c->NextData())
                if (auto* ph = dynamic_cast<TVekPhrase*>(c))
                    items << ph->Description() + u'=' + ph->GetPlainText(false);
            reply = items.join(u'\t');
        } else if (cmd == u"state") {
            reply = QStringLiteral("modified %1 password %2").arg(file->Modified() ? 1 : 0).arg(file->PassEnabled() ? 1 : 0);
        } else if (cmd == u"quit") {
            std::cout << "ok" << std::endl;
            break;
        } else {
            reply = QStringLiteral("error: unknown command ") + cmd;
        }
        // Item times are kept to the millisecond: the next step is certainly later.
        QThread::msleep(3);
        std::cout << reply.toStdString() << std::endl;
    }
    MergeCallbacks() = {};
    SetPasswordPrompt(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[4] == u"script") {
        TFolderSet f = Folders();
        f.DataFolder = args[1] + QStringLiteral("/data/");
        f.DocumentsFolder = args[2] + u'/';
        f.TempFolder = args[1] + QStringLiteral("/tmp/");
        SetFolders(f);
        return RunScript(args[3]);
    }
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: merge_peer <home> <shared folder> <name> <phrases> <seconds>\n"
                             "       merge_peer <home> <shared folder> <name> script\n");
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
