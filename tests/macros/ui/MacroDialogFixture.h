#pragma once
// The fixture of the insert-macro dialog tests: the dialogs run through the driver
// with the language of the build, and a step in place of the user.
#include "QStringPrinter.h"
#include "core/FTLanguage.h"
#include "core/ui/FTLanguageWidgets.h"
#include "macros/MacroDialogData.h"
#include "macros/ui/MacroInsertDialog.h"

#include <QDialog>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include "QuilletTestPaths.h"


class MacroDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InstallWidgetTranslators();
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        InstallMacroInsertDialogs();
    }
    void TearDown() override
    {
        SetMacroDialogRunner({});
        SetMacroDialogData({});
    }

    // Runs the dialog of Row on Old; Act changes it, then OK (or Cancel).
    template <class D = TMacroInsertDialog>
    QString Run(int Row, const QString& Old, std::function<void(D&)> Act = {}, bool Ok = true)
    {
        SetMacroDialogRunner([&](TMacroInsertDialog& Dialog, int) {
            if (Act) {
                D* d = dynamic_cast<D*>(&Dialog);
                EXPECT_NE(d, nullptr);
                if (d)
                    Act(*d);
            }
            return Ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        return RunMacroInsertDialog(Row, Old);
    }
};
