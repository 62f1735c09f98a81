#include "exchange/ImportDispatcher.h"

#include "model/VekFolder.h"
#include "model/VekPhrase.h"

#include <QRandomGenerator>

namespace {

void ForEachItem(TCustomVekFolder* Folder, const std::function<void(TCustomVekData*)>& F)
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        F(c);
        if (auto* f = dynamic_cast<TCustomVekFolder*>(c))
            ForEachItem(f, F);
    }
}

} // namespace

void ResolveImportedInserts(TCustomVekFolder* Folder, const QStringList& Names, const std::function<int(int)>& Random)
{
    if (!Folder)
        return;
    for (const QString& name : Names) {
        const int n = Random ? Random(99999) : int(QRandomGenerator::global()->bounded(99999));
        QString key = name.left(6);
        key.remove(u' ');
        key = QStringLiteral("##") + key + u'_' + QString::number(10 + n);
        const QString from = QStringLiteral("{#insert ") + name + u'}';
        const QString to = QStringLiteral("{#insert ") + key + u'}';
        ForEachItem(Folder, [&](TCustomVekData* item) {
            if (item->Description() == name) {
                if (auto* d = dynamic_cast<TVekData*>(item))
                    d->SetAutotext(d->Autotext().isEmpty() ? key : d->Autotext() + u'|' + key);
            }
            auto* p = dynamic_cast<TVekPhrase*>(item);
            if (!p || p->IsRichPhrase())
                return;
            const QString text = p->GetPlainText(false);
            if (!text.contains(from))
                return;
            QString changed = text;
            changed.replace(from, to);
            p->SetData(changed, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        });
    }
}
