#include "app/FindReplace.h"

#include "model/VekFolder.h"
#include "model/VekPhrase.h"

#include <QRegularExpression>
#include <QSet>

namespace {

QRegularExpression Pattern(const TFindOptions& O)
{
    QString p = QRegularExpression::escape(O.Find);
    if (O.WholeWord)
        p = QStringLiteral("(?<!\\w)") + p + QStringLiteral("(?!\\w)");
    QRegularExpression::PatternOptions opts = QRegularExpression::UseUnicodePropertiesOption;
    if (!O.MatchCase)
        opts |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(p, opts);
}

TVekPhrase* PlainPhrase(TVekData* Item)
{
    auto* p = dynamic_cast<TVekPhrase*>(Item);
    return p && p->ViewMode() <= 0 ? p : nullptr;
}

void Collect(TCustomVekData* Item, QList<TVekData*>& Out, QSet<TCustomVekData*>& Seen)
{
    if (!Item || Seen.contains(Item))
        return;
    Seen.insert(Item);
    if (auto* d = dynamic_cast<TVekData*>(Item))
        Out.append(d);
    if (auto* f = dynamic_cast<TCustomVekFolder*>(Item))
        for (TCustomVekData* c = f->FirstChild(); c; c = c->NextData())
            Collect(c, Out, Seen);
}

} // namespace

QString FindFieldText(TVekData* Item, int Field)
{
    if (!Item)
        return {};
    switch (Field) {
    case 0:
        return Item->Description();
    case 1:
        if (TVekPhrase* p = PlainPhrase(Item))
            return p->GetPlainText(false);
        return {};
    case 2:
        return Item->Autotext();
    default:
        return {};
    }
}

QList<TVekData*> TFindReplace::Targets() const
{
    QList<TVekData*> out;
    QSet<TCustomVekData*> seen;
    if (Selection)
        for (TCustomVekData* item : Selection())
            Collect(item, out, seen);
    return out;
}

TFindHit TFindReplace::FindNext(const TFindOptions& Options, const TFindHit& After) const
{
    if (Options.Find.isEmpty())
        return {};
    const QRegularExpression re = Pattern(Options);
    const QList<TVekData*> targets = Targets();
    qsizetype start = 0;
    if (After) {
        start = targets.indexOf(After.Item);
        if (start < 0)
            start = 0; // the item is gone: from the start
    }
    for (qsizetype i = start; i < targets.size(); ++i) {
        const QString text = FindFieldText(targets[i], Options.Field);
        qsizetype from = 0;
        if (After && i == start && targets[i] == After.Item)
            from = After.Pos + After.Length;
        if (from > text.size())
            continue;
        const QRegularExpressionMatch m = re.match(text, from);
        if (m.hasMatch())
            return {targets[i], m.capturedStart(), m.capturedLength()};
    }
    return {};
}

bool TFindReplace::SetField(TVekData* Item, int Field, const QString& Value)
{
    const QString old = FindFieldText(Item, Field);
    if (Value == old)
        return true;
    switch (Field) {
    case 0:
        Item->SetDescription(Value);
        break;
    case 1:
        if (TVekPhrase* p = PlainPhrase(Item))
            p->SetData(Value, p->RichTextField(), p->HTMLTextField(), nullptr, nullptr, QString(), QString(),
                       QString());
        break;
    case 2:
        Item->SetAutotext(Value);
        break;
    default:
        return false;
    }
    Item->SaveAllSQL();
    // A setter that refused leaves the text as it was (a description is stored trimmed).
    return FindFieldText(Item, Field) != old;
}

bool TFindReplace::Replace(const TFindOptions& Options, const TFindHit& Hit)
{
    if (!Hit || Options.Find.isEmpty() || !Targets().contains(Hit.Item))
        return false;
    const QString text = FindFieldText(Hit.Item, Options.Field);
    const QRegularExpressionMatch m = Pattern(Options).match(text, Hit.Pos);
    if (!m.hasMatch() || m.capturedStart() != Hit.Pos || m.capturedLength() != Hit.Length)
        return false;
    if (!Hit.Item->CheckCanChange(false, false))
        return false;
    if (SaveFrame)
        SaveFrame();
    const QString value = text.left(Hit.Pos) + Options.Replace + text.mid(Hit.Pos + Hit.Length);
    const bool done = SetField(Hit.Item, Options.Field, value);
    if (LoadFrame)
        LoadFrame();
    return done;
}

int TFindReplace::ReplaceAll(const TFindOptions& Options)
{
    ItemsChanged = ItemsSkipped = 0;
    if (Options.Find.isEmpty())
        return 0;
    const QRegularExpression re = Pattern(Options);
    int replaced = 0;
    bool saved = false;
    for (TVekData* item : Targets()) {
        const QString text = FindFieldText(item, Options.Field);
        QString value;
        qsizetype last = 0;
        int n = 0;
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            value += text.mid(last, m.capturedStart() - last) + Options.Replace;
            last = m.capturedEnd();
            ++n;
        }
        if (n == 0)
            continue;
        if (!item->CheckCanChange(false, false)) {
            ++ItemsSkipped;
            continue;
        }
        if (!saved && SaveFrame) {
            SaveFrame();
            saved = true;
        }
        value += text.mid(last);
        if (SetField(item, Options.Field, value)) {
            replaced += n;
            ++ItemsChanged;
        } else {
            ++ItemsSkipped;
        }
    }
    if (saved && LoadFrame)
        LoadFrame();
    return replaced;
}
