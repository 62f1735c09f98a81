#include "macros/MacroForm.h"

#include "macros/MacroOptions.h"

namespace {

const char* const kOptionNames[] = {" -text", " -def", " -vals", " -items", " -width",
                                    " -height", " -required", " -single", " -hidden",
                                    " -readonly", " -maxchars", " -hint", " -link"};
enum { oText, oDef, oVals, oItems, oWidth, oHeight, oRequired, oSingle, oHidden, oReadOnly,
       oMaxChars, oHint, oLink, oCount };

QString trimmed(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

void readInt(const QString& value, int& target)
{
    bool ok = false;
    const int v = trimmed(value).toInt(&ok);
    if (ok)
        target = v;
}

QStringList splitDropEmpty(const QString& s)
{
    return s.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// Letters and digits in order, digits before the first letter moved to the end.
QString controlName(const QString& text)
{
    QString lead;
    QString name;
    bool letterSeen = false;
    for (QChar c : text) {
        if (c.isLetter()) {
            letterSeen = true;
            name.append(c);
        } else if (c.isDigit()) {
            (letterSeen ? name : lead).append(c);
        }
    }
    return name + lead;
}

// A pending closing quote that cannot close a quoted value: another apostrophe
// stands between the option and it ('x' inside the value), or text follows it on
// the right (an apostrophe within a word, as in Don't).
bool apostropheIsLiteral(const QString& params, qsizetype from, qsizetype pending)
{
    if (from < pending && QStringView(params).mid(from, pending - from).contains(u'\''))
        return true;
    for (qsizetype i = pending + 1; i < params.size(); ++i)
        if (params[i].unicode() > 32)
            return true;
    return false;
}

struct TParsedOptions {
    QString Values[oCount];
    bool Present[oCount] = {};
};

// The element's option scan: from the end, apostrophes quote values.
TParsedOptions scanFormOptions(QString params)
{
    TParsedOptions r;
    qsizetype pending = -1; // position of a pending closing quote
    for (qsizetype p = params.size() - 1; p >= 0; --p) {
        if (params[p] == u'\'') {
            if (pending == p + 1) {
                params.remove(p, 1); // a doubled apostrophe stands for one
                pending = -1;
            } else if (pending < 0) {
                pending = p;
            } else if (p > 0 && params[p - 1] == u'\'') {
                params.remove(p, 1); // a doubled apostrophe inside a quoted value
                --pending;
                --p;
            }
            continue;
        }
        for (int i = 0; i < oCount; ++i) {
            const QLatin1String name(kOptionNames[i]);
            if (p + name.size() > params.size() ||
                QStringView(params).mid(p, name.size()).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const qsizetype from = p + name.size() + 1;
            if (pending >= 0) {
                if (from < pending && params[from] == u'\'') {
                    params.remove(pending, 1);
                    params.remove(from, 1);
                } else if (!apostropheIsLiteral(params, from, pending)) {
                    continue; // an option name inside a quoted value is text
                }
                pending = -1;
            }
            r.Values[i] = from < params.size() ? ResolveOptionEscapes(params.mid(from)) : QString();
            r.Present[i] = true;
            params.truncate(p);
            break;
        }
    }
    return r;
}

} // namespace

namespace {
TFillInFormRunner& formRunner()
{
    static TFillInFormRunner runner;
    return runner;
}
} // namespace

void SetFillInFormRunner(TFillInFormRunner runner)
{
    formRunner() = std::move(runner);
}

int RunFillInForm(TFormModel& form)
{
    return formRunner() ? formRunner()(form) : -1;
}

QStringList SplitFormValues(const QString& vals)
{
    if (vals.isEmpty())
        return {};
    return vals.split(QLatin1Char('|'), Qt::KeepEmptyParts);
}

void TFormModel::Clear()
{
    fControls.clear();
    fPositionControl.clear();
    fRequired.clear();
    fParams.clear();
    Caption.clear();
    ClientWidth = 0;
    SavePosition = false;
}

int TFormModel::ControlOfPos(int pos) const
{
    return pos >= 0 && pos < fPositionControl.size() ? fPositionControl.at(pos) : -1;
}

void TFormModel::AddControl(int controlType, const QString& params)
{
    const TParsedOptions o = scanFormOptions(QLatin1Char(' ') + params);
    const QString text = trimmed(o.Values[oText]);

    if (controlType == ctForm) {
        Caption = text.left(64);
        int width = -1;
        if (o.Present[oWidth])
            readInt(o.Values[oWidth], width);
        if (width > 249)
            ClientWidth = width;
        return;
    }

    TFormControl c;
    c.Type = TControlType(controlType);
    if (o.Present[oSingle] && (c.Type == ctEdit || c.Type == ctMemo))
        c.Type = ctEdit;
    c.Default = o.Values[oDef];
    c.Required = o.Present[oRequired];
    c.Hidden = o.Present[oHidden];
    c.ReadOnly = o.Present[oReadOnly];
    if (o.Present[oWidth])
        readInt(o.Values[oWidth], c.Width);
    if (o.Present[oHeight])
        readInt(o.Values[oHeight], c.Height);
    if (o.Present[oMaxChars]) {
        int m = c.MaxChars;
        readInt(o.Values[oMaxChars], m);
        if (m > 0 && m != c.MaxChars) {
            c.MaxChars = m;
            c.MaxCharsGiven = true;
        }
    }
    c.Hint = trimmed(o.Values[oHint]);
    c.Link = trimmed(o.Values[oLink]);
    c.Text = text.left(256);
    if (c.Required)
        c.Text += QLatin1Char(' ') + RequiredMark;
    c.Name = controlName(c.Text);

    const int pos = int(fPositionControl.size());
    fRequired.append(c.Required);
    fParams.append(c.Type == ctLabel && !c.Link.isEmpty() ? c.Link : o.Values[oVals]);

    if (c.Type >= ctEdit && c.Type <= ctComboBox && !c.Name.isEmpty()) {
        for (int p = 0; p < pos; ++p) {
            const TFormControl& earlier = fControls[fPositionControl.at(p)];
            if (earlier.Type == c.Type && earlier.Name.compare(c.Name, Qt::CaseInsensitive) == 0) {
                fPositionControl.append(fPositionControl.at(p));
                return;
            }
        }
    }

    switch (c.Type) {
    case ctEdit:
        c.Answer = c.Default.left(c.MaxChars);
        break;
    case ctMemo:
        c.Answer = c.Default;
        break;
    case ctCheckBox:
        c.Checked = c.Default.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        break;
    case ctRadioGroup: {
        c.Items = splitDropEmpty(o.Values[oItems]);
        bool ok = false;
        const int sel = c.Default.trimmed().toInt(&ok);
        c.Selected = ok ? sel : -1;
        break;
    }
    case ctComboBox:
        c.Items = splitDropEmpty(o.Values[oItems]);
        if (c.ReadOnly) {
            c.Selected = int(c.Items.indexOf(c.Default));
            c.Answer = c.Selected >= 0 ? c.Items.at(c.Selected) : QString();
        } else {
            c.Answer = c.Default.left(c.MaxChars);
            c.Selected = int(c.Items.indexOf(c.Answer));
        }
        break;
    default:
        break;
    }
    fPositionControl.append(int(fControls.size()));
    fControls.push_back(std::move(c));
}

QString TFormModel::GetValueByPos(int pos) const
{
    const int ci = ControlOfPos(pos);
    if (ci < 0)
        return {};
    const TFormControl& c = fControls[ci];
    const QStringList values = SplitFormValues(fParams.at(pos));
    switch (c.Type) {
    case ctEdit:
    case ctMemo:
        return c.Answer;
    case ctCheckBox:
        if (values.size() >= 2)
            return c.Checked ? values.at(values.size() - 2) : values.last();
        if (values.size() == 1)
            return c.Checked ? values.first() : QString();
        return c.Checked ? QStringLiteral("yes") : QStringLiteral("no");
    case ctRadioGroup:
        return c.Selected >= 0 && c.Selected < values.size() ? values.at(c.Selected) : QString();
    case ctComboBox:
        if (c.Selected >= 0 && c.Selected < values.size())
            return values.at(c.Selected);
        return c.Answer;
    default:
        return {};
    }
}

bool TFormModel::CanConfirm() const
{
    for (int p = 0; p < fPositionControl.size(); ++p) {
        if (!fRequired.at(p))
            continue;
        const TFormControl& c = fControls[fPositionControl.at(p)];
        switch (c.Type) {
        case ctEdit:
        case ctMemo:
        case ctComboBox:
            if (c.Answer.isEmpty())
                return false;
            break;
        case ctCheckBox:
            if (!c.Checked)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}
