#pragma once

// The parameter window: the program's main window. It creates the test window hidden, and its Start button
// converts the four fields into the test window's settings and shows it. Closing it ends the program.

#include "Forms.h"
#include "Unit2.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label4;
    QLineEdit* Edit3;
    QLabel* Label3;
    QLineEdit* Edit4;
    QPushButton* Button1;

    std::unique_ptr<TForm2> Form2;

    void Button1Click();

protected:
    void changeEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void FormCreate();
    void FormDestroy();
    void ReadDecimalSeparator();
    QLabel* AddLabel(const QString& Text, int Top, int Height);
    QLineEdit* AddEdit(const QString& Text, int Left, int Top, int Width, int Height);

    std::u16string FDecimalSeparator = u".";
};
