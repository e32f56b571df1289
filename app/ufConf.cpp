#include "app/ufConf.h"

#include "app/Application.h"
#include "app/test_u.h"

#include "inifile/INIFiles_2.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>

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
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(120, 216, 121, 25);
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    setTabOrder(ComboBox_ConfName, MemoREM);
    setTabOrder(MemoREM, Button1);

    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    connect(ComboBox_ConfName, &QComboBox::activated, this,
            [this] { Guarded([&] { ComboBox_ConfNameChange(ComboBox_ConfName); }); });
}

void TfConf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([&] { FormShow(this); });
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

std::string ConfFileName()
{
    return QCoreApplication::applicationDirPath().toStdString() + "/test.ini";
}

void ConfSave()
{
    fConf->setWindowTitle(QStringLiteral("Запись конфигурации"));
    if (fConf->exec() != 1)
        return;
    const std::string name = fConf->ComboBox_ConfName->currentText().toStdString();
    TINIFile_2 ini(ConfFileName());
    ini.WriteBool(name, "IntOnly", Form1->CBox_IntOnly->isChecked());
    ini.WriteBool(name, "PositiveOnly", Form1->CBox_PositiveOnly->isChecked());
    ini.WriteBool(name, "NotExp", Form1->CBox_NotExp->isChecked());
    ini.WriteBool(name, "GranControl", Form1->CBox_Gran->isChecked());
    ini.WriteString(name, "VGran", text(Form1->Edit_VGran));
    ini.WriteString(name, "HGran", text(Form1->Edit_HGran));
    ini.WriteInteger(name, "GranColor", Form1->ButColor->FontColor());
    ini.WriteBool(name, "CBox_RangeOut", Form1->CBox_RangeOut->isChecked());
    ini.WriteString(name, "Edit2_VGran", text(Form1->Edit2_VGran));
    ini.WriteString(name, "Edit2_HGran", text(Form1->Edit2_HGran));
    ini.WriteString(name, "REM", remarkForFile(fConf->MemoREM->toPlainText()));
}

void ConfLoad()
{
    fConf->setWindowTitle(QStringLiteral("Чтение конфигурации"));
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
        form.ButColor->SetFontColor(ini.ReadInteger(name, "GranColor", form.ButColor->FontColor()));
        form.CBox_RangeOut->setChecked(ini.ReadBool(name, "CBox_RangeOut", form.CBox_RangeOut->isChecked()));
        setText(form.Edit2_VGran, ini.ReadString(name, "Edit2_VGran", text(form.Edit2_VGran)));
        setText(form.Edit2_HGran, ini.ReadString(name, "Edit2_HGran", text(form.Edit2_HGran)));
    }
    Form1->Button2->click();
}
