#include "core/FTLanguage.h"
#include "core/GenFuncU.h"
#include "core/ProgramBlock.h"
#include "core/VekDialogs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

TEST(ProgramBlock, UnitsStartInOrderAndEndInReverse)
{
    QStringList trace;
    TUnitSequence units;
    for (const char* name : {"FTLanguage", "Logger", "VekDialogsU"}) {
        const QString n = QString::fromLatin1(name);
        units.Add(n, [&trace, n] { trace << QStringLiteral("init ") + n; },
                  [&trace, n] { trace << QStringLiteral("final ") + n; });
    }
    units.Add(QStringLiteral("GenFuncU"), {});
    EXPECT_EQ(units.Names(), (QStringList{QStringLiteral("FTLanguage"), QStringLiteral("Logger"),
                                          QStringLiteral("VekDialogsU"), QStringLiteral("GenFuncU")}));
    units.InitializeAll();
    units.InitializeAll(); // each unit starts once
    units.FinalizeAll();
    units.FinalizeAll();
    EXPECT_EQ(trace, (QStringList{QStringLiteral("init FTLanguage"), QStringLiteral("init Logger"),
                                  QStringLiteral("init VekDialogsU"), QStringLiteral("final VekDialogsU"),
                                  QStringLiteral("final Logger"), QStringLiteral("final FTLanguage")}));
}

TEST(ProgramBlock, TheLanguageOfTheUserIsChosenWhenTheFileHasIt)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("phrlang.lng")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0\tEnglish|10000:9;Deutsch|20000:7;\n10831\trunning\n20831\tl\xC3\xA4uft\n");
    f.close();
    const QLocale saved;
    const struct {
        QLocale::Language language;
        const char* text;
    } cases[] = {
        {QLocale::German, "l\xC3\xA4uft"},
        {QLocale::English, "running"},
        {QLocale::Italian, "running"}, // not in the file: the first listed
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.language));
        TProgramBlock::LoadLanguageFile(dir.path() + u'/');
        EXPECT_EQ(FTLanguage().TranslateStr(831), QString::fromUtf8(c.text)) << c.text;
    }
    QLocale::setDefault(saved);
    FTLanguage().SetSource(QString());
}

TEST(ProgramBlock, TheDialogButtonsAndTheListWordFollowTheLanguage)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("phrlang.lng")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0\tEnglish|10000:9;Deutsch|20000:7;\n10082\tand\n10811\t&Yes\n10816\t&Help\n"
            "20082\t und \n20811\t&Ja\n20816\t&Hilfe\n");
    f.close();
    const QLocale saved;
    const struct {
        QLocale::Language language;
        const char *yes, *help, *andWord;
    } cases[] = {
        {QLocale::German, "&Ja", "&Hilfe", " und "}, // blanks around the text are not doubled
        {QLocale::English, "&Yes", "&Help", " and "},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.language));
        TProgramBlock::LoadLanguageFile(dir.path() + u'/');
        EXPECT_EQ(DlgButtonCaption(1), QString::fromUtf8(c.yes));
        EXPECT_EQ(DlgButtonCaption(6), QString::fromUtf8(c.help));
        EXPECT_EQ(ListAndWord(), QString::fromUtf8(c.andWord));
    }
    // Without a language file (reported) the English defaults come back.
    QStringList reports;
    TFTLanguage::SetErrorHandler([&reports](const QString& Text) { reports << Text; });
    TProgramBlock::LoadLanguageFile(dir.path() + QStringLiteral("/missing/"));
    TFTLanguage::SetErrorHandler({});
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(DlgButtonCaption(1), QString());
    EXPECT_EQ(ListAndWord(), QStringLiteral(" and "));
    QLocale::setDefault(saved);
    FTLanguage().SetSource(QString());
}
