#include "macros/ui/MacroDlgDate.h"

#include "core/FTLanguage.h"
#include "macros/MacroDate.h"
#include "macros/MacroDialogText.h"
#include "macros/MathExpression.h"
#include "macros/ui/MacroDlgWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

struct TPreset {
    const char* Text;
    int Note;
};

constexpr TPreset kPresets[] = {
    {"-f dd.mm.yyyy", 0},  {"-f mm'/'dd'/'yyyy", 0}, {"-f dddddd", 0},  {"-f dd. mmmm yyyy", 0}, {"-f dd. mmmm", 0},
    {"-f mm'/'yyyy", 0},   {"-f yyyy", 0},           {"-f yy", 2410},   {"-f mmmm", 0},          {"-f mm", 2413},
    {"-f m", 2414},        {"-f dddd", 0},           {"-f dddd t", 0},  {"-f dd", 2411},         {"-f d", 2412},
    {"-d", 1292},          {"-w", 1293},             {"-f tt", 0},      {"-f hh:nn", 0},         {"-f hh:nn am/pm", 0}};

const QString kDateUnits = QStringLiteral("DwWMY");
const QString kTimeUnits = QStringLiteral("HNS");

// The list of formats on the left, its caption above it; on the right a caption and
// the column of controls beside the list.
void AddListBeside(QVBoxLayout* Body, int Gap, QLabel* ListLbl, QListWidget* List, QLabel* FieldLbl,
                   std::initializer_list<QWidget*> Column)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(2 * Gap);
    grid->setVerticalSpacing(Gap);
    grid->addWidget(ListLbl, 0, 0);
    grid->addWidget(List, 1, 0, int(Column.size()) + 1, 1);
    grid->addWidget(FieldLbl, 0, 1);
    int row = 1;
    for (QWidget* w : Column)
        grid->addWidget(w, row++, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    Body->addLayout(grid);
}

} // namespace

QStringList DateTimePresets()
{
    QStringList list;
    for (const TPreset& p : kPresets)
        list << QString::fromLatin1(p.Text);
    return list;
}

// ---- date and time --------------------------------------------------------------

TDateTimeForm::TDateTimeForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TDateTimeForm", 1279, "Date and Time", "date");
    SetTip(1294, "Inserts the current date and time in the chosen format.");

    FormatList = Named(new QListWidget(this), "FormatList");
    for (const TPreset& p : kPresets) {
        QString caption = RunCommand(QStringLiteral("datetime"), QString::fromLatin1(p.Text));
        if (p.Note)
            caption += QStringLiteral(" (") + Translated(p.Note, "") + u')';
        FormatList->addItem(caption);
    }
    FormatEdit = Named(new QLineEdit(this), "FormatEdit");
    AttachMacroMenu(FormatEdit);

    auto* shiftGroup = Named(new QGroupBox(QStringLiteral("Shift"), this), "ShiftGroup");
    SetTag(shiftGroup, 1280);
    DtShEdit = MakeNumber(this, "DtShEdit", -999, 999, 0);
    DtShCombo = MakeList(this, "DtShCombo", 1285,
                         {QStringLiteral("Days"), QStringLiteral("Work days (Mo-Fr)"), QStringLiteral("Work days (Mo-Sa)"),
                          QStringLiteral("Months"), QStringLiteral("Years")});
    TimeShEdit = MakeNumber(this, "TimeShEdit", -999, 999, 0);
    TimeShCombo = MakeList(this, "TimeShCombo", 1281,
                           {QStringLiteral("Hours"), QStringLiteral("Minutes"), QStringLiteral("Seconds")});
    auto* shift = new QGridLayout(shiftGroup);
    shift->setHorizontalSpacing(Scaled(6));
    shift->addWidget(Named(MakeLabel(1297, "Date:"), "DtShLbl1"), 0, 0);
    shift->addWidget(DtShEdit, 0, 1);
    shift->addWidget(DtShCombo, 0, 2);
    shift->addWidget(Named(MakeLabel(1284, "from today"), "DtShLbl2"), 0, 3);
    shift->addWidget(Named(MakeLabel(1298, "Time:"), "TimeShLbl1"), 1, 0);
    shift->addWidget(TimeShEdit, 1, 1);
    shift->addWidget(TimeShCombo, 1, 2);
    shift->addWidget(Named(MakeLabel(1309, "from now"), "TimeShLbl2"), 1, 3);
    shift->setColumnStretch(3, 1);

    auto* roundGroup = Named(new QGroupBox(QStringLiteral("Round time"), this), "RoundGroup");
    SetTag(roundGroup, 1304);
    RoundCheck = Named(new QCheckBox(this), "RoundCheck");
    RoundCombo = MakeList(this, "RoundCombo", 1306,
                          {QStringLiteral("15 Minutes"), QStringLiteral("30 Minutes"), QStringLiteral("1 Hour")});
    PosRoundCheck = Named(new QCheckBox(QStringLiteral("Positive only"), this), "PosRoundCheck");
    SetTag(PosRoundCheck, 1299);
    PosRoundCheck->hide();
    auto* round = new QHBoxLayout(roundGroup);
    round->setSpacing(Scaled(6));
    round->addWidget(RoundCheck);
    round->addWidget(Named(MakeLabel(1305, "Round to"), "RoundLbl1"));
    round->addWidget(RoundCombo);
    round->addWidget(Named(MakeLabel(1278, "after the shift"), "RoundLbl2"));
    round->addStretch(1);

    auto* previewGroup = Named(new QGroupBox(QStringLiteral("Preview:"), this), "PreviewGroup");
    SetTag(previewGroup, 1200);
    PreviewLbl = Named(new QLabel(previewGroup), "PreviewLbl");
    PreviewLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    (new QVBoxLayout(previewGroup))->addWidget(PreviewLbl);

    FormatList->setMinimumWidth(Scaled(200));
    AddListBeside(Body(), Scaled(6), Named(MakeLabel(1295, "Presets:"), "PresetLbl"), FormatList,
                  Named(MakeLabel(1296, "Format:"), "FormatLbl"), {FormatEdit, shiftGroup, roundGroup, previewGroup});

    DtShCombo->setCurrentIndex(0);
    TimeShCombo->setCurrentIndex(0);
    RoundCombo->setCurrentIndex(0);

    connect(FormatList, &QListWidget::itemClicked, this, [this] { Rebuild(true); });
    for (QSpinBox* s : {DtShEdit, TimeShEdit})
        connect(s, &QSpinBox::valueChanged, this, [this] { Rebuild(false); });
    for (QComboBox* b : {DtShCombo, TimeShCombo, RoundCombo})
        connect(b, &QComboBox::currentIndexChanged, this, [this] { Rebuild(false); });
    for (QCheckBox* c : {RoundCheck, PosRoundCheck})
        connect(c, &QCheckBox::toggled, this, [this] {
            PosRoundCheck->setEnabled(RoundCheck->isChecked());
            Rebuild(false);
        });
    connect(FormatEdit, &QLineEdit::textChanged, this, [this](const QString& Text) {
        if (!SkipParse)
            ReadControls(Text);
        Preview();
    });
    PosRoundCheck->setEnabled(false);
    lastFormat = QString::fromLatin1(kPresets[0].Text);
}

void TDateTimeForm::Rebuild(bool FromList)
{
    if (fReading)
        return;
    QString t = lastFormat;
    if (FromList) {
        const int row = std::max(0, FormatList->currentRow());
        t = lastFormat = QString::fromLatin1(kPresets[row].Text);
    }
    if (DtShEdit->value() != 0 || TimeShEdit->value() != 0) {
        t += QStringLiteral(" -s ");
        if (DtShEdit->value() != 0)
            t += QString::number(DtShEdit->value()) + kDateUnits.at(std::max(0, DtShCombo->currentIndex()));
        if (TimeShEdit->value() != 0)
            t += QString::number(TimeShEdit->value()) + kTimeUnits.at(std::max(0, TimeShCombo->currentIndex()));
    }
    if (RoundCheck->isChecked()) {
        t += QStringLiteral(" -r");
        if (PosRoundCheck->isChecked())
            t += u'p';
        static const char* const steps[] = {" 15", " 30", " 60"};
        t += QLatin1String(steps[std::clamp(RoundCombo->currentIndex(), 0, 2)]);
    }
    SkipParse = true;
    FormatEdit->setText(t);
    SkipParse = false;
}

void TDateTimeForm::ReadControls(const QString& Text)
{
    // The controls follow the text without writing it back.
    fReading = true;
    ScanDialogOptions(Text,
                      {QStringLiteral("-f "), QStringLiteral("-d"), QStringLiteral("-w"), QStringLiteral("-s "),
                       QStringLiteral("-r "), QStringLiteral("-rp ")},
                      {}, [this](int Index, const QString& Value) {
                          switch (Index) {
                          case 0:
                          case 1:
                          case 2: {
                              lastFormat = Index == 0 ? QStringLiteral("-f ") + Value : Index == 1 ? QStringLiteral("-d") : QStringLiteral("-w");
                              const QStringList presets = DateTimePresets();
                              int found = -1;
                              for (int i = 0; i < presets.size(); ++i)
                                  if (presets[i].compare(lastFormat, Qt::CaseInsensitive) == 0)
                                      found = i;
                              FormatList->setCurrentRow(found);
                              break;
                          }
                          case 3: {
                              // Numbers of signs and digits, each ended by its unit letter.
                              const QString units = QStringLiteral("DwWMYHNS");
                              std::array<int, 8> numbers{};
                              QString number;
                              for (QChar c : Value) {
                                  if (c == u'+' || c == u'-' || c.isDigit()) {
                                      number += c;
                                      continue;
                                  }
                                  const qsizetype u = std::max<qsizetype>(0, units.indexOf(c));
                                  bool ok = false;
                                  const int n = number.toInt(&ok);
                                  if (ok)
                                      numbers[u] = n;
                                  number.clear();
                              }
                              for (int u = 0; u < 8; ++u) {
                                  if (numbers[u] == 0)
                                      continue;
                                  if (u < 5) {
                                      DtShCombo->setCurrentIndex(u);
                                      DtShEdit->setValue(numbers[u]);
                                  } else {
                                      TimeShCombo->setCurrentIndex(u - 5);
                                      TimeShEdit->setValue(numbers[u]);
                                  }
                              }
                              break;
                          }
                          default: {
                              const int m = DialogNumber(Value, 0);
                              RoundCheck->setChecked(m > 14);
                              if (m >= 60)
                                  RoundCombo->setCurrentIndex(2);
                              else if (m >= 30)
                                  RoundCombo->setCurrentIndex(1);
                              else if (m >= 15)
                                  RoundCombo->setCurrentIndex(0);
                              PosRoundCheck->setChecked(Index == 5);
                              PosRoundCheck->setEnabled(RoundCheck->isChecked());
                              break;
                          }
                          }
                          return true;
                      });
    fReading = false;
}

void TDateTimeForm::Preview()
{
    PreviewLbl->setText(RunCommand(QStringLiteral("datetime"), FormatEdit->text()));
}

QString TDateTimeForm::GetParameters()
{
    return FormatEdit->text();
}

void TDateTimeForm::SetParameters(const QString& Value)
{
    SkipParse = true;
    FormatEdit->setText(Value);
    SkipParse = false;
    ReadControls(Value);
}

void TDateTimeForm::OnShowPrepare()
{
    if (FormatEdit->text().isEmpty()) {
        if (FormatList->currentRow() < 0)
            FormatList->setCurrentRow(0);
        Rebuild(true);
    }
    PosRoundCheck->setEnabled(RoundCheck->isChecked());
    Preview();
}

// ---- calendar -------------------------------------------------------------------

QStringList TCalendarForm::Formats()
{
    return {QStringLiteral("dd.mm.yyyy"), QStringLiteral("mm.dd.yyyy"), QStringLiteral("dddddd"),
            QStringLiteral("dd. mmmm yyyy"), QStringLiteral("dd. mmmm"), QStringLiteral("dd.mm."),
            QStringLiteral("yyyy"), QStringLiteral("mmmm"), QStringLiteral("dddd")};
}

TCalendarForm::TCalendarForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TCalendarForm", 1338, "Calendar", "calendar");
    OptionNames = {QStringLiteral("-f"), QStringLiteral("-d"), QStringLiteral("-w"), QStringLiteral("-s"), QStringLiteral("-def"), QStringLiteral("-manual"), QStringLiteral("-head")};
    SetTip(1350, "Asks for a date in a calendar when the phrase is inserted.");

    FormatList = Named(new QListWidget(this), "FormatList");
    for (const QString& f : Formats())
        FormatList->addItem(RunCommand(QStringLiteral("datetime"), QStringLiteral("-f ") + f));
    FormatList->setCurrentRow(0);
    HeadEdit = Named(new QLineEdit(Translated(MacroTextCalendarCaption, "Choose a date"), this), "HeadEdit");
    AttachMacroMenu(HeadEdit);

    auto* defGroup = Named(new QGroupBox(QStringLiteral("Default value"), this), "DefGroup");
    SetTag(defGroup, 1343);
    CurRadio = Named(new QRadioButton(QStringLiteral("Current date"), defGroup), "CurRadio");
    ShiftRadio = Named(new QRadioButton(QStringLiteral("Shift from current date"), defGroup), "ShiftRadio");
    FixedRadio = Named(new QRadioButton(QStringLiteral("Fixed date"), defGroup), "FixedRadio");
    SetTag(CurRadio, 1344);
    SetTag(ShiftRadio, 1345);
    SetTag(FixedRadio, 1346);
    CurRadio->setChecked(true);
    ShEdit = MakeNumber(this, "ShEdit", -36500, 36500, 1);
    ShCombo = MakeList(this, "ShCombo", 1347, {QStringLiteral("Days"), QStringLiteral("Months"), QStringLiteral("Years")});
    ShCombo->setCurrentIndex(0);
    DefEdit = Named(new QDateEdit(QDate::currentDate(), this), "DefEdit");
    DefEdit->setCalendarPopup(true);
    auto* def = new QGridLayout(defGroup);
    def->setHorizontalSpacing(Scaled(6));
    def->addWidget(CurRadio, 0, 0);
    def->addWidget(ShiftRadio, 1, 0);
    def->addWidget(ShEdit, 1, 1);
    def->addWidget(ShCombo, 1, 2);
    def->addWidget(FixedRadio, 2, 0);
    def->addWidget(DefEdit, 2, 1, 1, 2);
    ManCheck = Named(new QCheckBox(QStringLiteral("Show manual input field"), this), "ManCheck");
    SetTag(ManCheck, 1342);

    AddListBeside(Body(), Scaled(6), Named(MakeLabel(1340, "Date Format"), "PresetLbl"), FormatList,
                  Named(MakeLabel(1341, "Header:"), "FormatLbl"), {HeadEdit, defGroup, ManCheck});

    connect(ShCombo, &QComboBox::currentIndexChanged, this, [this] { UnitChanged(); });
    connect(DefEdit, &QDateEdit::dateChanged, this, [this] { FixedRadio->setChecked(true); });
    connect(FixedRadio, &QRadioButton::toggled, this, [this](bool On) {
        if (On && isVisible())
            DefEdit->setFocus();
    });
    connect(ShiftRadio, &QRadioButton::toggled, this, [this](bool On) {
        if (!On)
            return;
        if (ShCombo->currentIndex() < 0)
            ShCombo->setCurrentIndex(0);
        if (isVisible())
            ShEdit->setFocus();
    });
    connect(ShEdit, &QSpinBox::valueChanged, this, [this] { ShiftRadio->setChecked(true); });
    UnitChanged();
}

void TCalendarForm::UnitChanged()
{
    static const int ranges[] = {36500, 1200, 100};
    const int r = ranges[std::clamp(ShCombo->currentIndex(), 0, 2)];
    const QSignalBlocker block(ShEdit);
    ShEdit->setRange(-r, r);
}

QString TCalendarForm::GetParameters()
{
    const int row = std::max(0, FormatList->currentRow());
    QString t = QStringLiteral("-f ") + Formats().at(row);
    if (FixedRadio->isChecked()) {
        const QDateTime d = MakeWallClock(DefEdit->date());
        t += QStringLiteral(" -def ") + FormatDatePattern(MacroDateSettings().ShortDateFormat, d, MacroDateSettings());
    } else if (ShiftRadio->isChecked()) {
        static const char units[] = {'D', 'M', 'Y'};
        t += QStringLiteral(" -s ") + QString::number(ShEdit->value()) + QLatin1Char(units[std::clamp(ShCombo->currentIndex(), 0, 2)]);
    }
    if (!HeadEdit->text().isEmpty())
        t += QStringLiteral(" -head ") + FieldOut(HeadEdit->text().left(256));
    if (ManCheck->isChecked())
        t += QStringLiteral(" -manual");
    return t;
}

void TCalendarForm::SetParameters(const QString& Value)
{
    if (Value.isEmpty())
        return;
    ScanDialogOptions(
        Value,
        {QStringLiteral("-f "), QStringLiteral("-d "), QStringLiteral("-w "), QStringLiteral("-s "),
         QStringLiteral("-def "), QStringLiteral("-manual"), QStringLiteral("-head")},
        {}, [this](int Index, const QString& V) {
            switch (Index) {
            case 0: {
                int found = -1;
                for (int k = 0; k < Formats().size(); ++k)
                    if (Formats().at(k).compare(V, Qt::CaseInsensitive) == 0)
                        found = k;
                FormatList->setCurrentRow(found);
                break;
            }
            case 3:
                if (!V.isEmpty()) {
                    const QChar unit = V.back().toUpper();
                    if (unit == u'D' || unit == u'M' || unit == u'Y') {
                        const QSignalBlocker block(ShCombo);
                        ShCombo->setCurrentIndex(unit == u'D' ? 0 : unit == u'M' ? 1 : 2);
                        UnitChanged();
                    }
                    ShEdit->setValue(DialogNumber(QStringView(V).chopped(1), 1));
                    ShiftRadio->setChecked(true);
                }
                break;
            case 4: {
                QDateTime d;
                if (!ReadDateTimeText(V, MacroDateSettings(), TDateReadMode::DateOnly, QDate::currentDate().year(), d))
                    d = MakeWallClock(QDate::currentDate());
                DefEdit->setDate(d.date());
                FixedRadio->setChecked(true);
                break;
            }
            case 5:
                ManCheck->setChecked(true);
                break;
            case 6:
                HeadEdit->setText(FieldIn(V));
                break;
            default:
                break;
            }
            return true;
        });
}

// ---- calculator -----------------------------------------------------------------

namespace {
const QStringList kRoundValues = {QStringLiteral("auto"), QString(), QString()};
const QStringList kDecimalValues = {QStringLiteral("auto"), QString(), QStringLiteral("."), QStringLiteral(","), QString()};
const QStringList kThousandsValues = {QStringLiteral("auto"), QString(), QStringLiteral("."), QStringLiteral(","),
                                      QStringLiteral("none"), QString()};
} // namespace

TCalcDlg::TCalcDlg(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TCalcDlg", 1530, "Calculate", "calc");
    SetTip(1531, "Calculates an expression when the phrase is inserted.");
    setMinimumSize(Scaled(348), Scaled(392));

    ve = Named(new QPlainTextEdit(this), "ve");
    AttachMacroMenu(ve);
    AddLabeled(Named(MakeLabel(1532, "Expression:"), "ExpLbl"), ve, 1);

    auto* formatGroup = Named(new QGroupBox(QStringLiteral("Number formatting"), this), "FormatGroup");
    SetTag(formatGroup, 1535);
    DigEdit = MakeNumber(this, "DigEdit", 0, 128, 0);
    RoundCombo = MakeList(this, "RoundCombo", 2020, {QStringLiteral("Auto"), QStringLiteral("System"), QStringLiteral("Custom")});
    DSCombo = MakeList(this, "DSCombo", 2023,
                       {QStringLiteral("Auto"), QStringLiteral("System"), QStringLiteral("Point"), QStringLiteral("Comma"),
                        QStringLiteral("Custom")});
    TSCombo = MakeList(this, "TSCombo", 2028,
                       {QStringLiteral("Auto"), QStringLiteral("System"), QStringLiteral("Point"), QStringLiteral("Comma"),
                        QStringLiteral("None"), QStringLiteral("Custom")});
    auto* form = new QGridLayout(formatGroup);
    form->setHorizontalSpacing(Scaled(6));
    form->addWidget(Named(MakeLabel(1533, "Digits:"), "DigLbl"), 0, 0);
    form->addWidget(DigEdit, 0, 1);
    form->addWidget(Named(MakeLabel(1534, "Round:"), "RoundLbl"), 1, 0);
    form->addWidget(RoundCombo, 1, 1);
    form->addWidget(Named(MakeLabel(1536, "Decimal separator:"), "DSLbl"), 2, 0);
    form->addWidget(DSCombo, 2, 1);
    form->addWidget(Named(MakeLabel(1537, "Thousand separator:"), "TSLbl"), 3, 0);
    form->addWidget(TSCombo, 3, 1);
    form->setColumnStretch(1, 1);
    AddLabeled(nullptr, formatGroup);

    auto* previewGroup = Named(new QGroupBox(QStringLiteral("Preview:"), this), "PreviewGroup");
    SetTag(previewGroup, 1200);
    PreviewLbl = Named(new QLabel(previewGroup), "PreviewLbl");
    PreviewLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    (new QVBoxLayout(previewGroup))->addWidget(PreviewLbl);
    Body()->addSpacing(Scaled(8));
    Body()->addWidget(previewGroup);

    for (QComboBox* b : {RoundCombo, DSCombo, TSCombo}) {
        b->setCurrentIndex(1);
        connect(b, &QComboBox::currentIndexChanged, this, [this, b] { BoxChanged(b); });
        connect(b, &QComboBox::editTextChanged, this, [this, b] {
            if (b->isEditable() && !fAdjusting)
                BoxChanged(b);
        });
    }
    connect(ve, &QPlainTextEdit::textChanged, this, [this] { Preview(); });
    connect(DigEdit, &QSpinBox::valueChanged, this, [this] { Preview(); });
    RefreshCaptions();
}

QString TCalcDlg::BoxValue(QComboBox* Box, const QStringList& Values) const
{
    if (Box->isEditable()) {
        const QString typed = Box->currentText();
        const int custom = Box->count() - 1;
        return Box->currentIndex() == custom && typed == Box->itemText(custom) ? QString() : typed;
    }
    const int i = Box->currentIndex();
    return i >= 0 && i < Values.size() ? Values.at(i) : QString();
}

void TCalcDlg::SetBox(QComboBox* Box, const QString& Value, const QStringList& Values)
{
    const QSignalBlocker block(Box);
    for (int i = 0; i < Values.size(); ++i) {
        if (!Values.at(i).isEmpty() && Values.at(i).compare(Value, Qt::CaseInsensitive) == 0) {
            Box->setEditable(false);
            Box->setCurrentIndex(i);
            return;
        }
    }
    Box->setEditable(true);
    Box->setCurrentIndex(-1);
    Box->setEditText(Value);
}

QChar TCalcDlg::DecimalOfChoice() const
{
    if (!DSCombo->isEditable() && DSCombo->currentIndex() == 1)
        return MacroCalcSettings().Marks.Decimal;
    if (!DSCombo->isEditable() && DSCombo->currentIndex() == 2)
        return u'.';
    return u',';
}

void TCalcDlg::BoxChanged(QComboBox* Box)
{
    if (fAdjusting)
        return;
    fAdjusting = true;
    const int last = Box->count() - 1;
    const bool custom = Box->currentIndex() < 0 || Box->currentIndex() == last;
    if (custom != Box->isEditable()) {
        const QSignalBlocker block(Box);
        const int index = Box->currentIndex();
        Box->setEditable(custom);
        Box->setCurrentIndex(index);
        if (custom)
            Box->setEditText(QString());
    }
    // A decimal and a thousands mark may not be equal.
    const QString ds = BoxValue(DSCombo, kDecimalValues);
    const QString ts = BoxValue(TSCombo, kThousandsValues);
    if (Box == DSCombo && (ds == u"." || ds == u",") && ts == ds)
        SetBox(TSCombo, ds == u"." ? QStringLiteral(",") : QStringLiteral("."), kThousandsValues);
    else if (Box == TSCombo && (ts == u"." || ts == u",") && ds == ts)
        SetBox(DSCombo, ts == u"." ? QStringLiteral(",") : QStringLiteral("."), kDecimalValues);
    fAdjusting = false;
    Preview();
}

void TCalcDlg::RefreshCaptions()
{
    const TCalcSettings& s = MacroCalcSettings();
    const int digits = s.LocaleDecimals == 999 ? 0 : s.LocaleDecimals;
    const struct {
        QComboBox* Box;
        int Tag;
        QString System;
    } boxes[] = {{RoundCombo, 2020, QStringLiteral(" (%1)").arg(digits)},
                 {DSCombo, 2023, QStringLiteral(" (\"%1\")").arg(s.Marks.Decimal)},
                 {TSCombo, 2028, QStringLiteral(" (\"%1\")").arg(s.Marks.Thousands)}};
    for (const auto& b : boxes) {
        static const char* const english[] = {"Auto", "System", "Point", "Comma", "None", "Custom"};
        for (int i = 0; i < b.Box->count(); ++i) {
            const bool last = i == b.Box->count() - 1;
            const char* fallback = last ? "Custom" : english[i];
            QString caption = Translated(b.Tag + i, fallback);
            if (i == 1)
                caption += b.System;
            if (b.Box->itemText(i) != caption)
                b.Box->setItemText(i, caption);
        }
    }
}

QString TCalcDlg::GetParameters()
{
    QString t = FieldOut(ve->toPlainText());
    if (DigEdit->value() > 0)
        t += QStringLiteral(" -digits ") + QString::number(DigEdit->value());
    const struct {
        QComboBox* Box;
        const QStringList& Values;
        const char* Name;
    } boxes[] = {{RoundCombo, kRoundValues, " -round "},
                 {DSCombo, kDecimalValues, " -decimalmark "},
                 {TSCombo, kThousandsValues, " -thousands "}};
    for (const auto& b : boxes) {
        const QString v = BoxValue(b.Box, b.Values);
        if (!v.isEmpty())
            t += QLatin1String(b.Name) + v;
    }
    return t;
}

void TCalcDlg::SetParameters(const QString& Value)
{
    for (QComboBox* b : {RoundCombo, DSCombo, TSCombo}) {
        const QSignalBlocker block(b);
        b->setEditable(false);
        b->setCurrentIndex(1);
    }
    const QString expression = ScanDialogOptions(
        Value,
        {QStringLiteral(" -digits"), QStringLiteral(" -round"), QStringLiteral(" -decimalmark"),
         QStringLiteral(" -thousands"), QStringLiteral(" -auto")},
        {.Trim = false}, [this](int Index, const QString& V) {
            switch (Index) {
            case 0:
                DigEdit->setValue(DialogNumber(V, 0));
                break;
            case 1:
                SetBox(RoundCombo, V, kRoundValues);
                break;
            case 2:
                SetBox(DSCombo, V, kDecimalValues);
                break;
            case 3:
                SetBox(TSCombo, V, kThousandsValues);
                break;
            default:
                for (QComboBox* b : {RoundCombo, DSCombo, TSCombo}) {
                    const QSignalBlocker block(b);
                    b->setEditable(false);
                    b->setCurrentIndex(0);
                }
                break;
            }
            return true;
        });
    ve->setPlainText(FieldIn(TrimDialogValue(expression)));
    RefreshCaptions();
    Preview();
}

void TCalcDlg::OnShowPrepare()
{
    RefreshCaptions();
    Preview();
}

void TCalcDlg::Preview()
{
    if (fAdjusting)
        return;
    if (!ve->toPlainText().isEmpty()) {
        PreviewLbl->setText(RunCommand(QStringLiteral("calc"), GetParameters()));
        return;
    }
    QString sample = QStringLiteral("1578,78439234 + 0");
    sample.replace(u',', DecimalOfChoice());
    PreviewLbl->setText(RunCommand(QStringLiteral("calc"), sample + GetParameters()));
}
