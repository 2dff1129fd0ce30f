#pragma once

#include <QStringList>
#include <deque>
#include <vector>

#include "ui/Desktop.h"

namespace kalvento::testing {

// A desktop that shows nothing: it answers questions and file dialogs from a script and writes
// down every box, sound and document the window asked for.
class TScriptedDesktop : public TDesktop {
public:
    struct TFileDialog {
        QString Title;
        QString Filter;
        QString InitialName;
    };

    std::deque<TQuestionAnswer> Answers;  // none left: the test fails and the answer is No
    std::deque<QString> ChosenFiles;      // none left: the dialog is cancelled

    QStringList Notices;
    QStringList Questions;
    QStringList Errors;
    struct TShownTextFile {
        QString Path;
        QString WorkingFolder;
    };
    std::vector<TShownTextFile> ShownTextFiles;
    std::vector<TBeepKind> Sounds;
    std::vector<TFileDialog> FileDialogs;

    void ShowNotice(QWidget* owner, const QString& text) override;
    TQuestionAnswer AskYesNo(QWidget* owner, const QString& text) override;
    void ShowError(QWidget* owner, const QString& text) override;
    QString ChooseInputFile(QWidget* owner, const QString& filter,
                            const QString& initialName) override;
    QString ChooseOutputFile(QWidget* owner, const QString& title, const QString& filter,
                             const QString& initialName) override;
    void PlaySound(TBeepKind kind) override;
    void ShowTextFile(const QString& path, const QString& workingFolder) override;

private:
    QString Choose(const QString& title, const QString& filter, const QString& initialName);
};

}  // namespace kalvento::testing
