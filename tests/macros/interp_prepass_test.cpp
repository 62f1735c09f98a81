// The form pre-pass with the form's values, and the pre-passes of formatted text.
#include "interp_fixture.h"

#include "macros/MacroForm.h"

namespace {

using FormPass = InterpTest;

TEST_F(FormPass, OneFormForAllElements)
{
    QStringList seen;
    H.FormAnswer = [&](TFormModel& f) {
        EXPECT_EQ(f.FormControls(), 3);
        EXPECT_EQ(f.Caption, QStringLiteral("Letter"));
        for (TFormControl& c : f.Controls())
            seen << QString::number(c.Type) + QLatin1Char(':') + c.Text;
        f.Controls()[0].Answer = QStringLiteral("Ann");
        f.Controls()[2].Checked = true;
        return 2;
    };
    const QString r = H.Expand(QStringLiteral(
        "{#form -text Letter -width 300}{#formeditbox -text Name}Dear {#formtext -text x}{#formcheckbox -text Agree -vals Yes, I agree|No}!"));
    EXPECT_EQ(r, QStringLiteral("AnnDear Yes, I agree!"));
    EXPECT_EQ(H.FormsShown, 1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("3:Name"), QStringLiteral("0:x"), QStringLiteral("4:Agree")}));
}

TEST_F(FormPass, ResultsAndPlaceholders)
{
    QString text = QStringLiteral("{#formeditbox -text Name}Dear {#formtext -text x}");
    H.FormAnswer = [](TFormModel& f) {
        f.Controls()[0].Answer = QStringLiteral("Bo");
        return 2;
    };
    EXPECT_EQ(H.Interpreter().ExpandFormMacros(text), 2);
    EXPECT_EQ(text, QStringLiteral("BoDear "));

    // Only a caption: no control, no form, the element removed.
    text = QStringLiteral("{#form -text Title}abc");
    EXPECT_EQ(H.Interpreter().ExpandFormMacros(text), 1);
    EXPECT_EQ(text, QStringLiteral("abc"));
    EXPECT_EQ(H.FormsShown, 1);

    // Cancelled: nothing is delivered and the insertion stops with 1163.
    H.FormAnswer = [](TFormModel&) { return 0; };
    H.ClearRecords();
    H.Deliver(QStringLiteral("x{#formeditbox -text Name}y{#run a}"), MacroOutClipboard);
    EXPECT_TRUE(H.Deliveries.isEmpty());
    EXPECT_TRUE(H.Canceled);
    EXPECT_EQ(GetMacroError(), MacroErrCancelled);
    EXPECT_TRUE(Actions.isEmpty());
}

TEST_F(FormPass, ElementArgumentsAreExpandedOnce)
{
    Phrases.clear();
    H.Resolve = [](const QString& a) -> std::optional<QString> {
        if (a == QLatin1String("city"))
            return QStringLiteral("{#uppercase rome}");
        return std::nullopt;
    };
    QString defaults;
    H.FormAnswer = [&](TFormModel& f) {
        for (const TFormControl& c : f.Controls())
            defaults += c.Default + QLatin1Char('|');
        return 2;
    };
    H.Expand(QStringLiteral("{#formeditbox -def {#date}}{#formeditbox -text B -def {#insert city -random}}"
                            "{#formeditbox -text C -def {#uppercase {#lowercase X}}{#run y}}"));
    EXPECT_EQ(defaults, QStringLiteral("2024-03-15|ROME|X|"));
    EXPECT_EQ(DateCalls, 1);
    EXPECT_TRUE(Actions.isEmpty());
}

TEST_F(FormPass, AnswersAreData)
{
    H.FormAnswer = [](TFormModel& f) {
        f.Controls()[0].Answer = QStringLiteral("{#run evil}{#formvalue 0}");
        return 2;
    };
    EXPECT_EQ(H.Expand(QStringLiteral("<{#formeditbox -text A}>{#uppercase {#formvalue 0}}")),
              QStringLiteral("<{#run evil}{#formvalue 0}>{#RUN EVIL}{#FORMVALUE 0}"));
    EXPECT_TRUE(Actions.isEmpty());
    // Without a form the placeholder is an unknown command, written as it stands.
    EXPECT_EQ(H.Expand(QStringLiteral("{#formvalue 0}")), QStringLiteral("{#formvalue 0}"));
}

TEST_F(FormPass, SharedControlsAndNestedElements)
{
    int controls = 0;
    H.FormAnswer = [&](TFormModel& f) {
        controls = int(f.Controls().size());
        f.Controls()[0].Answer = QStringLiteral("Kim");
        return 2;
    };
    EXPECT_EQ(H.Expand(QStringLiteral("{#formeditbox -text Name}/{#uppercase {#formeditbox -text name}}")),
              QStringLiteral("Kim/KIM"));
    EXPECT_EQ(controls, 1);
}

struct ValueCase {
    const char* element;
    bool checked;
    int selected;
    const char* answer;
    const char* value;
};

TEST(FormModel, ValuesByPosition)
{
    const ValueCase cases[] = {
        {"-text Agree -vals Yes, I agree|No", true, -1, "", "Yes, I agree"},
        {"-text Agree -vals Yes, I agree|No", false, -1, "", "No"},
        {"-text Agree", true, -1, "", "yes"},
        {"-text Agree", false, -1, "", "no"},
        {"-text Agree -vals Only", true, -1, "", "Only"},
        {"-text Agree -vals Only", false, -1, "", ""},
        {"-text Agree -vals |No", false, -1, "", "No"},   // only the unticked value
        {"-text Agree -vals |No", true, -1, "", ""},
        {"-text Agree -vals a|b|c", true, -1, "", "b"},
        {"-text Agree -vals a|b|c", false, -1, "", "c"},
    };
    for (const ValueCase& c : cases) {
        TFormModel f;
        f.AddControl(ctCheckBox, QString::fromUtf8(c.element));
        f.Controls()[0].Checked = c.checked;
        EXPECT_EQ(f.GetValueByPos(0), QString::fromUtf8(c.value)) << c.element << c.checked;
    }
    const ValueCase choices[] = {
        {"-items a|b|c -vals x||z", false, 1, "", ""},
        {"-items a|b|c -vals x||z", false, 2, "", "z"},
        {"-items a|b|c -vals x", false, 2, "", ""},
        {"-items a|b|c", false, -1, "", ""},
    };
    for (const ValueCase& c : choices) {
        TFormModel f;
        f.AddControl(ctRadioGroup, QString::fromUtf8(c.element));
        f.Controls()[0].Selected = c.selected;
        EXPECT_EQ(f.GetValueByPos(0), QString::fromUtf8(c.value)) << c.element << c.selected;
    }
    TFormModel f;
    f.AddControl(ctComboBox, QStringLiteral("-text Size -items S|M||L -vals s|m|l -def M"));
    EXPECT_EQ(f.Controls()[0].Items, (QStringList{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L")}));
    EXPECT_EQ(f.GetValueByPos(0), QStringLiteral("m"));
    f.Controls()[0].Selected = -1;
    f.Controls()[0].Answer = QStringLiteral("XL");
    EXPECT_EQ(f.GetValueByPos(0), QStringLiteral("XL"));
    EXPECT_EQ(f.GetValueByPos(1), QString());
    EXPECT_EQ(f.GetValueByPos(-1), QString());
}

TEST(FormModel, ElementOptions)
{
    struct Case {
        int type;
        const char* params;
        const char* text;
        const char* def;
        int resultType;
    };
    const Case cases[] = {
        {ctLabel, "-text 'Use -def here'", "Use -def here", "", ctLabel},
        {ctLabel, "-text 'It''s -def' -def 1", "It's -def", "1", ctLabel},
        {ctLabel, "-text Don't forget -def 2", "Don't forget", "2", ctLabel},
        {ctLabel, "-text a 'b' c -def 3", "a 'b' c", "3", ctLabel},
        {ctMemo, "-TEXT Name -DEF Ann ", "Name", "Ann ", ctMemo},
        {ctMemo, "-text Name -single", "Name", "", ctEdit},
        {ctCheckBox, "-text x -single", "x", "", ctCheckBox},
    };
    for (const Case& c : cases) {
        TFormModel f;
        f.AddControl(c.type, QString::fromUtf8(c.params));
        ASSERT_EQ(f.Controls().size(), 1u);
        EXPECT_EQ(f.Controls()[0].Text, QString::fromUtf8(c.text)) << c.params;
        EXPECT_EQ(f.Controls()[0].Default, QString::fromUtf8(c.def)) << c.params;
        EXPECT_EQ(f.Controls()[0].Type, c.resultType) << c.params;
    }

    TFormModel f;
    f.AddControl(ctForm, QStringLiteral("-text ") + QString(80, QLatin1Char('c')) + QStringLiteral(" -width 249"));
    EXPECT_EQ(f.Caption.size(), 64);
    EXPECT_EQ(f.ClientWidth, 0);
    f.AddControl(ctForm, QStringLiteral("-width 250"));
    EXPECT_EQ(f.ClientWidth, 250);
    f.AddControl(ctEdit, QStringLiteral("-text 2nd Name! -maxchars 3 -def abcdef -width x -height 40"));
    EXPECT_EQ(f.Controls()[0].Name, QStringLiteral("ndName2"));
    EXPECT_EQ(f.Controls()[0].Answer, QStringLiteral("abc"));
    EXPECT_EQ(f.Controls()[0].Width, -1);
    EXPECT_EQ(f.Controls()[0].Height, 40);
}

TEST(FormModel, RequiredElementsHoldOk)
{
    TFormModel f;
    f.AddControl(ctMemo, QStringLiteral("-text Name -required"));
    f.AddControl(ctCheckBox, QStringLiteral("-text Agree -required"));
    f.AddControl(ctRadioGroup, QStringLiteral("-text R -required -items a|b"));
    EXPECT_TRUE(f.Controls()[0].Text.endsWith(f.RequiredMark));
    EXPECT_FALSE(f.CanConfirm());
    f.Controls()[0].Answer = QStringLiteral("x");
    EXPECT_FALSE(f.CanConfirm());
    f.Controls()[1].Checked = true;
    EXPECT_TRUE(f.CanConfirm());
}

TEST(FormModel, DialogPlacement)
{
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QList<QRect> work{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
    const QPoint unset(DialogUnsetPos, DialogUnsetPos);
    struct Case {
        QPoint saved;
        QRect caret;
        QPoint expect;
        bool used;
    };
    const Case cases[] = {
        {QPoint(100, 100), QRect(500, 500, 2, 16), QPoint(100, 100), true},
        {QPoint(5000, 100), QRect(500, 500, 2, 16), QPoint(502, 500 - 30 - 4 - 4), false},
        {unset, QRect(1900, 10, 2, 16), QPoint(1920 - 400, 0), false},
        {unset, QRect(3150, 1000, 2, 16), QPoint(3200 - 400, 1024 - 300), false},
    };
    for (const Case& c : cases) {
        const TMacroDialogPos p = GetMacroDialogPos(400, 300, c.saved, c.caret, screens, work, 30, 4);
        EXPECT_EQ(p.TopLeft, c.expect) << c.caret.x();
        EXPECT_EQ(p.SavedUsed, c.used);
    }
    EXPECT_EQ(GetMacroDialogPos(400, 300, unset, QRect(), {}, {QRect(0, 0, 1000, 800)}, 30, 4).TopLeft,
              QPoint(300, 250));
}

using FormatPass = InterpTest;

TEST_F(FormatPass, PlainRichAndHtml)
{
    H.Resolve = [](const QString& a) -> std::optional<QString> {
        if (a == QLatin1String("sig"))
            return QStringLiteral("Best {#lowercase X}");
        if (a == QLatin1String("self"))
            return QStringLiteral("me{#insert self}");
        return std::nullopt;
    };
    TMacroInterpreter& in = H.Interpreter();
    const Case plain[] = {
        {"{#uppercase x} {#insert sig -random} {#run y}{#ENTER}.", "X Best x ."},
        {"{#uppercase {#lowercase AB}{#date}}", "AB2024-03-15"},
        {"{#insert sig -item 2}|{#phrase sig}", "|Best x"},
        {"a {#uppercase b", "a {#uppercase b"},
        {"{#insertclipboard}", "{#date}"},
    };
    Clipboard = QStringLiteral("{#date}");
    for (const Case& c : plain)
        EXPECT_EQ(in.ExpandPlainTextMacros(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    in.ExpandPlainTextMacros(QStringLiteral("{#insert self}"));
    EXPECT_EQ(H.Messages.size(), 1);

    const Case rtf[] = {
        {"{\\rtf1 Year: \\{#trim -f yyyy\\}\\par}", "{\\rtf1 Year: [-f yyyy]\\par}"},
        {"{\\rtf1 \\{#uppercase a \\{#lowercase B\\}\\}\\{#ENTER\\}!}", "{\\rtf1 [A B]!}"},
    };
    reg(u"uppercase", [](TMacroContext& c, const QString& a) { return c.Succeed(QLatin1Char('[') + a.toUpper() + QLatin1Char(']')); });
    for (const Case& c : rtf)
        EXPECT_EQ(in.ExpandRichTextMacros(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    EXPECT_EQ(in.ExpandHTMLTextMacros(QByteArray("<p>{#trim a&nbsp;b<br>c</BR>d}</p>\r\n<p>\xc3\xa9{#ENTER}</p>")),
              QByteArray("<p>[a b\nc\nd]</p><p>\xc3\xa9</p>"));
}

} // namespace
