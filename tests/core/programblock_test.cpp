#include "core/FTLanguage.h"
#include "core/ProgramBlock.h"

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
