// A large phrase file's top-level folders are built on threads of their own while it
// loads. Whatever the load makes must be exactly what an ordered read makes: the items,
// the file's number index, the abbreviation and hotkey registers, the counts, and for a
// damaged document the same error.

#include "ModelTestSupport.h"
#include "phrfile_util.h"

#include "core/Scrambler.h"
#include "model/DetachedFolders.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>
#include <unordered_map>

using namespace phrfile_test;

namespace {

struct WorkersScope {
    explicit WorkersScope(int Count) { TDetachedFolders::SetWorkers(Count); }
    ~WorkersScope() { TDetachedFolders::SetWorkers(-1); }
};

// What a load made, in terms that do not depend on where in memory it made it.
struct Loaded {
    QStringList Tree;       // every item: its path, kind, number, counts (folders)
    QStringList Numbers;    // the file's index: each item's number and whom it finds
    QStringList Autotexts;  // the abbreviation register in its order
    QStringList Hotkeys;    // the hotkeys in the order they were registered
    QStringList Refreshed;  // the items shown anew (sorted)
    QStringList Log;        // the load's log lines (a file moved aside named alike)
    QStringList Boxes;      // the messages shown
    QString Document;       // the document a save would write
    int NextID = 0;
    bool Modified = false;
    bool ReadAgain = false; // folders were built apart, dropped, and the file read again
};

void Walk(TCustomVekFolder* Folder, const QString& Path, std::unordered_map<const void*, QString>& Paths,
          QStringList& Tree)
{
    int i = 0;
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData(), ++i) {
        const QString path = Path + u'/' + QString::number(i);
        Paths[c] = path;
        QString line = QStringLiteral("%1 type %2 id %3").arg(path).arg(int(c->DataType())).arg(c->RawID());
        if (auto f = AsFolder(c)) {
            line += QStringLiteral(" count %1 folders %2 total %3").arg(f->Count()).arg(f->FolderCount()).arg(f->TotalCount());
            Tree << line;
            Walk(f, path, Paths, Tree);
        } else {
            Tree << line;
        }
    }
}

Loaded Load(TempHome& Home, int Workers)
{
    WorkersScope workers(Workers);
    Home.Dialogs->Boxes.clear();
    TRecordingHotkeys keys;
    Loaded out;
    {
        TVekMainFile main(nullptr, QStringLiteral("anna"), QString(), QString());
        main.HotkeyRegistrar = &keys;
        const std::thread::id here = std::this_thread::get_id();
        // (Folders built apart and dropped leave their own lines: the file is cleared.)
        int dropped = 0;
        main.OnLog = [&out, &dropped, here](const QString& Text, int) {
            EXPECT_EQ(std::this_thread::get_id(), here);
            if (Text.startsWith(QStringLiteral("The folders built apart"))) {
                out.ReadAgain = true;
                dropped = 3;
                return;
            }
            if (dropped > 0 && (Text.startsWith(QStringLiteral("Clear")) || Text == QStringLiteral("Warning: Clear on Load"))) {
                --dropped;
                return;
            }
            out.Log << QString(Text).replace(QRegularExpression(QStringLiteral("damaged-[0-9-]+")),
                                             QStringLiteral("damaged-X"));
        };
        // The program's own callbacks, as it sets them, each checked to run on this thread
        // (as the program refreshes floating toolbars: an item shown anew).
        std::vector<TCustomVekData*> refreshed;
        main.OnUpdateFloat = [&refreshed, here](TCustomVekData* Item) {
            EXPECT_EQ(std::this_thread::get_id(), here);
            refreshed.push_back(Item);
        };
        main.OnCountChange = [here](TCustomVekData*) { EXPECT_EQ(std::this_thread::get_id(), here); };
        main.OnFreeData = [here](TCustomVekData*) { EXPECT_EQ(std::this_thread::get_id(), here); };
        main.OnDeleteNode = [here](TCustomVekData*) { EXPECT_EQ(std::this_thread::get_id(), here); };
        main.OnFileModified = [here](TCustomVekFile*, bool) { EXPECT_EQ(std::this_thread::get_id(), here); };
        main.SetDocumentsPath(Home.Docs());
        main.LoadFromXML(QString());
        TCustomVekFile* file = main.MainFile();
        std::unordered_map<const void*, QString> paths;
        paths[file] = QStringLiteral("file");
        Walk(file, QStringLiteral("file"), paths, out.Tree);
        out.Tree.prepend(QStringLiteral("file count %1 folders %2 total %3")
                             .arg(file->Count())
                             .arg(file->FolderCount())
                             .arg(file->TotalCount()));
        for (const auto& [item, path] : paths) {
            const int id = static_cast<const TCustomVekData*>(item)->RawID();
            if (id >= 0) {
                TCustomVekData* found = file->FindByID(id);
                out.Numbers << QStringLiteral("%1 finds %2").arg(id).arg(found ? paths[found] : QStringLiteral("nothing"));
            }
        }
        out.Numbers.sort();
        for (int i = 0; i < main.AutoList.Count(); ++i) {
            const TStringData* e = main.AutoList.GetItem(i);
            out.Autotexts << e->Value.ToString() + QStringLiteral(" -> ") + paths[e->Data];
        }
        for (const auto& [key, item] : keys.Keys)
            out.Hotkeys << QStringLiteral("%1 -> %2").arg(key).arg(paths[item]);
        // (Not the items dropped since: a file moved aside.)
        for (TCustomVekData* item : refreshed)
            if (const auto at = paths.find(item); at != paths.end())
                out.Refreshed << at->second;
        out.Refreshed.sort();
        out.NextID = file->NextID();
        out.Modified = file->Modified();
        // From the first folder on: the file's own fields take the time the document is
        // written.
        const QString document = PhraseDocumentText(file);
        const qsizetype folders = document.indexOf(QStringLiteral("<folder>"));
        out.Document = folders >= 0 ? document.mid(folders) : QString();
        main.HotkeyRegistrar = nullptr;
    }
    for (const RecordingDialogs::Box& b : Home.Dialogs->Boxes)
        out.Boxes << QString(b.Text).replace(QRegularExpression(QStringLiteral("damaged-[0-9-]+")),
                                             QStringLiteral("damaged-X"));
    return out;
}

void ExpectSame(const Loaded& Ordered, const Loaded& Apart)
{
    EXPECT_EQ(Ordered.Tree, Apart.Tree);
    EXPECT_EQ(Ordered.Numbers, Apart.Numbers);
    EXPECT_EQ(Ordered.Autotexts, Apart.Autotexts);
    EXPECT_EQ(Ordered.Hotkeys, Apart.Hotkeys);
    // (Items dropped for a second read may have left their place to the items of that
    // read: who was shown anew then says nothing.)
    if (!Apart.ReadAgain) {
        EXPECT_EQ(Ordered.Refreshed, Apart.Refreshed);
    }
    EXPECT_EQ(Ordered.Log, Apart.Log);
    EXPECT_EQ(Ordered.Boxes, Apart.Boxes);
    EXPECT_EQ(Ordered.NextID, Apart.NextID);
    EXPECT_EQ(Ordered.Modified, Apart.Modified);
    EXPECT_TRUE(Ordered.Document == Apart.Document) << "the documents differ";
}

// A library of some 20 MB of document: top-level folders with subfolders, separators and
// variables, abbreviations and hotkeys (some the same in several folders), a picture.
QByteArray MakeLibrary(TempHome& Home)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    TVekMainFile main(nullptr, QStringLiteral("anna"), QString(), QString());
    main.SetDocumentsPath(Home.Docs());
    main.LoadFromXML(QString());
    TCustomVekFile* file = main.MainFile();
    // (Long texts: a document of some 20 MB in few items.)
    const QString text = QStringLiteral("Dear customer, thank you for your letter. ").repeated(120);
    for (int i = 0; i < 24; ++i) {
        TCustomVekFolder* folder = AddFolder(file, QStringLiteral("Folder %1").arg(i));
        TCustomVekFolder* sub = AddFolder(folder, QStringLiteral("Sub %1").arg(i));
        for (int j = 0; j < 60; ++j) {
            TCustomVekFolder* parent = j % 3 == 0 ? sub : folder;
            TVekPhrase* p = AddPhrase(parent, QStringLiteral("Phrase %1-%2").arg(i).arg(j), text + QString::number(j),
                                      j % 10 == 0 ? QStringLiteral("same%1").arg(j) : QStringLiteral("ab%1x%2").arg(i).arg(j));
            if (j % 7 == 0)
                p->SetHotkey(TExShortcut(0x4000 + j));
            if (i == 3 && j == 5)
                p->SetData(QStringLiteral("with a picture"), QString(), QString(), &image, nullptr, QStringLiteral(".png"),
                           QString(), QString());
        }
        folder->Add(VekDataTypes::Separator, QString(), QString(), true);
        folder->Add(VekDataTypes::Variable, QStringLiteral("Variable %1").arg(i), QString(), true);
    }
    AddPhrase(file, QStringLiteral("At the top"), QStringLiteral("top"), QStringLiteral("top"));
    EXPECT_TRUE(main.AcceptChanges(false, false));
    auto zip = TPhraseArchive::OpenFile(Home.DefaultFile(), ScramblerKey);
    EXPECT_TRUE(zip);
    return zip ? zip->ReadEntry(QStringLiteral("phrases.phr")) : QByteArray();
}

// A document of an older version (its values entity-escaped, not in base64) of some
// 17 MB in folders, with abbreviations and hotkeys (and dates, which a load would take
// from the clock without them).
QString OldDocument()
{
    const QString filler = QStringLiteral("Thank you for your letter &amp; the fourth. ").repeated(48);
    const QString dates = QStringLiteral("<createdate>46000,5</createdate>\r\n<modified>46001,25</modified>\r\n");
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<version>0</version>\r\n");
    int id = 2;
    for (int f = 0; f < 24; ++f) {
        xml += QStringLiteral("<folder><description>Folder %1</description>\r\n<id>%2</id>\r\n").arg(f).arg(id++) + dates;
        for (int p = 0; p < 170; ++p)
            xml += (QStringLiteral("<phrase><description>P %1-%2</description>\r\n<id>%3</id>\r\n") + dates +
                    QStringLiteral("<autotext>%4</autotext>\r\n<shortcut>%5</shortcut>\r\n<text>%6</text>\r\n</phrase>\r\n"))
                       .arg(f)
                       .arg(p)
                       .arg(id++)
                       .arg(p % 9 == 0 ? QStringLiteral("same") : QStringLiteral("o%1x%2").arg(f).arg(p))
                       .arg(p % 13 == 0 ? 0x4100 + p : 0)
                       .arg(filler);
        xml += QStringLiteral("</folder>\r\n");
    }
    return xml + QStringLiteral("</phrases>\r\n");
}

// (Without its byte-order mark.)
QString DocumentText(const QByteArray& Bytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
}

// The library file again, its document replaced (its other entries kept).
void StoreDocument(TempHome& Home, const QByteArray& Stored, const QString& Document)
{
    auto old = TPhraseArchive::OpenBytes(Stored, ScramblerKey);
    ASSERT_TRUE(old);
    auto out = TPhraseArchive::Create(ScramblerKey);
    for (const QString& name : old->EntryNames()) {
        const QByteArray bytes =
            name == QStringLiteral("phrases.phr")
                ? QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(Document.utf16()), Document.size() * 2)
                : old->ReadEntry(name);
        ASSERT_TRUE(out->AddEntry(name, bytes));
    }
    for (const QString& f : QDir(Home.Docs()).entryList({QStringLiteral("*.phr")}, QDir::Files))
        QFile::remove(Home.Docs() + f);
    ASSERT_TRUE(WriteAll(Home.DefaultFile(), out->Finish()));
}

}  // namespace

TEST(DetachedFolders, AFileLoadsAsAnOrderedReadMakesIt)
{
    TempHome home;
    const QByteArray document = MakeLibrary(home);
    ASSERT_GT(document.size(), TDetachedFolders::MinimumBytes);
    const QByteArray stored = ReadAll(home.DefaultFile());
    const QString text = DocumentText(document);
    // The fifth top-level folder, and the one after the picture's.
    auto nthFolder = [&text](int n) {
        qsizetype at = text.indexOf(QStringLiteral("\r\n<folder>"));
        for (int i = 0; i < n && at >= 0; ++i) {
            // The next one at the top: after the matching end of this one.
            int depth = 0;
            qsizetype p = at + 2;
            do {
                const qsizetype open = text.indexOf(QStringLiteral("<folder>"), p);
                const qsizetype close = text.indexOf(QStringLiteral("</folder>"), p);
                if (open >= 0 && open < close) {
                    ++depth;
                    p = open + 8;
                } else {
                    --depth;
                    p = close + 9;
                }
            } while (depth > 0);
            at = text.indexOf(QStringLiteral("\r\n<folder>"), p);
        }
        return at + 2 + 8;  // after its opening tag
    };
    struct Case {
        const char* Name;
        std::function<QString(QString)> Change;
        bool ReadAgain;  // the folders built apart are dropped
        bool Damaged;    // the file is moved aside with the reader's error
    };
    const std::vector<Case> cases = {
        {"as saved", [](QString t) { return t; }, false, false},
        // An old document's version inside a folder: that folder's build gives up, and
        // the file is read again in order.
        {"a version inside a folder",
         [&](QString t) { return t.insert(nthFolder(4), QStringLiteral("<version>3</version>\r\n")); }, true, false},
        // A comment: the folder is read where it stands, after the ones before it.
        {"a comment inside a folder",
         [&](QString t) { return t.insert(nthFolder(5), QStringLiteral("<!-- <folder> -->\r\n")); }, false, false},
        // A tag inside a tag: the "<folder>" in it is no tag of its own.
        {"a tag written into another",
         [&](QString t) { return t.insert(nthFolder(6), QStringLiteral("<info <folder>x</info>\r\n")); }, false, false},
        // Damaged documents: the same error as an ordered read gives.
        {"a mismatched tag in a folder",
         [&](QString t) { return t.insert(nthFolder(7), QStringLiteral("<phrase></folder>\r\n")); }, true, true},
        {"a folder left open",
         [](QString t) { return t.replace(t.lastIndexOf(QStringLiteral("</folder>")), 9, QStringLiteral("</phrase>")); },
         true, true},
        // An older document: its descriptions are set as a user would set them, and
        // shown anew.
        {"an older document", [](QString) { return OldDocument(); }, false, false},
        {"a damaged end",
         [](QString t) { return t.replace(t.lastIndexOf(QStringLiteral("</phrases>")), 10, QStringLiteral("</phrasex>")); },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString changed = c.Change(text);
        StoreDocument(home, stored, changed);
        const Loaded ordered = Load(home, 0);
        StoreDocument(home, stored, changed);
        const Loaded apart = Load(home, 3);
        ExpectSame(ordered, apart);
        EXPECT_FALSE(ordered.ReadAgain);
        EXPECT_EQ(apart.ReadAgain, c.ReadAgain);
        if (c.Damaged) {
            ASSERT_EQ(ordered.Boxes.size(), 1);
            EXPECT_TRUE(ordered.Log.filter(QStringLiteral("XML Parsing Error")).size() == 1) << ordered.Log.join('\n').toStdString();
        } else {
            EXPECT_GT(ordered.Tree.size(), 1500);
            EXPECT_GT(ordered.Hotkeys.size(), 200);
            EXPECT_TRUE(ordered.Boxes.isEmpty());
        }
    }
}
