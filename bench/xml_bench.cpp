// Phrase XML reader and writer over a phrase document of 100,000 phrases (about
// 110 MB of UTF-16 text). Reports MB/s of UTF-16 text, the time per pass, for the reader
// the heap it takes beyond the document itself, and with the events of a library's load
// the time per element.

#include "core/Base64Buffer.h"
#include "core/VekXMLParser.h"
#include "core/XMLNames.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <vector>

namespace {

constexpr int kFolders = 100;
constexpr int kPhrasesPerFolder = 1000;

QString PhraseText(int n)
{
    return QStringLiteral("Dear %1,\r\nthank you for your message of today. We will reply within two "
                          "working days; until then, please find the documents you asked for attached. "
                          "Kind regards, Anna Berger — Customer Service, Müller & Söhne GmbH, Tel. %2\r\n"
                          "PS: reference number %3 in every reply, please.")
        .arg(n)
        .arg(100000 + n)
        .arg(n * 7);
}

// The values of the phrases, made once so that the writer is measured alone.
struct TPhraseValues {
    QString Id, Description, Autotext, Plain;
};
const std::vector<TPhraseValues>& Values()
{
    static const std::vector<TPhraseValues> values = [] {
        std::vector<TPhraseValues> v;
        v.reserve(kFolders * kPhrasesPerFolder);
        for (int i = 0; i < kFolders * kPhrasesPerFolder; ++i) {
            const int p = i % kPhrasesPerFolder;
            v.push_back({QString::number(i + 2), QStringLiteral("Reply %1 to a customer").arg(p),
                         QStringLiteral("rc%1").arg(p), PhraseText(p)});
        }
        return v;
    }();
    return values;
}

// The whole document, written the way a phrase file is written.
QString BuildDocument()
{
    const auto& values = Values();
    QString doc;
    doc.reserve(64 * 1000 * 1000);
    doc += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n");
    AppendXMLTag(doc, u"phrases", u"", true, false, false);
    size_t n = 0;
    for (int f = 0; f < kFolders; ++f) {
        AppendXMLTag(doc, u"folder", u"", true, false, false);
        AppendXMLTag(doc, u"id", QString::number(f + 1000000), true, true, false);
        AppendXMLTag(doc, u"description", QStringLiteral("Folder %1").arg(f), true, true, true);
        for (int p = 0; p < kPhrasesPerFolder; ++p) {
            const TPhraseValues& v = values[n++];
            AppendXMLTag(doc, u"phrase", u"", true, false, false);
            AppendXMLTag(doc, u"id", v.Id, true, true, false);
            AppendXMLTag(doc, u"description", v.Description, true, true, true);
            AppendXMLTag(doc, u"autotext", v.Autotext, true, true, true);
            AppendXMLTag(doc, u"plain", v.Plain, true, true, true);
            AppendXMLTag(doc, u"created", u"45123,5123", true, true, false);
            AppendXMLTag(doc, u"modified", u"45124,25", true, true, false);
            AppendXMLTag(doc, u"owner", u"anna", true, true, true);
            AppendXMLTag(doc, u"phrase", u"", false, true, false);
        }
        AppendXMLTag(doc, u"folder", u"", false, true, false);
    }
    AppendXMLTag(doc, u"phrases", u"", false, true, false);
    return doc;
}

// The document as a phrase archive holds it: UTF-16 LE with a byte-order mark.
const QByteArray& DocumentBytes()
{
    static const QByteArray bytes = [] {
        const QString doc = BuildDocument();
        QByteArray b("\xFF\xFE", 2);
        b.append(reinterpret_cast<const char*>(doc.utf16()), doc.size() * 2);
        return b;
    }();
    return bytes;
}

size_t HeapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

void BM_XMLWrite(benchmark::State& state)
{
    Values();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString doc = BuildDocument();
        bytes = doc.size() * 2;
        benchmark::DoNotOptimize(doc.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["document_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_XMLWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XMLRead(benchmark::State& state)
{
    const QByteArray& doc = DocumentBytes();
    qint64 elements = 0;
    size_t peakExtra = 0;
    for (auto _ : state) {
        const size_t base = HeapInUse();
        qint64 count = 0, textChars = 0;
        int failures = ParseXMLBytes(
            doc, [](PXMLTag) {},
            [&](const QString&, const QString& text) {
                textChars += text.size();
                if ((++count & 4095) == 0) {
                    const size_t now = HeapInUse();
                    if (now > base)
                        peakExtra = std::max(peakExtra, now - base);
                }
            });
        benchmark::DoNotOptimize(textChars);
        benchmark::DoNotOptimize(failures);
        elements = count;
    }
    state.SetBytesProcessed(state.iterations() * doc.size());
    state.counters["document_MB"] = double(doc.size()) / 1e6;
    state.counters["elements"] = double(elements);
    state.counters["extra_heap_MB"] = double(peakExtra) / 1e6;
}
BENCHMARK(BM_XMLRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same document read the way a library loads it: each folder and each phrase gets
// events of its own from its parent's tag event, and every value goes to its item's data
// handler, which tells the element by its name. Measures what each element costs beyond
// the scan of its characters (events handed on, names told apart); ns_per_element is the
// whole pass divided by the elements.
void BM_XMLReadItemEvents(benchmark::State& state)
{
    const QByteArray& doc = DocumentBytes();
    struct TItem {
        qint64 Known = 0, Other = 0, Chars = 0;
        void OnData(const QString& Name, const QString& Text)
        {
            switch (XMLNameOf(Name)) {
            case EXMLName::Id:
            case EXMLName::Description:
            case EXMLName::Autotext:
            case EXMLName::Modified:
            case EXMLName::Owner:
                ++Known;
                Chars += Text.size();
                break;
            case EXMLName::Phrase:
            case EXMLName::Folder:
                break;
            default:
                ++Other;
                Chars += Text.size();
            }
        }
    };
    qint64 elements = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::vector<TItem> items;
        items.reserve(size_t(kFolders) * (kPhrasesPerFolder + 1) + 1);
        items.emplace_back();
        qint64 count = 0;
        // An element of the kind Kind becomes an item whose children Children reads.
        auto itemOf = [&](EXMLName Kind, TXMLTagEvent Children) -> TXMLTagEvent {
            return [&items, &count, Kind, Children](PXMLTag Tag) {
                if (XMLNameOf(Tag->Name) != Kind)
                    return;
                TItem* item = &items.emplace_back();
                Tag->TagEvent = Children;
                Tag->DataEvent = [item, &count](const QString& Name, const QString& Text) {
                    ++count;
                    item->OnData(Name, Text);
                };
            };
        };
        const TXMLTagEvent folderTag = itemOf(EXMLName::Phrase, nullptr);
        const TXMLTagEvent rootTag = itemOf(EXMLName::Folder, folderTag);
        TItem* root = &items.front();
        const auto t0 = std::chrono::steady_clock::now();
        const int failures = ParseXMLBytes(doc, rootTag, [root, &count](const QString& Name, const QString& Text) {
            ++count;
            root->OnData(Name, Text);
        });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(failures);
        benchmark::DoNotOptimize(items.back().Chars);
        elements = count;
    }
    state.SetBytesProcessed(state.iterations() * doc.size());
    state.counters["elements"] = double(elements);
    state.counters["ns_per_element"] = seconds * 1e9 / (double(elements) * double(state.iterations()));
}
BENCHMARK(BM_XMLReadItemEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

// Decoding the phrases' texts as a phrase file holds them (base64 of their UTF-8 bytes in
// lines of 76 characters) into the reader's reused buffer, beside Qt's own decoder of the
// same characters given as Latin-1 bytes, timed in the same run.
void BM_Base64Decode(benchmark::State& state)
{
    const auto& values = Values();
    std::vector<QString> encoded;
    std::vector<QByteArray> latin1;
    qint64 chars = 0;
    for (size_t i = 0; i < values.size(); i += 10) {
        QString e;
        const QByteArray utf8 = values[i].Plain.toUtf8();
        AppendBase64(e, utf8.constData(), utf8.size());
        chars += e.size();
        latin1.push_back(e.toLatin1());
        encoded.push_back(std::move(e));
    }
    using TClock = std::chrono::steady_clock;
    double ours = 0, qt = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        auto t0 = TClock::now();
        for (const QString& e : encoded)
            bytes += Base64DecodeToBuffer(e).size();
        auto t1 = TClock::now();
        for (const QByteArray& l : latin1)
            bytes -= QByteArray::fromBase64(l).size();
        auto t2 = TClock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        qt += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    benchmark::DoNotOptimize(bytes);
    state.SetBytesProcessed(state.iterations() * chars * 2);
    state.counters["values"] = double(encoded.size());
    state.counters["x_qt_latin1"] = ours / qt;
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
