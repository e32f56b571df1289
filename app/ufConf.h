// SPDX-License-Identifier: MIT
#pragma once

// Named configurations of the main window's panel, kept in "test.ini" beside the executable, and
// the dialog through which the user picks or names one and reads or writes its remark.

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <string>

class TfConf : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TfConf)

public:
    TfConf();

    QComboBox* ComboBox_ConfName;
    QPlainTextEdit* MemoREM;
    QPushButton* Button1;

    /// On every showing: lists the file's sections, selects the first, shows its remark.
    void FormShow(QObject* Sender);
    /// The user picked a configuration from the list: shows its remark.
    void ComboBox_ConfNameChange(QObject* Sender);
    /// Puts the remark of the configuration named in the combo box into the memo.
    void LoadREM();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

/// The dialog, created at start-up.
extern TfConf* fConf;

/// The configuration file, "test.ini", worked out anew each time: ConfFileIn the folder of the
/// running program and the user's own configuration folder (~/.config/Digbox, say), unless a test
/// named another folder.
std::string ConfFileName();

/// Where "test.ini" lives: beside the program when this user may write there (the file already in
/// the folder, or else the folder), as for the program run from its build folder or a portable
/// copy; otherwise in userFolder, which is made when missing. A test.ini beside the program that
/// may only be read is copied there as the starting content, once, and is never written. A place
/// without any write bit counts as read-only for the superuser too. A test.ini made in userFolder
/// (empty, or the copy) may be read and written by its user alone; one already there keeps its mode.
std::string ConfFileIn(const QString& programFolder, const QString& userFolder);

/// Puts the configuration file in another folder, for a test; the empty folder is the program's.
/// Returns the previous one.
std::string SetConfFolder(std::string folder);

/// Shows the dialog captioned "Запись конфигурации"; on OK writes the panel's eleven keys into the
/// section named in the combo box.
void ConfSave();

/// Shows the dialog captioned "Чтение конфигурации"; on OK reads ten keys of the named section
/// into the panel, each control's state being the default, then clicks "Применить".
void ConfLoad();
