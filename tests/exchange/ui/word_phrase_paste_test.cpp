// A word processor phrase made by the real LibreOffice Writer from a rich phrase: its
// document holds the phrase's text, and typing its abbreviation into an editor pastes
// it with its formatting (as HTML, beside its text). LibreOffice runs with a profile of its own (XDG_CONFIG_HOME).

#include "SimRoad.h"

#include "exchange/WriterBridge.h"
#include "exchange/ui/WordDocument.h"
#include "macros/OfficeDocuments.h"

#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(WordProcessorPhrase, KeepsItsContentAsAWriterDocumentAndIsPastedAsRichText)
{
    if (!WriterUnavailableReason().isEmpty())
        GTEST_SKIP() << WriterUnavailableReason().toStdString() << " (scripts/install-deps.sh --tests installs it)";
    QTemporaryDir config, dir;
    const bool saved = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    TSimRoad t;
    TVekPhrase* p = t.Phrase(QStringLiteral("wpp"), QString());
    p->SetData(QStringLiteral("Bold words"), QStringLiteral("{\\rtf1\\ansi {\\b Bold} words\\par}"), QString(), nullptr,
               nullptr, QString(), QString(), QString());
    QString error;
    ASSERT_TRUE(PhraseToWordDocument(p, error)) << error.toStdString();
    // The phrase holds the document alone, Writer's own, with the phrase's formatted text.
    EXPECT_EQ(p->ViewMode(), 4);
    EXPECT_TRUE(p->GetPlainText(false).isEmpty());
    EXPECT_TRUE(p->RichTextField().isEmpty());
    ASSERT_TRUE(IsWriterDocument(p->OLEBytes()));
    const QString odt = dir.filePath(QStringLiteral("phrase.odt"));
    {
        QFile out(odt);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(p->OLEBytes());
    }
    const TDocumentText back = ReadWordDocument(odt);
    ASSERT_TRUE(back.Ok()) << back.Error.toStdString();
    EXPECT_EQ(back.Text.trimmed(), QStringLiteral("Bold words"));
    EXPECT_TRUE(back.Html.contains(QStringLiteral("<b>Bold</b>"))) << back.Html.toStdString();

    // Typed, it goes through the clipboard with its formatting.
    t.Start();
    const HWND editor = t.Editor();
    t.TypeSlowly(QStringLiteral("wpp "));
    EXPECT_EQ(t.Sim.WindowText(editor), QStringLiteral("Bold words "));
    const QString html = t.Sim.Clipboard().MimeData()->html();
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Bold</b>"))) << html.toStdString();

    saved ? qputenv("XDG_CONFIG_HOME", old) : qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
