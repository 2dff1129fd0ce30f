#include "ui/SystemDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

#include "ui/DialogStart.h"
#include "ui/MessageBox.h"
#include "ui/NameText.h"
#include "ui/TextViewer.h"

namespace kalvento {

namespace {

// Qt spells file names by its own rule (UTF-8); the fields by the locale's codeset. Both stand
// for the same bytes.
QString QtFileName(const QString& fieldText) {
    return QFile::decodeName(QByteArray::fromStdString(TextToBytes(fieldText)));
}

QString FieldText(const QString& qtFileName) {
    return BytesToText(QFile::encodeName(qtFileName).toStdString());
}

// What the dialog holds when it closes: the chosen name after OK, else the name it began with.
QString RunFileDialog(QFileDialog& dialog, const QString& initialName) {
    const TDialogStart start = DialogStartFor(QtFileName(initialName), QDir::currentPath());
    if (!start.Folder.isEmpty()) {
        dialog.setDirectory(start.Folder);
    }
    if (!start.FileName.isEmpty()) {
        dialog.selectFile(start.FileName);
        // Qt's own dialog makes a name in a missing folder relative; the field keeps it whole.
        if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            field->setText(start.FileName);
        }
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        return FieldText(dialog.selectedFiles().constFirst());
    }
    return initialName;
}

void ShowWithOk(QWidget* owner, const QString& text, QStyle::StandardPixmap icon) {
    TMessageBox box(owner, QGuiApplication::applicationDisplayName(), text, icon);
    QPushButton* ok = box.AddButton(QStringLiteral("OK"));
    box.SetDefaultButton(ok);
    box.SetEscapeButton(ok);
    box.Run();
}

}  // namespace

void TSystemDesktop::ShowNotice(QWidget* owner, const QString& text) {
    ShowWithOk(owner, text, QStyle::SP_CustomBase);
}

TQuestionAnswer TSystemDesktop::AskYesNo(QWidget* owner, const QString& text) {
    TMessageBox box(owner, QStringLiteral("確認"), text, QStyle::SP_MessageBoxQuestion);
    QPushButton* yes = box.AddButton(QStringLiteral("はい(&Y)"));
    QPushButton* no = box.AddButton(QStringLiteral("いいえ(&N)"));
    box.SetDefaultButton(yes);
    box.SetEscapeButton(no);
    QPushButton* pressed = box.Run();
    if (pressed == yes) {
        return TQuestionAnswer::Yes;
    }
    return pressed == no ? TQuestionAnswer::No : TQuestionAnswer::Closed;
}

void TSystemDesktop::ShowError(QWidget* owner, const QString& text) {
    ShowWithOk(owner, text, QStyle::SP_MessageBoxCritical);
}

QString TSystemDesktop::ChooseInputFile(QWidget* owner, const QString& filter,
                                        const QString& initialName) {
    QFileDialog dialog(owner);
    // The default file mode: a typed name that does not exist comes back as typed, and the
    // checks of the conversion report on it.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(filter);
    return RunFileDialog(dialog, initialName);
}

QString TSystemDesktop::ChooseOutputFile(QWidget* owner, const QString& title,
                                         const QString& filter, const QString& initialName) {
    QFileDialog dialog(owner, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(filter);
    return RunFileDialog(dialog, initialName);
}

void TSystemDesktop::PlaySound(TBeepKind kind) {
    FSounds.Play(kind);
}

void TSystemDesktop::ShowTextFile(const QString& path, const QString& workingFolder) {
    // Not through xdg-open: where KALVENTO is the default for text files, that would start a
    // second KALVENTO with the help file as its input.
    StartTextViewer(TXdgDirs::FromEnvironment(QProcessEnvironment::systemEnvironment()), path,
                    workingFolder, QCoreApplication::applicationFilePath(), DesktopTerminal());
}

}  // namespace kalvento
