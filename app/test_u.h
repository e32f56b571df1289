// SPDX-License-Identifier: MIT
#pragma once

// The main window of the test bench: one numeric field and the panel of controls that sets its
// options and bounds, reads its number, checks it against a second pair of bounds, and watches
// its error flag.

#include "app/ColorDialog.h"
#include "app/Controls.h"

#include <Digbox/component/Digbox.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTextBrowser>

#include <string>

class TForm1 : public QMainWindow {
    Q_DECLARE_TR_FUNCTIONS(TForm1)

public:
    /// Builds the window from its layout, then runs FormCreate.
    TForm1();

    TLabel* Label1;
    QPushButton* Button1;
    TLabel* Label2;
    TLabel* Label3;
    QPushButton* Button2;
    TLabel* Label5;
    TLabel* Label6;
    QLineEdit* Edit_VGran;
    QLineEdit* Edit_HGran;
    TLabel* Label4;
    QCheckBox* CBox_IntOnly;
    QCheckBox* CBox_PositiveOnly;
    TBitBtn* ButColor;
    TColorDialog ColorDialog1;
    QCheckBox* CBox_NotExp;
    TLabel* Label7;
    TLabel* Label8;
    TLabel* Label9;
    QLineEdit* Edit2_VGran;
    QLineEdit* Edit2_HGran;
    QPushButton* Button3;
    QPushButton* Button4;
    TLabel* LabelGran;
    TBevel* Bevel1;
    TBevel* Bevel2;
    QCheckBox* CBox_Gran;
    QCheckBox* CBox_Enebled;
    QMenuBar* MainMenu1;
    QAction* mmHelp;
    QAction* mmAbout;
    QMenu* mmConf;
    QAction* mmConfLoad;
    QAction* mmConfSave;
    TLabel* Label_GranOK;
    QCheckBox* CBox_RangeOut;

    // The handlers. Each may raise; the connections run them through RunGuarded, so an error ends
    // the handler where it arose and reaches the default exception handler.
    void FormCreate(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void ButColorClick(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void mmHelpClick(QObject* Sender);
    void mmAboutClick(QObject* Sender);
    void mmConfLoadClick(QObject* Sender);
    void mmConfSaveClick(QObject* Sender);
    void Digbox1Change(QObject* Sender);
    void CBox_EnebledClick(QObject* Sender);
    void Digbox1RangeOut(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createControls(QWidget* client);
    void createMenu();
    void connectHandlers();

    bool m_centred = false;
};

/// The field, created by FormCreate.
extern Digbox::TDigbox* Digbox1;
/// The main window, created at start-up.
extern TForm1* Form1;

/// Windows' show command for a normal window.
constexpr int SW_SHOWNORMAL = 1;

/// Opens a document with the program the desktop associates with it: on Linux through the
/// desktop's opener, with the document as its one argument and folder as its working folder; on
/// Windows and macOS through Qt's QDesktopServices, which asks the system's association (the
/// folder is then the opened program's own choice). No shell is involved, so no character of a
/// name can run anything. Texts of any length are passed whole. The parameters
/// and the show mode mean nothing to the opener and are not passed. Returns 2 ("file not found")
/// without starting anything when the file is missing, 3 ("path not found") for a missing folder,
/// 31 ("no association") when the opener cannot be started, and 42 when it was started.
int ExecFile(const std::string& fileName, const std::string& parameters, const std::string& folder, int showMode);

/// Shows a page of the user guide in the bench's help window: a window of its own, owned by owner,
/// made on first use and brought to the front afterwards, with the page's title as its caption.
/// Links between the guide's pages are followed in the window; links elsewhere go to the desktop.
QTextBrowser* ShowUserGuide(QWidget* owner, const QString& file);

/// The program ExecFile starts: "xdg-open" on Linux, none on Windows and macOS (the system's
/// association), unless a test put a stand-in in its place. Returns the previous one.
std::string SetDocumentOpener(std::string program);
