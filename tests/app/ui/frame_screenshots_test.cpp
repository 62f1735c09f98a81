// The README's pictures of the editor frames: rendered only with QUILLET_SCREENSHOT_DIR
// set, under a real X server (scripts/screenshots.sh).

#include "../../model/ModelTestSupport.h"

#include "app/RtfDocument.h"
#include "app/ui/frames/PhraseFrame.h"
#include "app/ui/frames/VarFrame.h"
#include "input/ExShortcuts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTextDocument>

namespace {

void Shoot(QWidget& W, const QString& Dir, const char* Name)
{
    W.resize(640, 420);
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    QTest::qWait(200);
    EXPECT_TRUE(W.grab().save(QDir(Dir).filePath(QLatin1String(Name))));
}

TEST(FrameScreenshots, PhraseAndVariableFrames)
{
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("Kind regards"), QStringLiteral("kr|regs"));
    QTextDocument doc;
    LoadRtfIntoDocument(doc, QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Kind regards,\\par \\pard{\\b Anna Example}\\par "
        "\\pard{\\i Team lead, Example Ltd.}\\par \\pard{\\pntext\\'B7\\tab}{\\*\\pn\\pnlvlblt}Phone +1 555 0100\\par "
        "{\\pntext\\'B7\\tab}{\\field{\\*\\fldinst{HYPERLINK \"https://example.org\"}}{\\fldrslt example.org}}\\par }"));
    p->SetData(DocumentToPlainText(doc), DocumentToRtf(doc), QString(), nullptr, nullptr, QString(), QString(),
               QString());
    p->SetLeftAutoCharsMode(2);
    p->SetRightAutoCharsMode(2);
    TPhraseFrame phrase;
    phrase.LoadData(p, VekUpdateTypes::All);
    phrase.SetCountMode(1);
    Shoot(phrase, dir, "phrase-frame.png");

    auto* v = static_cast<TVekVariable*>(lib.File->Add(VekDataTypes::Variable, QStringLiteral("Invoice number"),
                                                         QString(), true));
    v->SetValue(1042);
    v->SetIncrement(1);
    v->SetAutotext(QStringLiteral("inv#"));
    v->SetHotkey(hkCtrl | hkAlt | 'N');
    v->SetAllowedApps(QStringLiteral("libreoffice"));
    TVarFrame var;
    var.LoadData(v, VekUpdateTypes::All);
    Shoot(var, dir, "variable-frame.png");
}

}  // namespace
