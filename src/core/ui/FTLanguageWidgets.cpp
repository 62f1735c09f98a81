#include "core/ui/FTLanguageWidgets.h"

#include "core/FTLanguage.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

int TagOf(const QObject* o)
{
    bool ok = false;
    const int tag = o->property("tag").toInt(&ok);
    return ok ? tag : 0;
}

} // namespace

void InstallWidgetTranslators()
{
    // Item i of a combo box or list box is text number + i.
    TFTLanguage::RegisterItemTranslator("QComboBox", [](QObject* o, int n, const TFTLanguage& lang) {
        auto* box = static_cast<QComboBox*>(o);
        for (int i = 0; i < box->count(); ++i)
            box->setItemText(i, lang.GetCaption(n + i, box->itemText(i)));
        return true;
    });
    TFTLanguage::RegisterItemTranslator("QListWidget", [](QObject* o, int n, const TFTLanguage& lang) {
        auto* list = static_cast<QListWidget*>(o);
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(lang.GetCaption(n + i, list->item(i)->text()));
        return true;
    });
    // Page i of a page control is text number + i; the control itself has no caption.
    TFTLanguage::RegisterItemTranslator("QTabWidget", [](QObject* o, int n, const TFTLanguage& lang) {
        auto* tabs = static_cast<QTabWidget*>(o);
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, lang.GetCaption(n + i, tabs->tabText(i)));
        return true;
    });
    // Every node of a tree is text number + its index in the whole tree.
    TFTLanguage::RegisterItemTranslator("QTreeWidget", [](QObject* o, int n, const TFTLanguage& lang) {
        int index = 0;
        for (QTreeWidgetItemIterator it(static_cast<QTreeWidget*>(o)); *it; ++it, ++index)
            (*it)->setText(0, lang.GetCaption(n + index, (*it)->text(0)));
        return true;
    });
    TFTLanguage::RegisterItemTranslator("QFileDialog", [](QObject* o, int n, const TFTLanguage& lang) {
        auto* dlg = static_cast<QFileDialog*>(o);
        dlg->setWindowTitle(lang.GetCaption(n, dlg->windowTitle()));
        return true;
    });
    // A group box with radio buttons of no number of their own is a radio group: its
    // caption is text number, item i text number + 1 + i.
    TFTLanguage::RegisterItemTranslator("QGroupBox", [](QObject* o, int n, const TFTLanguage& lang) {
        auto* group = static_cast<QGroupBox*>(o);
        group->setTitle(lang.GetCaption(n, group->title()));
        int i = 0;
        for (QRadioButton* r : group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (TagOf(r) == lang.NoTransTag())
                r->setText(lang.GetCaption(n + 1 + i, r->text()));
            ++i;
        }
        return true;
    });
}
