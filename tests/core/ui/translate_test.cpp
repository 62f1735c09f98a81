#include "core/FTLanguage.h"
#include "core/ui/FTLanguageWidgets.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace translate_test {

// A control that translates itself, as the visual hotkey editor does.
class SelfTranslating : public QWidget, public IFTTranslatable {
public:
    int tag = 0;
    QString hint;
    int translated = 0;
    int TranslateTag() const override { return tag; }
    void SetTranslatedHint(const QString& h) override { hint = h; }
    void TranslateSelf() override { ++translated; }
};

QWidget* Tagged(QWidget* w, int tag)
{
    w->setProperty("tag", tag);
    return w;
}

class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallWidgetTranslators();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("phrlang.lng"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0\tEnglish|100:9;\n"
                "101\tMain Form\n"
                "105\tFive\n"
                "140\t&Description\n"
                "142\tOpen the file#13now\n"
                "150\tChoices{HINT}60\n"
                "151\tFirst\n"
                "152\tSecond\n"
                "153\tThird\n"
                "160\tPick one\n"
                "170\t&Open{HINT}42\n"
                "180\tPage one\n"
                "181\tPage two\n"
                "190\tRoot\n"
                "191\tChild\n"
                "192\tSecond root\n"
                "195\tMenu entry\n"
                "196\tHotkey{HINT}5\n");
        f.close();
        lang.SetSource(path);
        ASSERT_TRUE(lang.HasCurrentLanguage());
    }

    QTemporaryDir dir;
    TFTLanguage lang;
};

} // namespace translate_test
using namespace translate_test;

TEST_F(TranslateTest, FormsTakeTheirTextsByNumber)
{
    QWidget form;
    form.setProperty("tag", 1);
    form.setWindowTitle(QStringLiteral("design title"));
    auto* layout = new QVBoxLayout(&form);
    auto* untagged = new QLabel(QStringLiteral("design label"));
    auto* label = static_cast<QLabel*>(Tagged(new QLabel(QStringLiteral("x")), 40));
    auto* negative = static_cast<QLabel*>(Tagged(new QLabel(QStringLiteral("neg")), -5));
    auto* missing = static_cast<QLabel*>(Tagged(new QLabel(QStringLiteral("keeps")), 77));
    auto* button = static_cast<QPushButton*>(Tagged(new QPushButton(QStringLiteral("b")), 70));
    auto* edit = static_cast<QLineEdit*>(Tagged(new QLineEdit(QStringLiteral("e")), 5));
    auto* excluded = static_cast<QLabel*>(Tagged(new QLabel(QStringLiteral("excluded")), 40));
    // A frame inside the form: its controls are translated too.
    auto* frame = new QWidget;
    auto* frameLayout = new QVBoxLayout(frame);
    auto* inner = static_cast<QLabel*>(Tagged(new QLabel(QStringLiteral("inner")), 5));
    frameLayout->addWidget(inner);
    for (QWidget* w : {static_cast<QWidget*>(untagged), static_cast<QWidget*>(label), static_cast<QWidget*>(negative),
                       static_cast<QWidget*>(missing), static_cast<QWidget*>(button), static_cast<QWidget*>(edit),
                       static_cast<QWidget*>(excluded), frame})
        layout->addWidget(w);
    lang.AddExclusion(excluded);

    lang.Translate(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Main Form"));
    EXPECT_EQ(untagged->text(), QStringLiteral("design label"));
    EXPECT_EQ(label->text(), QStringLiteral("&Description"));
    EXPECT_EQ(negative->text(), QStringLiteral("neg"));
    EXPECT_EQ(missing->text(), QStringLiteral("keeps"));
    EXPECT_EQ(button->text(), QStringLiteral("&Open"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Open the file\rnow"));
    EXPECT_EQ(edit->text(), QStringLiteral("Five"));
    EXPECT_EQ(excluded->text(), QStringLiteral("excluded"));
    EXPECT_EQ(inner->text(), QStringLiteral("Five"));
}

TEST_F(TranslateTest, ItemsOfListsGroupsPagesAndTrees)
{
    QWidget form;
    auto* group = static_cast<QGroupBox*>(Tagged(new QGroupBox(QStringLiteral("g"), &form), 50));
    for (const char* s : {"a", "b", "c"})
        new QRadioButton(QString::fromLatin1(s), group);
    auto* list = static_cast<QListWidget*>(Tagged(new QListWidget(&form), 50));
    list->addItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")});
    auto* combo = static_cast<QComboBox*>(Tagged(new QComboBox(&form), 52));
    combo->addItems({QStringLiteral("p"), QStringLiteral("q")});
    auto* tabs = static_cast<QTabWidget*>(Tagged(new QTabWidget(&form), 80));
    tabs->addTab(new QWidget, QStringLiteral("t1"));
    tabs->addTab(new QWidget, QStringLiteral("t2"));
    tabs->addTab(new QWidget, QStringLiteral("t3"));
    auto* tree = static_cast<QTreeWidget*>(Tagged(new QTreeWidget(&form), 90));
    auto* root = new QTreeWidgetItem(tree, QStringList{QStringLiteral("r")});
    new QTreeWidgetItem(root, QStringList{QStringLiteral("c")});
    new QTreeWidgetItem(tree, QStringList{QStringLiteral("r2")});

    lang.Translate(&form);
    EXPECT_EQ(group->title(), QStringLiteral("Choices"));
    const auto radios = group->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    EXPECT_EQ(radios[0]->text(), QStringLiteral("First"));
    EXPECT_EQ(radios[1]->text(), QStringLiteral("Second"));
    EXPECT_EQ(radios[2]->text(), QStringLiteral("Third"));
    EXPECT_EQ(group->toolTip(), QStringLiteral("Pick one"));
    // A list box takes its items from its own number on.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Choices"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("First"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Second"));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("Third"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Second"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Third"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Page one"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Page two"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("t3"));
    EXPECT_EQ(root->text(0), QStringLiteral("Root"));
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("Child"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Second root"));
}

TEST_F(TranslateTest, MenusAndSelfTranslatingControls)
{
    QWidget form;
    auto* menu = new QMenu(&form);
    auto* entry = new QAction(QStringLiteral("entry"), menu);
    entry->setProperty("tag", 95);
    menu->addAction(entry);
    auto* excludedMenu = new QMenu(&form);
    auto* kept = new QAction(QStringLiteral("kept"), excludedMenu);
    kept->setProperty("tag", 95);
    excludedMenu->addAction(kept);
    lang.AddExclusion(excludedMenu);
    auto* hotkey = new SelfTranslating;
    hotkey->setParent(&form);
    hotkey->tag = 96;

    lang.Translate(&form);
    EXPECT_EQ(entry->text(), QStringLiteral("Menu entry"));
    EXPECT_EQ(kept->text(), QStringLiteral("kept"));
    EXPECT_EQ(hotkey->translated, 1);
    EXPECT_EQ(hotkey->hint, QStringLiteral("Five"));

    // Nothing happens without a current language.
    TFTLanguage none;
    QLabel label;
    label.setProperty("tag", 5);
    label.setText(QStringLiteral("design"));
    QWidget holder;
    label.setParent(&holder);
    none.Translate(&holder);
    EXPECT_EQ(label.text(), QStringLiteral("design"));
    label.setParent(nullptr);
}
