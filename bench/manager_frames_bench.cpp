// The manager's editor frames: selecting items of other kinds in turn (the frame of
// the item left is saved, the next one loaded), showing a phrase of 100 KB of rich
// text, and one key typed into that phrase's editor.

#include "BenchApp.h"

#include "app/RtfDocument.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/frames/PhraseFrame.h"
#include "input/MainWnd.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <benchmark/benchmark.h>

namespace {

// About Size characters of text in paragraphs, every third word bold.
QString RichText(int Size)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain, bold;
    bold.setFontWeight(QFont::Bold);
    int written = 0;
    for (int w = 0; written < Size; ++w) {
        const QString word = QStringLiteral("word%1 ").arg(w);
        c.insertText(word, w % 3 == 0 ? bold : plain);
        written += int(word.size());
        if (w % 40 == 39)
            c.insertBlock();
    }
    return DocumentToRtf(doc);
}

struct TManagerBench {
    TvekMWnd4 W;
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
    TCustomVekFolder* Folder = nullptr;
    TVekPhrase* Rich = nullptr;
    TVekPhrase* Plain = nullptr;
    TCustomVekData* Var = nullptr;
    std::unique_ptr<TManagerWindow> M;

    TManagerBench()
    {
        BenchApp();
        auto* file = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, QStringLiteral("file"), QString(), false));
        Folder = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, QStringLiteral("folder"), QString(), true));
        Rich = static_cast<TVekPhrase*>(Folder->Add(VekDataTypes::Phrase, QStringLiteral("rich"), QString(), true));
        const QString rtf = RichText(100 * 1024);
        QTextDocument doc;
        LoadRtfIntoDocument(doc, rtf);
        Rich->SetData(DocumentToPlainText(doc), rtf, QString(), nullptr, nullptr, QString(), QString(), QString());
        Plain = static_cast<TVekPhrase*>(Folder->Add(VekDataTypes::Phrase, QStringLiteral("plain"), QString(), true));
        Plain->SetData(QStringLiteral("by the way"), QString(), QString(), nullptr, nullptr, QString(), QString(),
                       QString());
        Var = Folder->Add(VekDataTypes::Variable, QStringLiteral("counter"), QString(), true);
        W.PhraseData = &Main;
        M = std::make_unique<TManagerWindow>();
        M->AttachPhraseData(&W);
        M->resize(900, 600);
        M->show();
    }
    ~TManagerBench()
    {
        M.reset();
        W.PhraseData = nullptr;
    }
};

void BM_SwitchPlainPhraseVariableFolder(benchmark::State& State)
{
    TManagerBench b;
    TCustomVekData* items[] = {b.Plain, b.Var, b.Folder};
    int i = 0;
    for (auto _ : State) {
        b.M->SelectItem(items[i++ % 3]);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SwitchPlainPhraseVariableFolder)->Unit(benchmark::kMillisecond);

void BM_ShowRichPhraseOf100KB(benchmark::State& State)
{
    TManagerBench b;
    for (auto _ : State) {
        b.M->SelectItem(b.Rich);
        b.M->grab();
        State.PauseTiming();
        b.M->SelectItem(b.Plain);
        State.ResumeTiming();
    }
}
BENCHMARK(BM_ShowRichPhraseOf100KB)->Unit(benchmark::kMillisecond);

void BM_KeyTypedIntoRichPhraseOf100KB(benchmark::State& State)
{
    TManagerBench b;
    b.M->SelectItem(b.Rich);
    auto* frame = b.M->findChild<TPhraseFrame*>(QStringLiteral("DataFrame4"));
    QTextEdit* editor = frame->RichMemo;
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
    for (auto _ : State) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(editor, &press);
        QCoreApplication::sendEvent(editor, &release);
        editor->viewport()->grab();
    }
}
BENCHMARK(BM_KeyTypedIntoRichPhraseOf100KB)->Unit(benchmark::kMillisecond);

} // namespace
