#include "ui/SystemDesktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>

#include "ui/BytePath.h"
#include "ui/DialogStart.h"
#include "ui/FileBrowser.h"
#include "ui/MessageBox.h"
#include "ui/NameText.h"
#include "ui/TextViewer.h"

namespace kalvento {

namespace {

// What the dialog holds when it closes: the chosen name after OK, else the name it began with.
// The dialog works on the name's bytes, so that a name in any codeset comes back unchanged.
QString RunFileBrowser(TFileBrowser& dialog, const QString& filter, const QString& initialName) {
    dialog.SetNameFilter(filter);
    const TDialogStart start = DialogStartFor(TextToBytes(initialName), CurrentFolder());
    dialog.Start(start.Folder, start.FileName);
    if (dialog.exec() == QDialog::Accepted) {
        return BytesToText(dialog.ChosenPath());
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
    TFileBrowser dialog(owner, TFileBrowser::TPurpose::Open, SystemNameCodec());
    return RunFileBrowser(dialog, filter, initialName);
}

QString TSystemDesktop::ChooseOutputFile(QWidget* owner, const QString& title,
                                         const QString& filter, const QString& initialName) {
    TFileBrowser dialog(owner, TFileBrowser::TPurpose::Save, SystemNameCodec());
    dialog.setWindowTitle(title);
    return RunFileBrowser(dialog, filter, initialName);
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
