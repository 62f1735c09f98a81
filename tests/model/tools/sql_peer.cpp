// One program of a team that shares a phrase file in a Firebird database. It opens the
// database as the given user and obeys commands read line by line from standard input
// (fields separated by TAB); every command answers one line on standard output,
// "ok ..." or "refused" or "error ...", after the program's log lines of the command
// (each as "log: <text>").
//
// sql_peer <home> <location> <user> [<groups> [<domain>]]
//
//   add <folder> <description> <autotext> <text>   a phrase in the folder (made when missing)
//   begin <description>    takes the phrase's row lock, as opening it for editing does
//   wait <description>     runs the event loop until the lock's retry took it (up to 30 s)
//   set <description> <text>   changes the phrase's text and saves it
//   end <description>      releases the row lock
//   text <description>     answers the phrase's text as the tree holds it
//   names                  answers the descriptions of the whole tree, comma-separated
//   reload                 loads the file again
//   state                  answers the file's block reason and the connect result
//   quit

#include "core/Folders.h"
#include "core/Logger.h"
#include "model/FirebirdStore.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

class TPrintingViewer : public TLogViewer {
public:
    void AddMsg(const QString& S, int) override
    {
        std::printf("log: %s\n", qPrintable(S));
        std::fflush(stdout);
    }
    void ShowViewer() override {}
    void HideViewer() override {}
    quintptr ViewerHandle() const override { return 0; }
};

TCustomVekData* Find(TCustomVekFolder* Folder, const QString& Desc)
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        if (c->Description() == Desc)
            return c;
        if (auto f = dynamic_cast<TCustomVekFolder*>(c))
            if (TCustomVekData* d = Find(f, Desc))
                return d;
    }
    return nullptr;
}

void Names(TCustomVekFolder* Folder, QStringList& Out)
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        Out.append(c->Description());
        if (auto f = dynamic_cast<TCustomVekFolder*>(c))
            Names(f, Out);
    }
}

void Answer(const QString& Line)
{
    std::printf("%s\n", qPrintable(Line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: sql_peer <home> <location> <user> [<groups> [<domain>]]\n");
        return 2;
    }
    const QString home = args[1];
    QDir().mkpath(home + QStringLiteral("/tmp"));
    TFolderSet folders = Folders();
    folders.DataFolder = home + u'/';
    folders.DocumentsFolder = home + u'/';
    folders.TempFolder = home + QStringLiteral("/tmp/");
    SetFolders(folders);
    TPrintingViewer viewer;
    Logger().SetFileName(home + QStringLiteral("/peer.log"));
    Logger().SetActive(true);
    Logger().SetViewer(&viewer);

    TVekMainFile main(nullptr, args[3], args.value(4), args.value(5));
    auto file = static_cast<TCustomVekFile*>(main.Add(VekDataTypes::PhraseFile, QStringLiteral("team"), QString(), false));
    file->fFileType = VekFileTypes::SQLServer;
    file->fSQLLocation = args[2];
    file->Load();
    Answer(file->GetIsSQL() ? QStringLiteral("ok open") : QStringLiteral("error open %1").arg(file->LastSQLError));

    std::string raw;
    while (std::getline(std::cin, raw)) {
        const QStringList f = QString::fromStdString(raw).split(u'\t');
        const QString& cmd = f[0];
        auto phrase = [&]() { return dynamic_cast<TVekPhrase*>(Find(file, f.value(1))); };
        if (cmd == QLatin1String("quit"))
            break;
        if (cmd == QLatin1String("add")) {
            auto folder = dynamic_cast<TCustomVekFolder*>(Find(file, f.value(1)));
            if (!folder)
                folder = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, f.value(1), QString(), true));
            auto p = static_cast<TVekPhrase*>(folder->Add(VekDataTypes::Phrase, f.value(2), QString(), true));
            p->SetAutotext(f.value(3));
            p->SetDataStream(f.value(4), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
            p->SaveAllSQL();
            Answer(p->RawID() > 0 ? QStringLiteral("ok %1").arg(p->RawID()) : QStringLiteral("error not added"));
        } else if (cmd == QLatin1String("begin")) {
            TVekPhrase* p = phrase();
            if (!p)
                Answer(QStringLiteral("error no such phrase"));
            else if (!p->SQLBlock())
                Answer(QStringLiteral("error lock failed"));
            else
                Answer(p->DataLocked() ? QStringLiteral("ok locked") : QStringLiteral("refused"));
        } else if (cmd == QLatin1String("wait")) {
            TVekPhrase* p = phrase();
            QElapsedTimer t;
            t.start();
            while (p && !p->DataLocked() && p->FailedToLock() && t.elapsed() < 30000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                QThread::msleep(20);
                p = phrase();
            }
            Answer(p && p->DataLocked() ? QStringLiteral("ok locked") : QStringLiteral("refused"));
        } else if (cmd == QLatin1String("set")) {
            TVekPhrase* p = phrase();
            if (!p || !p->CheckCanChange(false, false)) {
                Answer(QStringLiteral("refused"));
                continue;
            }
            p->SetDataStream(f.value(2), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
            p->SaveAllSQL();
            Answer(QStringLiteral("ok saved"));
        } else if (cmd == QLatin1String("end")) {
            if (TVekPhrase* p = phrase())
                p->SQLUnBlock();
            Answer(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("text")) {
            TVekPhrase* p = phrase();
            Answer(p ? QStringLiteral("ok ") + p->GetPlainText(false) : QStringLiteral("error no such phrase"));
        } else if (cmd == QLatin1String("names")) {
            QStringList names;
            Names(file, names);
            Answer(QStringLiteral("ok ") + names.join(u','));
        } else if (cmd == QLatin1String("reload")) {
            file->Load();
            Answer(file->GetIsSQL() ? QStringLiteral("ok") : QStringLiteral("error ") + file->LastSQLError);
        } else if (cmd == QLatin1String("state")) {
            Answer(QStringLiteral("ok %1 %2").arg(file->BlockReason()).arg(file->LastSQLConnectResult));
        } else {
            Answer(QStringLiteral("error unknown command"));
        }
    }
    Logger().SetViewer(nullptr);
    return 0;
}
