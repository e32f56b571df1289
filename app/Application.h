// SPDX-License-Identifier: MIT
#pragma once

// What the program needs of its application object beyond QApplication: the title, the help file
// name, the default exception handler with its message box, the window font, and the decimal
// separator kept in step with the user's regional setting.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtGui/QIcon>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

class QWidget;

/// The title a program gets when it sets none: the executable's file name without its folder,
/// cut at its first full stop, every letter after the first in lower case ("Test_Digbox" gives
/// "Test_digbox").
std::string ApplicationTitleFor(std::string_view executablePath);

/// An error message as the message box shows it: a full stop is added when the last character
/// sorts after "." in byte order, so "Range check error" gains one and a message ending in ")" or
/// "." does not.
std::string MessageWithFullStop(std::string_view message);

/// Message box flags, as the program passes them.
constexpr int MB_OK = 0x00;
constexpr int MB_ICONERROR = 0x10;

/// Shows a modal message box with the error icon and one OK button for MB_ICONERROR, or an
/// information box, over the active window. Returns the button pressed (1 for OK).
int ShowMessageBox(const QString& text, const QString& caption, int flags);

/// Lets a test see message boxes instead of showing them: while a hook is set, ShowMessageBox calls
/// it and returns its result. Returns the previous hook.
using MessageBoxHook = std::function<int(const QString& text, const QString& caption, int flags)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

/// The language of the program's texts for the user's interface languages, first preferred
/// first: "ru" when Russian comes first, and when no language is set (the C or POSIX locale
/// gives "C"), so that the bench looks as it was drawn; "en" for every other language.
QString InterfaceLanguage(const QStringList& uiLanguages);

/// Makes the program, the field and Qt's own dialogs and menus speak the language ("ru" or
/// "en"), in place of the language installed before; the windows made afterwards show it. The
/// Russian texts are the program's own, English its translation; the field's texts and Qt's are
/// English, with Russian translations (Qt's from the system's Qt translations).
void InstallTranslations(const QString& language);

/// The language InstallTranslations installed last: "ru" (also before any) or "en".
QString CurrentLanguage();

/// The user guide in a language ("ru" or "en"), as installed with the program:
/// share/digbox/help/guide.<language>.html beside the program's bin folder.
QString UserGuideFile(const QString& language);

/// The name of the bench's desktop entry and icon, without ".desktop": the desktop matches the
/// windows to the entry by it (Wayland's application id, X11's desktop-file hint).
inline constexpr char DesktopEntryName[] = "org.example.digbox.testbench";

/// The bench's icon, drawn at the sizes a desktop asks for: the picture of its icon file, a field
/// with a number in the warning colour. Drawn, so that no image plugin is needed to show it.
QIcon ApplicationIcon();

/// The application-wide settings of the program.
struct TApplication {
    std::string HelpFile; ///< a bare file name; the help command puts the program's folder in front
    std::string Title() const;

    /// Sets up the running QApplication: the title, the default exception handler (the error box
    /// with the title as caption), the decimal separator from the user's locale, the window font,
    /// the language of the user's interface, and the desktop entry and icon of its windows.
    void Initialize();
};

extern TApplication Application;

/// The font of every window: "MS Sans Serif", 11 pixels high (8 points at 96 dpi). Its name is
/// mapped to Liberation Sans, which has the classic metrics and Cyrillic letters.
QFont FormFont();

/// The handler of the message loop: shows the error's message in the error box.
void ShowException(std::exception_ptr error);

/// Sets the program's decimal separator from the user's locale; the main window calls it again
/// whenever the locale changes.
void ReadDecimalSeparator();
