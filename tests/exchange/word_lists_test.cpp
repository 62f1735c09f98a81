// The word processor's AutoCorrect and AutoText lists as phrases, from fixture files in
// the formats the word processors write.

#include "ImportTestSupport.h"

#include "exchange/WordLists.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace word_lists_test {

// A ZIP archive of the given entries, written by Python's zipfile module.
void MakeZip(const QString& Path, const QMap<QString, QString>& Entries)
{
    QJsonObject o;
    for (auto it = Entries.begin(); it != Entries.end(); ++it)
        o.insert(it.key(), it.value());
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json,sys,zipfile\n"
                            "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                            "for k,v in json.loads(sys.argv[2]).items(): z.writestr(k, v.encode('utf-8'))\n"
                            "z.close()"),
             Path, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QString BlockList(const QStringList& Blocks)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<block-list:block-list xmlns:block-list=\"http://openoffice.org/2001/block-list\">") +
           Blocks.join(QString()) + QStringLiteral("</block-list:block-list>");
}

QString Block(const QString& Abbreviation, const QString& Name, const QString& Package = QString())
{
    QString b = QStringLiteral("<block-list:block block-list:abbreviated-name=\"%1\"").arg(Abbreviation);
    if (!Package.isEmpty())
        b += QStringLiteral(" block-list:package-name=\"%1\"").arg(Package);
    return b + QStringLiteral(" block-list:name=\"%1\"/>").arg(Name);
}

QString OdfContent(const QString& Paragraphs)
{
    return QStringLiteral("<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>") +
           Paragraphs + QStringLiteral("</office:text></office:body></office:document-content>");
}

QString DocPart(const QString& Name, const QString& Gallery, const QStringList& Paragraphs)
{
    QString body;
    for (const QString& p : Paragraphs)
        body += QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(p);
    return QStringLiteral("<w:docPart><w:docPartPr><w:name w:val=\"%1\"/><w:category><w:name w:val=\"General\"/>"
                          "<w:gallery w:val=\"%2\"/></w:category></w:docPartPr><w:docPartBody>%3</w:docPartBody></w:docPart>")
        .arg(Name, Gallery, body);
}

QString Glossary(const QStringList& Parts)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:glossaryDocument "
                          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docParts>") +
           Parts.join(QString()) + QStringLiteral("</w:docParts></w:glossaryDocument>");
}

// HOME and XDG_CONFIG_HOME pointed at a folder of the test, as they were afterwards.
class TProfileHome {
public:
    explicit TProfileHome(const QString& Home)
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            fSaved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv("HOME", Home.toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~TProfileHome()
    {
        for (const TSaved& s : fSaved)
            s.Set ? qputenv(s.Name, s.Value) : qunsetenv(s.Name);
    }
    TProfileHome(const TProfileHome&) = delete;
    TProfileHome& operator=(const TProfileHome&) = delete;

private:
    struct TSaved {
        const char* Name;
        bool Set;
        QByteArray Value;
    };
    QList<TSaved> fSaved;
};

class WordListTest : public ImportTest {
protected:
    QString Zip(const QString& Name, const QMap<QString, QString>& Entries)
    {
        const QString path = Dir.filePath(Name);
        MakeZip(path, Entries);
        return path;
    }
    TWordListImport Words{Lib.Main, Host, &Passes};
};

} // namespace word_lists_test
using namespace word_lists_test;

TEST_F(WordListTest, AutoCorrectEntriesBecomePrivatePhrasesTypedByTheirName)
{
    const QString dat = Zip(QStringLiteral("acor_en-US.dat"),
                            {{QStringLiteral("DocumentList.xml"),
                              BlockList({Block(QStringLiteral("teh"), QStringLiteral("the")),
                                         Block(QStringLiteral("(c)"), QStringLiteral("©")),
                                         Block(QStringLiteral("a|b"), QStringLiteral("alternatives")),
                                         Block(QStringLiteral(".*tion"), QStringLiteral("pattern")),
                                         Block(QStringLiteral("fmt"), QStringLiteral("*")),
                                         Block(QStringLiteral("brace"), QStringLiteral("{#date}"))})}});
    EXPECT_EQ(ReadAutoCorrectList(dat).size(), 3);

    Host.Answer = false; // keep duplicates
    // Writer's own replacement is left alone here (the Writer tests switch it off).
    TCustomVekFolder* f = Words.ImportWordAutoCorrect(Lib.File, false, false, false, dat);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Description(), QStringLiteral("AutoCorrect"));
    EXPECT_EQ(Tree(f), (QStringList{QStringLiteral("the [teh] = the"), QStringLiteral("© [(c)] = ©"),
                                    QStringLiteral("{#date} [brace] = {#asc 123}#date}")}));
    EXPECT_FALSE(f->ShowInPopup());
    EXPECT_TRUE(f->AutotextActive());
    EXPECT_EQ(Host.Selected, f);
    ASSERT_EQ(Host.Reports.size(), 1);
    EXPECT_EQ(Host.Reports.first().FileName, QStringLiteral("AutoCorrect"));
    EXPECT_EQ(Host.Reports.first().Imported, 3);
    EXPECT_EQ(Host.Questions, (QList<int>{875}));
    EXPECT_TRUE(Host.Warnings.isEmpty());
    EXPECT_TRUE(Passes.Calls.isEmpty());

    // Asked to remove duplicates: the pass runs on the new folder against the library.
    TCustomVekFolder* again = Words.ImportWordAutoCorrect(Lib.File, true, false, true, dat);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Passes.Calls, (QStringList{QStringLiteral("dups AutoCorrect excl AutoCorrect scope ") + Lib.Main.Description()}));
    EXPECT_EQ(Host.Disabled, 0);
}

TEST_F(WordListTest, AutoTextFromTemplatesAndGroupsKeepsEntriesOfFiveCharactersOrMore)
{
    const QString dotx = Zip(QStringLiteral("Normal.dotx"),
                             {{QStringLiteral("word/glossary/document.xml"),
                               Glossary({DocPart(QStringLiteral("Greeting"), QStringLiteral("autoTxt"),
                                                 {QStringLiteral("Dear Sir,"), QStringLiteral("thank you.")}),
                                         DocPart(QStringLiteral("Four"), QStringLiteral("autoTxt"), {QStringLiteral("abcd")}),
                                         DocPart(QStringLiteral("Five"), QStringLiteral("autoTxt"), {QStringLiteral("abcde")}),
                                         DocPart(QStringLiteral("Cover"), QStringLiteral("coverPg"), {QStringLiteral("A cover page")})})},
                              {QStringLiteral("word/document.xml"), QStringLiteral("<w:document/>")}});
    QList<TWordListEntry> entries = ReadAutoTextEntries(dotx);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].Name, QStringLiteral("Greeting"));
    EXPECT_EQ(entries[0].Value, QStringLiteral("Dear Sir,\r\nthank you."));
    EXPECT_EQ(entries[1].Name, QStringLiteral("Five"));

    const QString bau = Zip(QStringLiteral("mytexts.bau"),
                            {{QStringLiteral("BlockList.xml"),
                              BlockList({Block(QStringLiteral("SG"), QStringLiteral("Signature"), QStringLiteral("SG")),
                                         Block(QStringLiteral("X"), QStringLiteral("Missing"), QStringLiteral("X"))})},
                             {QStringLiteral("SG/content.xml"),
                              OdfContent(QStringLiteral("<text:p>Kind<text:s text:c=\"2\"/>regards<text:line-break/>Anna</text:p>"
                                                        "<text:p>Team</text:p>"))}});
    entries = ReadAutoTextEntries(bau);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].Name, QStringLiteral("Signature"));
    EXPECT_EQ(entries[0].Value, QStringLiteral("Kind  regards\r\nAnna\r\nTeam"));

    // Writer reads its own groups first: with a profile of this test's, never the user's
    // (nor another test run's, whose LibreOffice the job would find on the same pipe).
    const TProfileHome home(Dir.path());
    TCustomVekFolder* f = Words.ImportWordAutoText(Lib.File, true, false, dotx);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Description(), QStringLiteral("AutoText"));
    EXPECT_EQ(Tree(f), (QStringList{QStringLiteral("Greeting = Dear Sir,\r\nthank you."), QStringLiteral("Five = abcde")}));
}

TEST_F(WordListTest, NothingUsableLeavesNoFolderAndSaysSo)
{
    const QString dat = Zip(QStringLiteral("acor_xx.dat"),
                            {{QStringLiteral("DocumentList.xml"), BlockList({Block(QStringLiteral("f"), QStringLiteral("*"))})}});
    const int before = Lib.File->Count();
    EXPECT_EQ(Words.ImportWordAutoCorrect(Lib.File, false, false, false, dat), nullptr);
    EXPECT_EQ(Lib.File->Count(), before);
    EXPECT_EQ(Host.Balloons, (QList<int>{887}));
    EXPECT_EQ(Host.Selected, Lib.File);
}

TEST_F(WordListTest, BadFilesGetAnErrorAndNoFolder)
{
    const QString entities = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">"
                                            "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                            "<block-list:block-list xmlns:block-list=\"http://openoffice.org/2001/block-list\">"
                                            "<block-list:block block-list:abbreviated-name=\"pw\" block-list:name=\"&e;&b;\"/>"
                                            "</block-list:block-list>");
    struct Case {
        const char* Name;
        QString File;
        const char* Message;
    };
    const Case cases[] = {
        {"binary list", WriteFile(QStringLiteral("MSO1033.acl"), QByteArray(64, '\1')), "binary word-processor file"},
        {"not a zip", WriteFile(QStringLiteral("acor_de.dat"), "PK\3\4 cut short"), "cannot be read"},
        {"no list inside", Zip(QStringLiteral("empty.dat"), {{QStringLiteral("other.xml"), QStringLiteral("<x/>")}}), "DocumentList.xml"},
        {"doctype", Zip(QStringLiteral("evil.dat"), {{QStringLiteral("DocumentList.xml"), entities}}), "DOCTYPE"},
        {"broken xml", Zip(QStringLiteral("broken.dat"), {{QStringLiteral("DocumentList.xml"), QStringLiteral("<a><b></a>")}}), "broken.dat"},
    };
    const int before = Lib.File->Count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Host.Errors.clear();
        EXPECT_EQ(Words.ImportWordAutoCorrect(Lib.File, false, false, false, c.File), nullptr);
        ASSERT_EQ(Host.Errors.size(), 1);
        EXPECT_TRUE(Host.Errors[0].contains(QLatin1String(c.Message))) << Host.Errors[0].toStdString();
        EXPECT_EQ(Lib.File->Count(), before);
    }
    // AutoText: templates and groups go through the same checks.
    const QString glossary = QStringLiteral("word/glossary/document.xml");
    const QString evilGlossary = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE w [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                                "<w:glossaryDocument xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                                "<w:docParts>") +
                                 DocPart(QStringLiteral("Secret"), QStringLiteral("autoTxt"), {QStringLiteral("&e; and more")}) +
                                 QStringLiteral("</w:docParts></w:glossaryDocument>");
    const QString cutGlossary = Glossary({DocPart(QStringLiteral("Greeting"), QStringLiteral("autoTxt"), {QStringLiteral("Dear Sir,")})});
    const Case autoText[] = {
        {"binary template", WriteFile(QStringLiteral("Normal.dot"), "\xD0\xCF\x11\xE0"), ".dotx"},
        {"template that is no zip", WriteFile(QStringLiteral("Cut.dotx"), "PK\3\4 cut short"), "cannot be read"},
        {"template with a DOCTYPE", Zip(QStringLiteral("Evil.dotx"), {{glossary, evilGlossary}}), "DOCTYPE"},
        {"template with broken xml", Zip(QStringLiteral("Broken.dotm"), {{glossary, cutGlossary.left(cutGlossary.size() / 2)}}), "Broken.dotm"},
        {"group with a DOCTYPE", Zip(QStringLiteral("evil.bau"), {{QStringLiteral("BlockList.xml"), entities}}), "DOCTYPE"},
    };
    for (const Case& c : autoText) {
        SCOPED_TRACE(c.Name);
        Host.Errors.clear();
        EXPECT_EQ(Words.ImportWordAutoText(Lib.File, false, false, c.File), nullptr);
        ASSERT_EQ(Host.Errors.size(), 1);
        EXPECT_TRUE(Host.Errors[0].contains(QLatin1String(c.Message))) << Host.Errors[0].toStdString();
        EXPECT_FALSE(Host.Errors[0].contains(QLatin1String("root:"))); // nothing of the named file came in
        EXPECT_EQ(Lib.File->Count(), before);
    }
    EXPECT_EQ(Host.Disabled, 0);
}

TEST_F(WordListTest, TheListOfTheUsersLanguageIsFound)
{
    const TProfileHome home(Dir.path());
    const QString folder = Dir.filePath(QStringLiteral(".config/libreoffice/4/user/autocorr"));
    QDir().mkpath(folder);
    MakeZip(folder + QStringLiteral("/acor_de.dat"), {{QStringLiteral("DocumentList.xml"), BlockList({})}});
    MakeZip(folder + QStringLiteral("/acor_en-US.dat"), {{QStringLiteral("DocumentList.xml"), BlockList({})}});
    EXPECT_EQ(FindAutoCorrectList(QStringLiteral("en-US")), folder + QStringLiteral("/acor_en-US.dat"));
    EXPECT_EQ(FindAutoCorrectList(QStringLiteral("de_AT")), folder + QStringLiteral("/acor_de.dat"));
    // A language without a list falls back on en-US, as LibreOffice does.
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/share/autocorr/acor_fr.dat"))) {
        EXPECT_EQ(FindAutoCorrectList(QStringLiteral("fr-FR")), folder + QStringLiteral("/acor_en-US.dat"));
    }
    // XDG_CONFIG_HOME, where it is set, holds the profile.
    const QString other = Dir.filePath(QStringLiteral("xdg"));
    QDir().mkpath(other + QStringLiteral("/libreoffice/4/user/autocorr"));
    MakeZip(other + QStringLiteral("/libreoffice/4/user/autocorr/acor_de.dat"),
            {{QStringLiteral("DocumentList.xml"), BlockList({})}});
    qputenv("XDG_CONFIG_HOME", other.toUtf8());
    EXPECT_EQ(FindAutoCorrectList(QStringLiteral("de")), other + QStringLiteral("/libreoffice/4/user/autocorr/acor_de.dat"));
}

// Under LANG=C (the locale names no language) the list is the one LibreOffice itself
// uses: its document language, its interface language, else en-US; the import then
// needs no file dialog.
TEST_F(WordListTest, TheCLocaleFallsBackOnLibreOfficesLanguages)
{
    const TProfileHome home(Dir.path());
    const QString user = Dir.filePath(QStringLiteral(".config/libreoffice/4/user"));
    QDir().mkpath(user + QStringLiteral("/autocorr"));
    for (const char* tag : {"en-US", "fr", "pt-BR", "nl-NL"})
        MakeZip(user + QStringLiteral("/autocorr/acor_") + QLatin1String(tag) + QStringLiteral(".dat"),
                {{QStringLiteral("DocumentList.xml"),
                  BlockList({Block(QStringLiteral("teh"), QStringLiteral("the (") + QLatin1String(tag) + u')')})}});
    const auto item = [](const char* Path, const char* Name, const char* Value) {
        return QStringLiteral("<item oor:path=\"%1\"><prop oor:name=\"%2\" oor:op=\"fuse\"><value>%3</value></prop></item>")
            .arg(QLatin1String(Path), QLatin1String(Name), QLatin1String(Value));
    };
    struct Case {
        QStringList items; // the profile's settings; none: no profile written yet
        const char* list;
    } cases[] = {
        {{}, "en-US"},
        {{item("/org.openoffice.Setup/L10N", "ooLocale", "fr-FR")}, "fr"},
        {{item("/org.openoffice.Setup/L10N", "ooLocale", "fr-FR"),
          item("/org.openoffice.Office.Linguistic/General", "UILocale", "nl-NL")}, "nl-NL"},
        {{item("/org.openoffice.Office.Linguistic/General", "UILocale", "nl-NL"),
          item("/org.openoffice.Office.Linguistic/General", "DefaultLocale", "pt-BR")}, "pt-BR"},
        {{item("/org.openoffice.Setup/L10N", "ooLocale", "sw-TZ")}, "en-US"},
        {{item("/org.openoffice.Office.Linguistic/General", "DefaultLocale", "")}, "en-US"},
    };
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    for (const Case& c : cases) {
        QFile::remove(user + QStringLiteral("/registrymodifications.xcu"));
        if (!c.items.isEmpty()) {
            QFile f(user + QStringLiteral("/registrymodifications.xcu"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
                                   "xmlns:oor=\"http://openoffice.org/2001/registry\">%1</oor:items>")
                        .arg(c.items.join(u'\n'))
                        .toUtf8());
        }
        const QString expected = user + QStringLiteral("/autocorr/acor_") + QLatin1String(c.list) + QStringLiteral(".dat");
        EXPECT_EQ(FindAutoCorrectList(), expected) << c.items.join(u' ').toStdString();
        Host.ChosenFile = QStringLiteral("/nonexistent/chosen.dat");
        Host.ChooserExt.clear();
        TCustomVekFolder* f = Words.ImportWordAutoCorrect(Lib.File, false, false, false);
        EXPECT_TRUE(Host.ChooserExt.isEmpty()) << "no file dialog";
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->Count(), 1);
        EXPECT_EQ(static_cast<TVekPhrase*>(f->FirstChild())->GetPlainText(false),
                  QStringLiteral("the (") + QLatin1String(c.list) + u')');
        f->Delete(false);
    }
    QLocale::setDefault(saved);
}
