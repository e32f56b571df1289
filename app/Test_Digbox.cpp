// SPDX-License-Identifier: MIT
#include "app/Test_Digbox.h"

#include "app/Application.h"
#include "app/test_u.h"
#include "app/ufAbout.h"
#include "app/ufConf.h"

#include <QtWidgets/QApplication>

#include <csignal>

using namespace Digbox;

void CreateForms()
{
    Form1 = new TForm1;
    fConf = new TfConf;
    fAbout = new TfAbout;
}

void DestroyForms()
{
    delete fAbout;
    delete fConf;
    delete Form1; // the field goes with its window
    fAbout = nullptr;
    fConf = nullptr;
    Form1 = nullptr;
    Digbox1 = nullptr;
}

int RunTestDigbox(int argc, char** argv)
{
    // A write past the file-size limit must fail with an error we can report, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    Application.Initialize();
    Application.HelpFile = "Digbox.hlp";
    CreateForms();
    Form1->show();
    const int result = app.exec();
    DestroyForms();
    return result;
}
