// Snipwright libraries written by an outside writer (Python's plistlib): opened as a
// phrase file and saved back, imported into folders, exported from a folder, and bad
// input that must never cost the stored library.
#include "ImportTestSupport.h"

#include "../model/phrfile_util.h"
#include "exchange/Export.h"
#include "exchange/ImportStream.h"
#include "exchange/SWLibrary.h"
#include "model/SWConvert.h"
#include "model/SWItems.h"

#include <QProcess>

using namespace phrfile_test;

namespace sw_library_test {

// Runs a Python script with arguments; answers its exit code, output in Out.
int RunPython(const char* Script, const QStringList& Args, QString* Out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(Script)} + Args);
    if (!p.waitForFinished(30000))
        return -1;
    if (Out)
        *Out = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

const char* const kWriteLibrary = R"PY(
import plistlib, sys, datetime
u = lambda n: 'AAAAAAAA-0000-0000-0000-%012d' % n
lib = {
  'snippetsSW2': [
    {'abbreviation': 'sig', 'label': 'Signature', 'plainText': 'Best regards,\n%key:tab%%clipboard',
     'abbreviationMode': 0, 'uuidString': u(1), 'creationDate': datetime.datetime(2010, 3, 30, 10, 3, 17),
     'modificationDate': datetime.datetime(2011, 1, 2, 3, 4, 5), 'snippetType': 0, 'flags': 7},
    {'abbreviation': 'adr', 'label': 'Address', 'plainText': 'Main St 1', 'abbreviationMode': 2,
     'uuidString': u(2), 'snippetType': 1, 'extraInfo': {'RTF': '{\\rtf1 Main St 1}'}},
    {'abbreviation': 'rt', 'label': 'RichOnly', 'plainText': 'rich', 'snippetType': 1,
     'richText': b'\x00\x01\x02', 'uuidString': u(3)},
    {'abbreviation': 'orph', 'plainText': 'Orphan text\nsecond line', 'uuidString': u(4), 'abbreviationMode': 1},
    {'abbreviation': 5, 'label': ['odd'], 'plainText': {'x': 1}, 'snippetType': 'abc', 'uuidString': u(5),
     'abbreviationMode': 'x'},
    {'plainText': 'no uuid at all'},
  ],
  'groupsSW2': [
    {'groupName': 'Mail', 'expandAfterMode': 0, 'suggestAbbreviations': 1, 'uuidString': 'G1',
     'snippetUUIDs': [u(1), u(2), u(1)], 'colorIndex': 3},
    {'name': 'Other & <more>', 'expandAfterMode': 2, 'suggestAbbreviations': 0, 'uuidString': 'G2',
     'snippetUUIDs': [u(3), u(5), 'MISSING'], 'expanderExceptionsMode': 3},
    {'groupName': 'Any', 'expandAfterMode': 1, 'snippetUUIDs': []},
  ],
  'version': 2, 'prefs': {'sound': True},
}
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(lib, f)
)PY";

// Checks a saved library: it parses, the header came back, every group's UUIDs name
// snippets, the snippets' UUIDs are unique, and what the outside writer put there.
const char* const kCheckSaved = R"PY(
import plistlib, sys, datetime
with open(sys.argv[1], 'rb') as f:
    raw = f.read()
assert raw.startswith(b'\xef\xbb\xbf<?xml'), raw[:40]
lib = plistlib.loads(raw[3:])
assert lib['version'] == 2 and lib['prefs'] == {'sound': True}, lib.keys()
snips = {s['uuidString']: s for s in lib['snippetsSW2']}
assert len(snips) == len(lib['snippetsSW2']), 'duplicate uuids'
for g in lib['groupsSW2']:
    for x in g.get('snippetUUIDs', []):
        assert x in snips, (g['name'], x)
groups = {g['name']: g for g in lib['groupsSW2']}
mail = groups['Mail']
assert mail['expandAfterMode'] == 0 and mail['suggestAbbreviations'] == 1 and mail['colorIndex'] == 3, mail
assert mail['uuidString'] == 'G1'
other = groups['Other & <more>']
assert other['expandAfterMode'] == 2 and other['expanderExceptionsMode'] == 3, other
sig = snips['AAAAAAAA-0000-0000-0000-000000000001']
assert sig['plainText'] == 'Best regards,\n%key:tab%%clipboard', repr(sig['plainText'])
assert sig['flags'] == 7 and sig['abbreviationMode'] == 0 and sig['abbreviation'] == 'sig'
assert sig['creationDate'] == datetime.datetime(2010, 3, 30, 10, 3, 17), sig['creationDate']
assert sig["modificationDate"] == datetime.datetime(2011, 1, 2, 3, 4, 5), sig["modificationDate"]
adr = snips['AAAAAAAA-0000-0000-0000-000000000002']
assert adr['abbreviationMode'] == 2 and adr['extraInfo']['RTF'] == '{\\rtf1 Main St 1}' and adr['snippetType'] == 1
rt = snips['AAAAAAAA-0000-0000-0000-000000000003']
assert rt['richText'] == b'\x00\x01\x02' and 'extraInfo' not in rt, rt
print(len(lib['groupsSW2']), len(lib['snippetsSW2']))
)PY";

struct TLibraryHome {
    explicit TLibraryHome(TempHome& Home)
    {
        Main.SetDocumentsPath(Home.Docs());
        Main.OnSaveFailed = [this](TCustomVekFile*, const QString& Reason) { SaveFailures << Reason; };
        Main.LoadFromXML(QString());
    }
    // Opens the library at Path as a phrase file of the library.
    TCustomVekFile* Open(const QString& Path)
    {
        auto* f = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, "sw", QString(), true));
        EXPECT_EQ(f->SetLocation(Path, VekFileTypes::Local, true), slSet);
        return f;
    }
    QStringList SaveFailures;
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
};

class SWLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallSWLibrary();
        SWSaveLossQuestion() = [this](TCustomVekFile*, const QString& Losses) {
            Questions << Losses;
            return Answer;
        };
    }
    void TearDown() override
    {
        SWSaveLossQuestion() = nullptr;
        SetSWLibraryHandlers(nullptr, nullptr);
        SetSnipwrightImportReader(nullptr);
    }
    QString WriteLibrary()
    {
        QDir().mkpath(Home.Docs());
        const QString path = Home.Docs() + QStringLiteral("lib.snipwright");
        QString out;
        EXPECT_EQ(RunPython(kWriteLibrary, {path}, &out), 0) << out.toStdString();
        return path;
    }
    TempHome Home;
    QStringList Questions;
    bool Answer = true;
};

TSWData* Snippet(TCustomVekData* Item) { return dynamic_cast<TSWData*>(Item); }

}  // namespace sw_library_test
using namespace sw_library_test;

TEST_F(SWLibraryTest, OutsideLibraryOpensAsPhraseFileAndSavesBackWhole)
{
    const QString path = WriteLibrary();
    TLibraryHome lib(Home);
    TCustomVekFile* f = lib.Open(path);
    ASSERT_EQ(f->BlockReason(), 0);
    EXPECT_EQ(f->Description(), QStringLiteral("Snipwright File"));
    ASSERT_EQ(ChildNames(f), QStringList({"Mail", "Other & <more>", "Any", "Orphan text  second line",
                                          "no uuid at all"}));

    auto* mail = dynamic_cast<TSWGroup*>(f->FirstChild());
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->RightAutoCharsMode(), 7);
    EXPECT_FALSE(mail->AutoPaste());
    EXPECT_EQ(mail->UUID(), QStringLiteral("G1"));
    EXPECT_EQ(f->FindByUUID(QStringLiteral("g1")), mail);
    ASSERT_EQ(ChildNames(mail), QStringList({"Signature", "Address"})); // a UUID listed twice adds once
    TSWData* sig = Snippet(mail->FirstChild());
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->PlainText(), QStringLiteral("Best regards,\r\n{#TAB}{#insertclipboard}"));
    EXPECT_EQ(sig->Autotext(), QStringLiteral("sig"));
    EXPECT_TRUE(sig->CaseSensitive());
    EXPECT_EQ(FormatISODateTime(sig->CreateDate()), QStringLiteral("2010-03-30T10:03:17Z"));
    EXPECT_EQ(FormatISODateTime(sig->ModDate()), QStringLiteral("2011-01-02T03:04:05Z"));
    EXPECT_TRUE(sig->ExtraXML().contains(QStringLiteral("<key>flags</key>")));
    EXPECT_EQ(lib.Main.Find(QStringLiteral("sig")), sig);
    TSWData* adr = Snippet(sig->NextData());
    EXPECT_TRUE(adr->AutoCase());
    EXPECT_FALSE(adr->CaseSensitive());
    EXPECT_EQ(adr->ViewMode(), 1);
    EXPECT_EQ(adr->IconIndex(), 67);
    EXPECT_EQ(adr->RichText(), QStringLiteral("{\\rtf1 Main St 1}"));

    auto* other = dynamic_cast<TSWGroup*>(mail->NextData());
    EXPECT_EQ(other->RightAutoCharsMode(), 1);
    EXPECT_TRUE(other->AutoPaste());
    EXPECT_FALSE(other->Active());
    ASSERT_EQ(other->Count(), 2);
    TSWData* rt = Snippet(other->FirstChild());
    EXPECT_FALSE(rt->Supported()); // rich text without RTF cannot be edited here
    EXPECT_TRUE(rt->ExtraXML().contains(QStringLiteral("richText")));
    TSWData* odd = Snippet(rt->NextData());
    EXPECT_EQ(odd->ViewMode(), 0);
    EXPECT_EQ(odd->Autotext(), QStringLiteral("5"));
    EXPECT_EQ(dynamic_cast<TSWGroup*>(other->NextData())->RightAutoCharsMode(), 2); // mode 1 leaves the default
    // Snippets in no group stand under the file; one without any UUID gets one.
    EXPECT_EQ(Snippet(f->LastChild())->UUID().size(), 36);

    // An ordinary phrase added to a group is written with a fresh UUID that its group
    // names too; nothing of it is changed.
    TVekPhrase* p = AddPhrase(mail, QStringLiteral("Plain one"), QStringLiteral("Hi {#TAB}"), QStringLiteral("hi"));
    ASSERT_TRUE(lib.Main.AcceptChanges(false, false)) << lib.SaveFailures.join(u'\n').toStdString();
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(p->DataType(), VekDataTypes::Phrase);
    QString out;
    ASSERT_EQ(RunPython(kCheckSaved, {path}, &out), 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("3 7"));
    const QByteArray saved = ReadAll(path);
    EXPECT_TRUE(saved.contains("<string>Hi %key:tab%</string>"));
    EXPECT_TRUE(saved.contains("<dict><key>prefs</key>")) << saved.left(300).toStdString();

    // The saved library loads again to the same tree.
    TLibraryHome again(Home);
    TCustomVekFile* g = again.Open(path);
    EXPECT_EQ(ChildNames(g), ChildNames(f));
    EXPECT_EQ(Snippet(again.Main.Find(QStringLiteral("sig")))->PlainText(), sig->PlainText());
}

TEST_F(SWLibraryTest, SaveThatWouldLoseItemsAsksAndNeverChangesTheTree)
{
    const QString path = WriteLibrary();
    TLibraryHome lib(Home);
    TCustomVekFile* f = lib.Open(path);
    auto* mail = static_cast<TCustomVekFolder*>(f->FirstChild());
    mail->Add(VekDataTypes::Variable, QStringLiteral("counter"), QString(), true);
    TCustomVekFolder* sub = AddFolder(mail, QStringLiteral("Sub"));
    AddPhrase(sub, QStringLiteral("Run"), QStringLiteral("{#run editor}"));
    const QByteArray stored = ReadAll(path);

    Answer = false;
    EXPECT_FALSE(lib.Main.AcceptChanges(false, false));
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_EQ(Questions[0], QStringLiteral("1 variable(s) are left out\n"
                                           "1 folder(s) inside folders become groups of their own\n"
                                           "1 macro command(s) have no Snipwright code and are written as plain text"));
    EXPECT_TRUE(f->Modified());
    EXPECT_EQ(ReadAll(path), stored);
    EXPECT_EQ(mail->Count(), 4);

    Answer = true;
    EXPECT_TRUE(lib.Main.AcceptChanges(false, false));
    EXPECT_EQ(Questions.size(), 2);
    EXPECT_EQ(mail->Count(), 4);
    EXPECT_EQ(sub->ParentData(), mail);
    // The same losses are not asked about again.
    mail->SetDescription(QStringLiteral("Mail 2"));
    EXPECT_TRUE(lib.Main.AcceptChanges(false, false));
    EXPECT_EQ(Questions.size(), 2);
}

TEST_F(SWLibraryTest, TwoUsersSavingTheSameLibraryKeepBothTheirChanges)
{
    const QString path = WriteLibrary();
    TLibraryHome anna(Home), ben(Home);
    TCustomVekFile* a = anna.Open(path);
    TCustomVekFile* b = ben.Open(path);
    auto* aMail = static_cast<TCustomVekFolder*>(a->FirstChild());
    auto* bMail = static_cast<TCustomVekFolder*>(b->FirstChild());
    // Anna adds a snippet, changes one and deletes another, and saves first.
    auto* added = static_cast<TSWData*>(aMail->Add(VekDataTypes::SWData, QStringLiteral("From Anna"), QString(), true));
    added->SetData(QStringLiteral("anna's text"), QString());
    added->SetAutotext(QStringLiteral("ann"));
    Snippet(aMail->FirstChild())->SetData(QStringLiteral("changed by Anna"), QString());
    Snippet(aMail->LastChild()->PrevData())->Delete(false); // Address
    ASSERT_TRUE(anna.Main.AcceptChanges(false, false));
    // Ben, who read the library before, adds one of his own and saves.
    auto* his = static_cast<TSWData*>(bMail->Add(VekDataTypes::SWData, QStringLiteral("From Ben"), QString(), true));
    his->SetData(QStringLiteral("ben's text"), QString());
    ASSERT_TRUE(ben.Main.AcceptChanges(false, false)) << ben.SaveFailures.join(u'\n').toStdString();
    EXPECT_EQ(ChildNames(bMail), QStringList({"Signature", "From Anna", "From Ben"}));
    EXPECT_EQ(Snippet(bMail->FirstChild())->PlainText(), QStringLiteral("changed by Anna"));
    EXPECT_EQ(ben.Main.Find(QStringLiteral("ann")), bMail->FirstChild()->NextData());
    // Both changes are in the stored library.
    TLibraryHome carl(Home);
    EXPECT_EQ(ChildNames(static_cast<TCustomVekFolder*>(carl.Open(path)->FirstChild())),
              QStringList({"Signature", "From Anna", "From Ben"}));
}

TEST_F(SWLibraryTest, ASnippetChangedAndMovedThereTakesItsNewPlaceHere)
{
    const QString path = WriteLibrary();
    TLibraryHome anna(Home), ben(Home);
    TCustomVekFile* a = anna.Open(path);
    TCustomVekFile* b = ben.Open(path);
    // Anna changes "RichOnly" and moves it from the second group to the end of the first.
    auto* aMail = static_cast<TCustomVekFolder*>(a->FirstChild());
    auto* aOther = static_cast<TCustomVekFolder*>(aMail->NextData());
    TCustomVekData* rich = aOther->FirstChild();
    ASSERT_EQ(rich->Description(), QStringLiteral("RichOnly"));
    Snippet(rich)->SetData(QStringLiteral("moved by Anna"), QString());
    aOther->Remove(rich);
    ASSERT_TRUE(aMail->InsertAfter(aMail->LastChild(), rich, false));
    ASSERT_TRUE(anna.Main.AcceptChanges(false, false));
    // Ben changes nothing of it and saves an unrelated change.
    auto* bMail = static_cast<TCustomVekFolder*>(b->FirstChild());
    auto* bOther = static_cast<TCustomVekFolder*>(bMail->NextData());
    bOther->SetDescription(QStringLiteral("Renamed by Ben"));
    ASSERT_TRUE(ben.Main.AcceptChanges(false, false)) << ben.SaveFailures.join(u'\n').toStdString();
    EXPECT_EQ(ChildNames(bMail), ChildNames(aMail));
    EXPECT_FALSE(ChildNames(bOther).contains(QStringLiteral("RichOnly")));
    EXPECT_EQ(Snippet(bMail->LastChild())->PlainText(), QStringLiteral("moved by Anna"));
}

TEST_F(SWLibraryTest, BadLibrariesAreNeverOverwritten)
{
    QDir().mkpath(Home.Docs());
    struct TBad {
        const char* Name;
        QByteArray Bytes;
        int Block;
    };
    const TBad bad[] = {
        {"broken.snipwright", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>snippetsSW2</key><array>", 2},
        {"notplist.snipwright", "<?xml version=\"1.0\"?><html><body/></html>", 2},
    };
    for (const TBad& b : bad) {
        const QString path = Home.Docs() + QLatin1String(b.Name);
        ASSERT_TRUE(WriteAll(path, b.Bytes));
        TLibraryHome lib(Home);
        TCustomVekFile* f = lib.Open(path);
        EXPECT_EQ(f->BlockReason(), b.Block) << b.Name;
        EXPECT_EQ(f->Count(), 0);
        EXPECT_EQ(f->InsertNew(nullptr, VekDataTypes::SWGroup, QStringLiteral("x"), QString(), true), nullptr);
        lib.Main.AcceptChanges(true, false);
        EXPECT_EQ(ReadAll(path), b.Bytes) << b.Name;
    }

    // Missing arrays and a library written on one line without a document type.
    const QString path = Home.Docs() + QStringLiteral("bare.snipwright");
    ASSERT_TRUE(WriteAll(path, "<plist version=\"1.0\"><dict><key>other</key><string>x</string><key>snippetsSW2</key>"
                               "<array><dict><key>abbreviation</key><string>bb</string><key>plainText</key>"
                               "<string>bare</string></dict></array></dict></plist>"));
    TLibraryHome lib(Home);
    TCustomVekFile* f = lib.Open(path);
    EXPECT_EQ(f->BlockReason(), 0);
    ASSERT_EQ(ChildNames(f), QStringList({"bare"}));
    EXPECT_EQ(Snippet(f->FirstChild())->Autotext(), QStringLiteral("bb"));
}

TEST_F(SWLibraryTest, FailedWriteAnswersFalseAndKeepsTheOldLibrary)
{
    const QString path = WriteLibrary();
    TLibraryHome lib(Home);
    TCustomVekFile* f = lib.Open(path);
    const QByteArray stored = ReadAll(path);
    QString big;
    for (int i = 0; i < 20000; ++i)
        big += QChar(0x4E00 + (i * 7919) % 20000);
    // Characters XML 1.0 forbids are dropped, so other programs can read the library.
    AddPhrase(static_cast<TCustomVekFolder*>(f->FirstChild()), QStringLiteral("big\x01"), big);

    const bool accepted = UnderFileSizeLimit(16 * 1024, [&] { return lib.Main.AcceptChanges(false, false); });

    EXPECT_FALSE(accepted);
    EXPECT_TRUE(f->Modified());
    EXPECT_FALSE(lib.SaveFailures.isEmpty());
    EXPECT_EQ(ReadAll(path), stored);
    EXPECT_TRUE(lib.Main.AcceptChanges(false, false));
    QString out;
    EXPECT_EQ(RunPython("import plistlib,sys; l=plistlib.load(open(sys.argv[1],'rb')); "
                        "print([s['label'] for s in l['snippetsSW2'] if s['label'].startswith('big')])",
                        {path}, &out),
              0)
        << out.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("['big']"));
}

class SWImportTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        InstallSWLibrary();
    }
    void TearDown() override { SetSnipwrightImportReader(nullptr); }
};

TEST_F(SWImportTest, GroupsBecomeFoldersWithTheirExpandModes)
{
    const QString path = Dir.filePath(QStringLiteral("lib.snipwright"));
    QString out;
    ASSERT_EQ(RunPython(kWriteLibrary, {path}, &out), 0) << out.toStdString();
    TCustomVekFolder* folder = Dispatcher.DoImport(path, Lib.File, nullptr, QString(), true, false, false);
    ASSERT_TRUE(folder) << Host.Errors.join(u'\n').toStdString();
    EXPECT_EQ(Tree(folder), QStringList({"Mail/",
                                         "  Signature [sig] = Best regards,\r\n{#TAB}{#insertclipboard}",
                                         "  Address [adr] = Main St 1",
                                         "Other & <more>/",
                                         "  RichOnly [rt] = rich",
                                         "  odd [5] = x1",
                                         "Any/",
                                         "Orphan text  second line [orph] = Orphan text\r\nsecond line",
                                         "no uuid at all = no uuid at all"}));
    struct TMode {
        const char* Folder;
        int Left, Right;
    };
    for (const TMode& m : {TMode{"Mail", 2, 7}, TMode{"Other & <more>", 2, 1}, TMode{"Any", 2, 2}}) {
        auto* f = static_cast<TCustomVekFolder*>(folder->FindFolder(QString::fromUtf8(m.Folder), nullptr, false, false));
        ASSERT_TRUE(f) << m.Folder;
        EXPECT_EQ(f->LeftAutoCharsMode(), m.Left) << m.Folder;
        EXPECT_EQ(f->RightAutoCharsMode(), m.Right) << m.Folder;
        for (TCustomVekData* c = f->FirstChild(); c; c = c->NextData())
            EXPECT_EQ(static_cast<TVekData*>(c)->RightAutoCharsMode(), m.Right) << m.Folder;
    }
    auto* sig = dynamic_cast<TVekPhrase*>(Lib.Main.Find(QStringLiteral("sig")));
    ASSERT_TRUE(sig);
    EXPECT_TRUE(sig->CaseSensitive());
    EXPECT_TRUE(sig->RichTextField().isEmpty()); // imported snippets are plain phrases
}

TEST_F(SWImportTest, OutsideTextNeverRunsAndEmptyUUIDsAreKeys)
{
    TImportStream stream;
    QBuffer buffer;
    buffer.setData(QByteArray("<plist><dict><key>snippetsSW2</key><array>"
                              "<dict><key>label</key><string>Named</string><key>uuidString</key><string>X</string></dict>"
                              "<dict><key>plainText</key><string>{#run rm} %clipboard</string></dict>"
                              "</array><key>groupsSW2</key><array><dict><key>groupName</key><string>G</string>"
                              "<key>snippetUUIDs</key><array><string></string><string></string></array></dict>"
                              "</array></dict></plist>"));
    ImportSWLibrary(buffer, QStringLiteral("x.snipwright"), stream);
    stream.ParseInto(Lib.File);
    // The snippet without UUID is found by its empty key, once; the named one follows.
    EXPECT_EQ(Tree(Lib.File), QStringList({"G/",
                                           "  {#asc 123}#run rm} {#insertclipboard} = {#asc 123}#run rm} "
                                           "{#insertclipboard}",
                                           "Named = Named"}))
        << Tree(Lib.File).join(u'\n').toStdString();
}

TEST_F(SWImportTest, ExportWritesOneDictPerAlternative)
{
    TCustomVekFolder* folder = Lib.Folder(Lib.File, QStringLiteral("A & B <c>"));
    folder->SetRightAutoCharsMode(2);
    TVekPhrase* p = Lib.Phrase(folder, QStringLiteral("Both"), QStringLiteral("a|b"));
    p->SetData(QStringLiteral("x{#ENTER}"), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    p->SetCaseSensitive(true);
    Lib.Phrase(folder, QStringLiteral("None"));
    Lib.Folder(folder, QStringLiteral("Skipped"));
    const QString path = Dir.filePath(QStringLiteral("out.snipwright"));
    WriteAll(path, ExportSWGroupBytes(folder));
    QString out;
    ASSERT_EQ(RunPython("import plistlib,sys; l=plistlib.load(open(sys.argv[1],'rb')); g=l['groupInfo']; "
                        "print(g['groupName'], g['expandAfterMode'], "
                        "[(s['abbreviation'], s['label'], s['plainText'], s['abbreviationMode'], s['flags']) "
                        "for s in l['snippetsSW2']])",
                        {path}, &out),
              0)
        << out.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("A & B <c> 1 [('a', 'Both', 'x%key:enter%', 0, 0), "
                                            "('b', 'Both', 'x%key:enter%', 0, 0)]"));
}
