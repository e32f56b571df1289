// SPDX-License-Identifier: MIT
#include "app/ufConf.h"

#include "app/Application.h"
#include "app/test_u.h"

#include <Digbox/component/ExceptionHandler.h>

#include <Digbox/inifile/INIFiles_2.h>

#include <Digbox/runtime/numbertext.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QKeyEvent>

using namespace Digbox;

TfConf* fConf = nullptr;

namespace {

// The remark's lines are joined by CR LF in the file, as one value; the memo uses LF alone.
std::string remarkForFile(const QString& memo)
{
    QString text = memo;
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toStdString();
}

QString remarkForMemo(const std::string& value)
{
    QString text = QString::fromStdString(value);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

void setText(QLineEdit* edit, const std::string& value)
{
    edit->setText(QString::fromStdString(value));
}

} // namespace

TfConf::TfConf()
{
    setFont(FormFont());
    setGeometry(424, 390, 354, 243); // 362 x 270 outside
    ComboBox_ConfName = new QComboBox(this);
    ComboBox_ConfName->setEditable(true);
    ComboBox_ConfName->setInsertPolicy(QComboBox::NoInsert); // typing names a configuration, adds no item
    ComboBox_ConfName->setGeometry(104, 0, 145, ComboBox_ConfName->sizeHint().height());
    MemoREM = new QPlainTextEdit(this);
    MemoREM->setGeometry(0, 24, 353, 185);
    MemoREM->setTabChangesFocus(true); // Tab moves on to OK, as in any dialog; a remark holds no tabs
    // What a screen reader says of the two; neither has a caption on the form.
    ComboBox_ConfName->setAccessibleName(tr("Имя конфигурации"));
    MemoREM->setAccessibleName(tr("Примечание"));
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(120, 216, 121, 25);
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    setTabOrder(ComboBox_ConfName, MemoREM);
    setTabOrder(MemoREM, Button1);

    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    connect(ComboBox_ConfName, &QComboBox::activated, this,
            [this] { RunGuarded([&] { ComboBox_ConfNameChange(ComboBox_ConfName); }); });
}

void TfConf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([&] { FormShow(this); });
}

void TfConf::keyPressEvent(QKeyEvent* event)
{
    // Neither Enter nor Escape closes the dialog: only "OK" or the window's own close box do.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TfConf::FormShow(QObject*)
{
    // Where the configurations are kept, for the user who hovers over the dialog and for screen
    // readers; the dialog looks as it always did.
    const QString where = tr("Файл конфигураций: %1").arg(QString::fromStdString(ConfFileName()));
    for (QWidget* widget : {static_cast<QWidget*>(ComboBox_ConfName), static_cast<QWidget*>(MemoREM)})
        widget->setToolTip(where);
    setAccessibleDescription(where);
    ComboBox_ConfName->clear();
    ComboBox_ConfName->setEditText(QString());
    QStringList names;
    for (const std::string& name : TINIFile_2(ConfFileName()).ReadSections())
        names << QString::fromStdString(name);
    ComboBox_ConfName->addItems(names); // in one go: a file may hold thousands
    if (ComboBox_ConfName->count() > 0)
        ComboBox_ConfName->setCurrentIndex(0);
    LoadREM();
}

void TfConf::ComboBox_ConfNameChange(QObject*)
{
    LoadREM();
}

void TfConf::LoadREM()
{
    const std::string name = ComboBox_ConfName->currentText().toStdString();
    MemoREM->setPlainText(remarkForMemo(TINIFile_2(ConfFileName()).ReadString(name, "REM", "")));
}

#if defined(Q_OS_WIN) && QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup; // Qt's own switch, documented with QFileInfo
#endif

namespace {

std::string& confFolder()
{
    static std::string folder;
    return folder;
}

// Whether this user may write the file or folder: by its write bits too, as the INI layer judges
// it, so that a read-only place is one for the superuser as well. On Windows Qt reads the NTFS
// access list only when asked to, and without it every folder looks writable, Program Files too.
bool mayWrite(const QFileInfo& info)
{
#ifdef Q_OS_WIN
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    const QNtfsPermissionCheckGuard accessLists;
#else
    struct AccessLists {
        AccessLists() { ++qt_ntfs_permission_lookup; }
        ~AccessLists() { --qt_ntfs_permission_lookup; }
    } const accessLists;
#endif
#endif
    constexpr QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return info.isWritable() && (info.permissions() & writeBits);
}

} // namespace

std::string ConfFileIn(const QString& programFolder, const QString& userFolder)
{
    const QString beside = programFolder + QStringLiteral("/test.ini");
    const QFileInfo besideInfo(beside);
    if (besideInfo.exists() ? mayWrite(besideInfo) : mayWrite(QFileInfo(programFolder)))
        return beside.toStdString();
    const QString own = userFolder + QStringLiteral("/test.ini");
    QDir().mkpath(userFolder); // where it cannot be made, a save says why
    if (!QFileInfo::exists(own)) {
        // The user's settings are theirs alone to read: a new file is made so, empty or as a copy of
        // the one beside the program. One that exists keeps the mode it has.
        constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        if (besideInfo.isFile() && QFile::copy(beside, own))
            QFile::setPermissions(own, ownerOnly); // the copy, not the original, is written
        else
            QFile(own).open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
    }
    return own.toStdString();
}

std::string ConfFileName()
{
    const std::string& folder = confFolder();
    if (!folder.empty())
        return folder + "/test.ini";
    return ConfFileIn(QCoreApplication::applicationDirPath(),
                      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Digbox"));
}

std::string SetConfFolder(std::string folder)
{
    return std::exchange(confFolder(), std::move(folder));
}

void ConfSave()
{
    fConf->setWindowTitle(TfConf::tr("Запись конфигурации"));
    if (fConf->exec() != 1)
        return;
    const std::string name = fConf->ComboBox_ConfName->currentText().toStdString();
    const auto flag = [](const QCheckBox* box) { return std::string(box->isChecked() ? "1" : "0"); };
    const TForm1& form = *Form1;
    // The eleven keys in one write: should one of them fail, none is written. Then the folder: a
    // write whose folder the system would not bring to the disk is reported as a failed one.
    TINIFile_2 ini(ConfFileName());
    ini.WriteStrings(name, {{"IntOnly", flag(form.CBox_IntOnly)},
                            {"PositiveOnly", flag(form.CBox_PositiveOnly)},
                            {"NotExp", flag(form.CBox_NotExp)},
                            {"GranControl", flag(form.CBox_Gran)},
                            {"VGran", text(form.Edit_VGran)},
                            {"HGran", text(form.Edit_HGran)},
                            {"GranColor", IntToStr(form.ButColor->FontColor().value())},
                            {"CBox_RangeOut", flag(form.CBox_RangeOut)},
                            {"Edit2_VGran", text(form.Edit2_VGran)},
                            {"Edit2_HGran", text(form.Edit2_HGran)},
                            {"REM", remarkForFile(fConf->MemoREM->toPlainText())}});
    ini.UpdateFile();
}

void ConfLoad()
{
    fConf->setWindowTitle(TfConf::tr("Чтение конфигурации"));
    if (fConf->exec() != 1)
        return;
    const std::string name = fConf->ComboBox_ConfName->currentText().toStdString();
    {
        const TINIFile_2 ini(ConfFileName());
        TForm1& form = *Form1;
        form.CBox_IntOnly->setChecked(ini.ReadBool(name, "IntOnly", form.CBox_IntOnly->isChecked()));
        form.CBox_PositiveOnly->setChecked(ini.ReadBool(name, "PositiveOnly", form.CBox_PositiveOnly->isChecked()));
        form.CBox_NotExp->setChecked(ini.ReadBool(name, "NotExp", form.CBox_NotExp->isChecked()));
        form.CBox_Gran->setChecked(ini.ReadBool(name, "GranControl", form.CBox_Gran->isChecked()));
        setText(form.Edit_VGran, ini.ReadString(name, "VGran", text(form.Edit_VGran)));
        setText(form.Edit_HGran, ini.ReadString(name, "HGran", text(form.Edit_HGran)));
        form.ButColor->SetFontColor(TColor(ini.ReadInteger(name, "GranColor", form.ButColor->FontColor().value())));
        form.CBox_RangeOut->setChecked(ini.ReadBool(name, "CBox_RangeOut", form.CBox_RangeOut->isChecked()));
        setText(form.Edit2_VGran, ini.ReadString(name, "Edit2_VGran", text(form.Edit2_VGran)));
        setText(form.Edit2_HGran, ini.ReadString(name, "Edit2_HGran", text(form.Edit2_HGran)));
    }
    Form1->Button2->click();
}
