// SPDX-License-Identifier: MIT
#include "app/Test_Digbox.h"

#include "app/Application.h"
#include "app/test_u.h"
#include "app/ufAbout.h"
#include "app/ufConf.h"

#include <QtWidgets/QApplication>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace Digbox;

namespace {

// --help and --version, answered as a command-line program answers them, before there is a
// window, and so without a display. Nothing for a command line that starts the bench.
std::optional<int> answerCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("Usage: Test_Digbox [Qt options]\n"
                       "The test bench of the TDigbox numeric input field: a window with the field\n"
                       "and a panel that sets its options and bounds and saves them to test.ini.\n"
                       "\n"
                       "  -h, --help     show this help and exit\n"
                       "      --version  show the version and exit\n"
                       "\n"
                       "Qt's own options (such as -platform or -style) are taken as every Qt\n"
                       "program takes them. See Test_Digbox(1).\n",
                       stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("Test_Digbox " DIGBOX_VERSION "\n", stdout);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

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
    if (const std::optional<int> answered = answerCommandLine(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    Application.Initialize();
    Application.HelpFile = "Digbox.hlp";
    CreateForms();
    Form1->show();
    const int result = app.exec();
    DestroyForms();
    return result;
}
