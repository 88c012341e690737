#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication App(argc, argv);
    // The main window's closing ends the program, even while the test window is still shown.
    App.setQuitOnLastWindowClosed(false);
    TForm1 Form1;
    Form1.show();
    return App.exec();
}
