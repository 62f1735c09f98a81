// The application list dialog on the simulated desktop: stored lists load as rows and
// come back unchanged, programs are offered from the running windows, a program name
// is compared whole, a declined row takes a typed name without extension, and the
// rows' "+" and "-" keep at least one row.

#include "app/ui/AppGridDlg.h"
#include "core/FTLanguage.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "QuilletTestPaths.h"

namespace app_grid_dlg_test {

struct AppGridFixture : ::testing::Test {
    TSimDesktop Sim;
    AppGridFixture()
    {
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        FTLanguage().SetCurrentLanguage(0);
        Sim.Install();
        Sim.CreateWindow(QStringLiteral("Notes - Text Editor"), QStringLiteral("gedit"));
        Sim.CreateWindow(QStringLiteral("Draft - Text Editor"), QStringLiteral("gedit"));
        Sim.CreateWindow(QStringLiteral("Start Page"), QStringLiteral("firefox"));
        Sim.CreateWindow(QStringLiteral("Untitled"), QStringLiteral("notepad"));
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    static QStringList Rows(const QString& List)
    {
        QStringList out;
        for (const TStoredAppRow& r : StoredAppRows(List))
            out << r.Program + u'|' + r.Title;
        return out;
    }
    TAppGridDlg D;
};

} // namespace app_grid_dlg_test
using namespace app_grid_dlg_test;

TEST_F(AppGridFixture, StoredListsLoadAsRowsAndComeBackUnchanged)
{
    D.LoadAllowed(QStringLiteral("gedit \"*Notes*\"|pad"));
    D.LoadDeclined(QStringLiteral("firefox|\"Inbox*\""));
    ASSERT_EQ(D.Rows().size(), 4);
    const TAppSection* gedit = D.Rows()[0];
    EXPECT_EQ(gedit->CondCombo->currentIndex(), 0);
    EXPECT_EQ(gedit->AppCombo->currentText(), QStringLiteral("Gedit"));
    EXPECT_EQ(gedit->TitleCombo->currentIndex(), int(tcContains));
    EXPECT_EQ(gedit->TitleEdit->currentText(), QStringLiteral("Notes"));
    // Both of its windows are offered as titles, after the placeholder.
    EXPECT_EQ(gedit->TitleEdit->count(), 3);
    // "pad" is not "notepad": a program that does not run is listed by its own name.
    const TAppSection* pad = D.Rows()[1];
    EXPECT_EQ(pad->State().Program, QStringLiteral("pad"));
    EXPECT_EQ(pad->AllowedApp(), QStringLiteral("pad"));
    const TAppSection* inbox = D.Rows()[3];
    EXPECT_EQ(inbox->CondCombo->currentIndex(), 1);
    EXPECT_EQ(inbox->State().AppCode, AppCodes::AnyProgram);
    EXPECT_EQ(inbox->TitleCombo->currentIndex(), int(tcStartsWith));

    EXPECT_EQ(Rows(D.AllowedList()), Rows(QStringLiteral("gedit \"*Notes*\"|pad")));
    EXPECT_EQ(Rows(D.DeclinedList()), Rows(QStringLiteral("firefox|\"Inbox*\"")));
    for (const TAppSection* row : D.Rows())
        EXPECT_TRUE(row->HasValidRestriction());
    EXPECT_TRUE(D.Rows().last()->AddBtn->isVisibleTo(D.Rows().last()));
    EXPECT_FALSE(D.Rows().first()->AddBtn->isVisibleTo(D.Rows().first()));
}

TEST_F(AppGridFixture, ADeclinedRowTakesATypedProgramNameWithoutExtension)
{
    TAppSection* row = D.AddRow();
    row->CondCombo->setCurrentIndex(1);
    const int typeEntry = row->AppCombo->findData(AppCodes::TypeName);
    ASSERT_GE(typeEntry, 0);
    row->AppCombo->setCurrentIndex(typeEntry);
    emit row->AppCombo->activated(typeEntry);
    ASSERT_TRUE(row->AppCombo->isEditable());
    EXPECT_FALSE(row->HasValidRestriction());
    QTest::keyClicks(row->AppCombo->lineEdit(), QStringLiteral("gnome-terminal"));
    EXPECT_TRUE(row->HasValidRestriction());
    EXPECT_EQ(row->DeclinedApp(), QStringLiteral("gnome-terminal"));
    EXPECT_TRUE(row->AllowedApp().isEmpty());
    // An allowed row offers no typing.
    row->CondCombo->setCurrentIndex(0);
    EXPECT_FALSE(row->AppCombo->isEditable());
    EXPECT_EQ(row->AppCombo->findData(AppCodes::TypeName), -1);
}

TEST_F(AppGridFixture, RowsAreAddedAndDeletedButOneRowAlwaysStays)
{
    // Opened on empty lists, the dialog offers one empty row.
    QTimer::singleShot(0, &D, [this] {
        EXPECT_EQ(D.Rows().size(), 1);
        D.accept();
    });
    ASSERT_TRUE(D.Execute());
    ASSERT_EQ(D.Rows().size(), 1);
    TAppSection* only = D.Rows().first();
    EXPECT_FALSE(only->DelBtn->isVisibleTo(only)) << "a lone empty row cannot be deleted";
    EXPECT_TRUE(D.AllowedList().isEmpty());

    only->SetAllowedApp(QStringLiteral("firefox"), QString());
    EXPECT_TRUE(only->DelBtn->isVisibleTo(only));
    only->DelBtn->click();
    Settle();
    ASSERT_EQ(D.Rows().size(), 1);
    EXPECT_FALSE(D.Rows().first()->HasValidRestriction()) << "the only row is emptied, not removed";

    D.Rows().first()->SetAllowedApp(QStringLiteral("firefox"), QString());
    D.Rows().first()->AddBtn->click();
    ASSERT_EQ(D.Rows().size(), 2);
    D.Rows()[1]->SetAllowedApp(QStringLiteral("gedit"), QString());
    D.Rows().last()->DelBtn->click();
    Settle();
    ASSERT_EQ(D.Rows().size(), 1);
    EXPECT_TRUE(D.Rows().first()->IsLast());
    EXPECT_EQ(D.AllowedList(), QStringLiteral("firefox"));
    D.Empty();
    EXPECT_TRUE(D.Rows().isEmpty());
}
