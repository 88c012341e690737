#include "Unit1.h"

#include "Application.h"
#include "TextToNumber.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLocale>

#include <limits>

namespace {

// Every label ends here, just left of its field.
constexpr int LabelRight = 145;

[[noreturn]] void RaiseInvalid(const QLineEdit* Edit, const char* Kind)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value").arg(Edit->text(), QLatin1String(Kind)));
}

// The range in the field's own unit: the trigger interval is typed in seconds, the other times in milliseconds.
[[noreturn]] void RaiseOutOfRange(const QLineEdit* Edit, bool Seconds)
{
    throw EConvertError(Seconds ? QStringLiteral("'%1' is out of range: the trigger interval must lie from "
                                                 "-2147483.648 to 2147483.647 s")
                                          .arg(Edit->text())
                                : QStringLiteral("'%1' is out of range: times must lie from -2147483648 to 2147483647 ms")
                                          .arg(Edit->text()));
}

} // namespace

TForm1::TForm1()
{
    setWindowTitle(QStringLiteral("Dadavidu3"));
    SetFontTahoma8();
    SetDesignClientSize(240, 205);

    Label1 = AddLabel(QStringLiteral("Trigger Interval (s):"), 30, 13);
    Edit1 = AddEdit(QStringLiteral("8"), 156, 25, 58, 21);
    Label2 = AddLabel(QStringLiteral("Trigger Flash Time (ms):"), 66, 13);
    Edit2 = AddEdit(QStringLiteral("20"), 156, 61, 58, 21);
    Label4 = AddLabel(QStringLiteral("Total Time (ms):"), 99, 13);
    Edit3 = AddEdit(QStringLiteral("2000"), 156, 96, 58, 21);
    Label3 = AddLabel(QStringLiteral("Grid Ticks every (ms):"), 136, 13);
    Edit4 = AddEdit(QStringLiteral("20"), 156, 133, 58, 21);
    Button1 = new QPushButton(QStringLiteral("Start"), this);
    Button1->setGeometry(83, 172, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Application::Handle([this] { Button1Click(); }); });

    // The Start button comes third, straight after the first two fields.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    setTabOrder(Button1, Edit3);
    setTabOrder(Edit3, Edit4);
    Edit1->setFocus();

    ReadDecimalSeparator();
    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
}

QLabel* TForm1::AddLabel(const QString& Text, int Top, int Height)
{
    auto* Label = new QLabel(Text, this);
    // The label is as wide as its text in the window's font and ends at the same x whatever face the system uses.
    const int Width = Label->fontMetrics().horizontalAdvance(Text);
    Label->setGeometry(LabelRight - Width, Top, Width, Height);
    return Label;
}

QLineEdit* TForm1::AddEdit(const QString& Text, int Left, int Top, int Width, int Height)
{
    auto* Edit = new QLineEdit(Text, this);
    // Qt cuts a field's text at 32767 characters unless told otherwise; a pasted text must reach the
    // conversion whole, to be read or refused as it stands.
    Edit->setMaxLength(std::numeric_limits<int>::max());
    Edit->setGeometry(Left, Top, Width, Height);
    return Edit;
}

void TForm1::FormCreate()
{
    Form2 = std::make_unique<TForm2>();
}

void TForm1::FormDestroy()
{
    Form2.reset();
}

void TForm1::ReadDecimalSeparator()
{
    FDecimalSeparator = QLocale::system().decimalPoint().toStdU16String();
}

void TForm1::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    TForm::changeEvent(Event);
}

void TForm1::closeEvent(QCloseEvent* Event)
{
    TForm::closeEvent(Event);
    Application::Terminate();
}

void TForm1::Button1Click()
{
    TTestParameters& P = Form2->TestParameters;
    auto ReadFloat = [this](const QLineEdit* Edit) {
        const auto Value = TextToFloat(Edit->text().toStdU16String(), FDecimalSeparator);
        if (!Value)
            RaiseInvalid(Edit, "floating point");
        return *Value;
    };
    auto Rounded = [this](const QLineEdit* Edit, long double Value) {
        const auto Result = RoundToInt32(Value);
        if (!Result)
            RaiseOutOfRange(Edit, Edit == Edit1);
        return *Result;
    };

    P.TriggerInterval = Rounded(Edit1, ReadFloat(Edit1) * 1000);
    P.FlashTime = Rounded(Edit2, ReadFloat(Edit2));
    P.TotalTime = Rounded(Edit3, ReadFloat(Edit3));
    const auto Tick = TextToInt(Edit4->text().toStdU16String());
    if (!Tick)
        RaiseInvalid(Edit4, "integer");
    P.GridTick = *Tick;
    Form2->Show();
}
