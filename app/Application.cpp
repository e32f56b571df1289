// SPDX-License-Identifier: MIT
#include "app/Application.h"

#include <Digbox/component/ExceptionHandler.h>
#include <Digbox/component/Translation.h>

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <memory>
#include <vector>

using namespace Digbox;

// Holds the application object and the process-wide services that the windows rely on: error
// boxes, interface language, window font, icon and decimal separator. Initialize sets these up and
// needs a running QApplication, since it installs translators and draws pixmaps. An error given to
// ShowException is turned into text, passed through MessageWithFullStop and shown by
// ShowMessageBox under the application's title. The message box hook and the current language live
// in function-local statics, so they exist from their first use on.
TApplication Application;

namespace {

// An empty hook tests as false, which is how ShowMessageBox knows to show a real box.
MessageBoxHook& messageBoxHook()
{
    static MessageBoxHook hook;
    return hook;
}

} // namespace

std::string ApplicationTitleFor(std::string_view executablePath)
{
    const std::size_t slash = executablePath.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
    // The folder is already gone, so dots in folder names do not matter: "/opt/app.v2/My.Tool.exe"
    // gives "My". Without a dot, find returns npos and the whole name stays.
    name = name.substr(0, name.find('.'));
    std::string title(name);
    // Only ASCII letters change, so the bytes of a UTF-8 name stay intact. Starting at 1 also
    // covers an empty title.
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z')
            title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}

std::string MessageWithFullStop(std::string_view message)
{
    std::string text(message);
    // The casts matter where char is signed: the bytes of a UTF-8 Cyrillic letter would be
    // negative there and sort before the full stop.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

int ShowMessageBox(const QString& text, const QString& caption, int flags)
{
    if (const MessageBoxHook& hook = messageBoxHook())
        return hook(text, caption, flags);
    const QMessageBox::Icon icon = (flags & MB_ICONERROR) != 0 ? QMessageBox::Critical : QMessageBox::Information;
    // Without an active window the parent is null and the box stands alone.
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
    return 1;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    // Passing an empty hook brings the real message boxes back.
    return std::exchange(messageBoxHook(), std::move(hook));
}

std::string TApplication::Title() const
{
    return ApplicationTitleFor(QCoreApplication::applicationFilePath().toStdString());
}

QString InterfaceLanguage(const QStringList& uiLanguages)
{
    // For an empty list value(0) gives an empty string, which counts as no language set.
    const QString first = uiLanguages.value(0);
    if (first.isEmpty() || first == u"C" || first == u"POSIX")
        return QStringLiteral("ru");
    // QLocale reads the language out of a full tag, so "ru-RU" gives "ru" and "de-DE" gives "en".
    return QLocale(first).language() == QLocale::Russian ? QStringLiteral("ru") : QStringLiteral("en");
}

namespace {

QString& currentLanguage()
{
    static QString language = QStringLiteral("ru");
    return language;
}

} // namespace

QString CurrentLanguage()
{
    return currentLanguage();
}

QString UserGuideFile(const QString& language)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/digbox/help/guide.") + language +
           QStringLiteral(".html");
}

void InstallTranslations(const QString& language)
{
    // Recorded before anything is loaded, so CurrentLanguage reports the chosen language even when
    // a translation file is not found.
    currentLanguage() = language;
    // As the field's own translation: owned by the application, which outlives every window that
    // shows the texts, and removed again by the next language.
    static std::vector<QPointer<QTranslator>> installed;
    // An entry turns null if the application has already destroyed its translator; deleting null
    // does nothing.
    for (const QPointer<QTranslator>& translator : installed) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    installed.clear();
    const auto install = [](const QString& file, const QString& folder) {
        // Until it is installed the translator belongs to the unique_ptr, so a failed load or
        // installation deletes it again.
        auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
        if (translator->load(file, folder) && QCoreApplication::installTranslator(translator.get()))
            installed.push_back(translator.release());
    };
    const QLocale locale(language);
    InstallFieldTranslation(locale);
    if (language == u"ru")
        install(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    else
        install(QStringLiteral("testbench_") + language, QStringLiteral(":/testbench/translations"));
}

void TApplication::Initialize()
{
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    // No display name: Qt would add it to every window's caption. The error box names the title
    // itself.
    SetExceptionHandler(ShowException);
    InstallTranslations(InterfaceLanguage(QLocale::system().uiLanguages()));
    ReadDecimalSeparator();
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopEntryName));
    QApplication::setWindowIcon(ApplicationIcon());
}

QIcon ApplicationIcon()
{
    // The icon file's drawing, on its 64-unit square.
    QIcon icon;
    // Each size is drawn anew instead of scaling one picture, which keeps the edges sharp.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // From here on coordinates are in 64ths of the icon: at size 16 the factor is 0.25, so the
        // 2-unit outline is half a pixel wide.
        painter.scale(size / 64.0, size / 64.0);
        painter.setPen(QPen(QColor(0x5a, 0x5a, 0x5a), 2));
        painter.setBrush(QColor(0xec, 0xec, 0xec));
        painter.drawRoundedRect(QRectF(4, 10, 56, 44), 4, 4);
        painter.setPen(QPen(QColor(0x7a, 0x7a, 0x7a), 1.5));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(10, 24, 44, 16));
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(QColor(0xc0, 0x00, 0x00));
        painter.drawText(QPointF(14, 37), QStringLiteral("3,25E2"));
        painter.fillRect(QRectF(46, 27, 1.5, 10), QColor(0x20, 0x20, 0x20));
        // The painter must finish before the pixmap is copied into the icon; its destructor would
        // run only after addPixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void ReadDecimalSeparator()
{
    SetDecimalSeparator(DecimalSeparatorFromSetting(QLocale::system().decimalPoint().toStdString()));
}

QFont FormFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // A size in pixels keeps the texts in step with the forms' fixed pixel positions.
    font.setPixelSize(11);
    return font;
}

void ShowException(std::exception_ptr error)
{
    std::string message;
    // An exception_ptr can be examined only by rethrowing it, and it must not be null. Anything
    // not derived from std::exception gets the general text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown error";
    }
    ShowMessageBox(QString::fromStdString(MessageWithFullStop(message)), QString::fromStdString(Application.Title()),
                   MB_ICONERROR | MB_OK);
}
