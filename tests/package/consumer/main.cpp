// SPDX-License-Identifier: MIT
// Calls into each library it was linked with, so that each is really linked and loaded.
#include <Digbox/runtime/numbertext.h>
#include <Digbox/inifile/IniFiles.h>
#ifdef HAVE_WIDGETS
#include <Digbox/component/Digbox.h>
#include <QtWidgets/QApplication>
#endif
#ifdef HAVE_QUICK
#include <Digbox/quick/FieldRules.h>
#endif

#include <cstdio>

int main(int argc, char** argv)
{
    int failures = Digbox::FloatToStr(2.5, '.') == "2.5" ? 0 : 1;
    failures += Digbox::TIniFile("consumer.ini").FileName() == "consumer.ini" ? 0 : 1;
#ifdef HAVE_WIDGETS
    QApplication app(argc, argv);
    Digbox::TDigbox field;
    field.SetText("42");
    failures += field.Text() == "42" ? 0 : 1;
#endif
#ifdef HAVE_QUICK
    Digbox::FieldRules rules;
    failures += rules.field() == nullptr ? 0 : 1;
#endif
    (void)argc;
    (void)argv;
    std::printf("%s\n", failures == 0 ? "linked and called" : "a call failed");
    return failures;
}
