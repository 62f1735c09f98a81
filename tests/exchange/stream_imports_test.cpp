// XML item files (".gtx") and command files (".da", ".dat"): what the import folder
// holds after the dispatcher parsed their phrase XML.

#include "ImportTestSupport.h"

#include "exchange/CommandFileImport.h"
#include "exchange/ItemXmlImport.h"
#include "input/ExShortcuts.h"

#include <QRegularExpression>
#include <QtEndian>
#include <zlib.h>

namespace {

// A ZIP archive with one stored entry, written byte by byte as the other tool writes it.
QByteArray StoredZip(const QByteArray& Name, const QByteArray& Data)
{
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(Data.constData()), uInt(Data.size())));
    auto u16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray& b, quint32 v) { u16(b, quint16(v & 0xFFFF)), u16(b, quint16(v >> 16)); };
    QByteArray local("PK\x03\x04", 4);
    u16(local, 10), u16(local, 0), u16(local, 0), u16(local, 0), u16(local, 0);
    u32(local, crc), u32(local, quint32(Data.size())), u32(local, quint32(Data.size()));
    u16(local, quint16(Name.size())), u16(local, 0);
    local += Name + Data;
    QByteArray central("PK\x01\x02", 4);
    u16(central, 20), u16(central, 10), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
    u32(central, crc), u32(central, quint32(Data.size())), u32(central, quint32(Data.size()));
    u16(central, quint16(Name.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
    u32(central, 0), u32(central, 0);
    central += Name;
    QByteArray end("PK\x05\x06", 4);
    u16(end, 0), u16(end, 0), u16(end, 1), u16(end, 1);
    u32(end, quint32(central.size())), u32(end, quint32(local.size())), u16(end, 0);
    return local + central + end;
}

const char* const GtxFile =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<GhostTyper>\r\n"
    "<Folder><Caption>Mail &amp; more &copy; &#65;</Caption>\r\n"
    " <ItemText><Caption>Sig</Caption><Abbreviation>sig</Abbreviation><Hotkey>Ctrl+S</Hotkey>"
    "<SendSeparatorKey>false</SendSeparatorKey>"
    "<Variables><VariableText><Caption>name</Caption><DefaultValue>x</DefaultValue></VariableText></Variables>"
    "<Content>Hi %Name%, {$date dd.mm.yyyy} {$key ctrl+c}{$key f10,2}{$key abc} {$loop 3}x{$endloop} "
    "{$execute notepad, a.txt}{$cliptext 1}{$NoReturn}{$other} {#clear}</Content></ItemText>\r\n"
    " <ItemText><Caption>Pick</Caption>"
    "<Variables><VariableList><Caption>my list</Caption><Value>1</Value><Value1>one</Value1><Value2>two</Value2>"
    "</VariableList></Variables><Content>%my list%!</Content></ItemText>\r\n"
    " <ItemHyperlink><Caption>Web</Caption><URL>http://example.org</URL></ItemHyperlink>\r\n"
    " <ItemEMail><Caption>Mail</Caption><EMail>a@b.c</EMail></ItemEMail>\r\n"
    " <ItemRTFText><Caption>Rich</Caption><Content>{\\rtf1 plain}</Content></ItemRTFText>\r\n"
    "</Folder>\r\n"
    "</GhostTyper>\r\n";

const char* const DaFile =
    "<?xml version=\"1.0\"?>\n"
    "<DirectAccess><Groups>\n"
    "<Group description=\"Work\"><Confirm>2</Confirm>\n"
    " <Command description=\"sig\"><ObjectType>1</ObjectType><Target>Hi #Clip() #Input(\"a\",\"b\")</Target>"
    "<Abbreviation>sig</Abbreviation><Confirm>True</Confirm></Command>\n"
    " <Command><Text>Site</Text><ObjectType>3</ObjectType><Target>#Clip()</Target></Command>\n"
    " <Command description=\"Mail\"><ObjectType>4</ObjectType><MailTo>a@b.c</MailTo><MailSubject>Hi</MailSubject></Command>\n"
    " <Command description=\"Run\"><ObjectType>2</ObjectType><Target>notepad</Target></Command>\n"
    " <Command description=\"Uses\"><ObjectType>x</ObjectType><Target>#Autotext(sig) and #Autotext(sig) "
    "#Date(dd.mm.yyyy{+1d}) #Key(ctrl c) #Key(return x:3) #Key(a b) #Env(HOME) #| #ToUpper(a) #nothing #Cur(</Target></Command>\n"
    " <Group description=\"Inner\"><Command description=\"deep\"><ObjectType>1</ObjectType><Target>{#x}</Target></Command></Group>\n"
    "</Group>\n"
    "<Other><Command description=\"skipped\"/></Other>\n"
    "</Groups></DirectAccess>\n";

} // namespace

TEST_F(ImportTest, ItemXmlFile)
{
    TCustomVekFolder* f = Import(QStringLiteral("items.gtx"), GtxFile);
    ASSERT_TRUE(f);
    EXPECT_EQ(Tree(f), (QStringList{
                           "Mail & more &copy; A/",
                           "  Sig [sig] = Hi {#formeditbox -text name -def x -single}, {#datetime -f dd.mm.yyyy} "
                           "{#CTRL -chars c}{#F10 -count 2}{#NONE -chars abc} {#loop x -count 3} "
                           "{#run \"notepad\" \"a.txt\"}{#insertclipboard}{$other} {#asc 123}#clear}",
                           "  Pick = {#insert ##my_list}!",
                           "  Pick Variables/",
                           "    one [##my_list] = one",
                           "    two [##my_list] = two",
                           "  Web = {#url http://example.org}",
                           "  Mail = {#mail a@b.c}",
                           "  Rich =  rtf:{\\rtf1 plain}",
                       }));
    auto* folder = static_cast<TCustomVekFolder*>(f->FirstChild());
    auto* sig = static_cast<TVekData*>(folder->FirstChild());
    EXPECT_EQ(sig->Hotkey(), TextToHotkey(QStringLiteral("Ctrl+S")));
    EXPECT_NE(sig->Hotkey(), 0);
    EXPECT_TRUE(Host.Errors.isEmpty()) << Host.Errors.join(u'\n').toStdString();
}

TEST_F(ImportTest, ItemXmlRtfInZip)
{
    bool ok = false;
    const QString zipped = AnsiToString(StoredZip("ItemRTFText.rtf", "{\\rtf1 zipped}"));
    EXPECT_EQ(UnzipGTXRTF(zipped, ok), QStringLiteral("{\\rtf1 zipped}"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(UnzipGTXRTF(QStringLiteral("{\\rtf1 as is}"), ok), QStringLiteral("{\\rtf1 as is}"));
    EXPECT_TRUE(ok);
    UnzipGTXRTF(QStringLiteral("PK broken"), ok);
    EXPECT_FALSE(ok);
    UnzipGTXRTF(AnsiToString(StoredZip("Other.rtf", "x")), ok);
    EXPECT_FALSE(ok);
}

TEST_F(ImportTest, ItemXmlBrokenFiles)
{
    // Truncated inside an item: what was read stays, the open elements are closed and
    // the message names the file.
    QByteArray truncated(GtxFile);
    truncated.truncate(truncated.indexOf("<ItemHyperlink>") + 30);
    TCustomVekFolder* f = Import(QStringLiteral("cut.gtx"), truncated);
    ASSERT_TRUE(f);
    EXPECT_EQ(Tree(f).size(), 7);
    ASSERT_EQ(Host.Errors.size(), 1);
    EXPECT_EQ(Host.Errors[0], QStringLiteral("File incomplete: cut.gtx"));

    // Nothing but an unclosed declaration and stray closing tags: no folder stays.
    Host.Errors.clear();
    const int before = Lib.File->Count();
    EXPECT_EQ(Import(QStringLiteral("empty.gtx"), "<?xml?></a></b><Caption>x"), nullptr);
    EXPECT_EQ(Lib.File->Count(), before);
    EXPECT_EQ(Host.Balloons, QList<int>{887});

    // Nesting without end is refused before it can exhaust the stack.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<Folder>";
    EXPECT_EQ(Import(QStringLiteral("deep.gtx"), deep), nullptr);
    ASSERT_EQ(Host.Errors.size(), 1);
    EXPECT_TRUE(Host.Errors[0].contains(QStringLiteral("deep.gtx")));
    EXPECT_EQ(Lib.File->Count(), before);
}

TEST_F(ImportTest, CommandFile)
{
    TCustomVekFolder* f = Import(QStringLiteral("cmds.da"), DaFile);
    ASSERT_TRUE(f);
    QStringList tree = Tree(f);
    // The generated autotext of "#Autotext(sig)" carries a random number.
    static const QRegularExpression key(QStringLiteral("##sig_(\\d+)"));
    const QRegularExpressionMatch m = key.match(tree.join(u'\n'));
    ASSERT_TRUE(m.hasMatch());
    const int n = m.captured(1).toInt();
    EXPECT_GE(n, 10);
    EXPECT_LE(n, 100008);
    const QString k = m.captured(0);
    EXPECT_EQ(tree, (QStringList{
                        "Work/",
                        "  sig [sig|" + k + "] = Hi {#insertclipboard} {#input -head a -def b}",
                        "  Site = {#url {#insertclipboard}}",
                        "  Mail = {#mail -to a@b.c -subject Hi}",
                        "  Run = {#run notepad}",
                        "  Uses = {#insert " + k + "} and {#insert " + k + "} {#datetime -f dd.mm.yyyy -s +1d} "
                        "{#CTRL -chars c} {#ENTER -count 3} {#NONE -chars ab} {#env %HOME%} {#cursor} "
                        "{#uppercase a} #nothing #Cur(",
                        "  Inner/",
                        "    deep = {#asc 123}#x}",
                    }));
    auto* work = static_cast<TCustomVekFolder*>(f->FirstChild());
    EXPECT_TRUE(work->AutoPaste());
    EXPECT_EQ(work->LeftAutoCharsMode(), 2);
    EXPECT_EQ(work->RightAutoCharsMode(), 2);
    auto* sig = static_cast<TVekData*>(work->FirstChild());
    EXPECT_FALSE(sig->AutoPaste());
}

TEST_F(ImportTest, CommandFileSecondLayout)
{
    TCustomVekFolder* f = Import(QStringLiteral("texts.dat"),
                                 "<Texts><Group description=\"G\"><Text description=\"t\"><target>a\n\nb #Clip()</target>"
                                 "</Text><Text description=\"typed\"><ObjectType>1</ObjectType><Target>x</Target></Text>"
                                 "</Group></Texts>");
    ASSERT_TRUE(f);
    EXPECT_EQ(Tree(f), (QStringList{"G/", "  t = a\r\nb {#insertclipboard}", "  typed = x"}));
}

TEST_F(ImportTest, CommandFileErrorsNameTheFile)
{
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Says;
    } cases[] = {
        {"tags.da", "<DirectAccess>\n<Groups>\n<Group></Command>\n</Groups>", "tags.da, line 3, column"},
        {"nogroups.da", "<DirectAccess><Groups><Other/></Groups></DirectAccess>", "nogroups.da holds no group"},
        {"binary.dat", QByteArray("\x00\x01\x02<\xFF", 5), "binary.dat, line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Host.Errors.clear();
        const int before = Lib.File->Count();
        EXPECT_EQ(Import(QString::fromLatin1(c.Name), c.Bytes), nullptr);
        ASSERT_EQ(Host.Errors.size(), 1);
        EXPECT_TRUE(Host.Errors[0].startsWith(QString::fromLatin1(c.Says))) << Host.Errors[0].toStdString();
        EXPECT_EQ(Lib.File->Count(), before);
    }
}

TEST_F(ImportTest, ResolveImportedInsertsKeys)
{
    TCustomVekFolder* folder = Lib.Folder(Lib.File, QStringLiteral("in"));
    TVekPhrase* target = Lib.Phrase(folder, QStringLiteral("my sig"), QStringLiteral("ms"));
    TVekPhrase* user = Lib.Phrase(Lib.Folder(folder, QStringLiteral("sub")), QStringLiteral("user"));
    user->SetData(QStringLiteral("a {#insert my sig} b"), {}, {}, nullptr, nullptr, {}, {}, {});
    ResolveImportedInserts(folder, {QStringLiteral("my sig")}, [](int N) { return N - 1; });
    EXPECT_EQ(target->Autotext(), QStringLiteral("ms|##mysig_100008"));
    EXPECT_EQ(user->GetPlainText(false), QStringLiteral("a {#insert ##mysig_100008} b"));
}
