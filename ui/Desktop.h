#pragma once

#include <QString>

#include "core/actions/BeepKind.h"
#include "core/actions/QuestionAnswer.h"

class QWidget;

namespace kalvento {

// Everything the main window does outside itself: its modal boxes and file dialogs, the system's
// sounds and the desktop's programs. The program uses TSystemDesktop; tests put a scripted one
// in its place and answer the boxes without showing them.
class TDesktop {
public:
    virtual ~TDesktop() = default;

    // The information box: the program's title, no icon, one button "OK".
    virtual void ShowNotice(QWidget* owner, const QString& text) = 0;
    // The question box "確認" with "はい(&Y)" and "いいえ(&N)".
    virtual TQuestionAnswer AskYesNo(QWidget* owner, const QString& text) = 0;
    // The error report: the program's title, the error icon, one button "OK".
    virtual void ShowError(QWidget* owner, const QString& text) = 0;

    // The dialog's file name when it closes: the chosen file's full name after OK, the initial
    // name after Cancel or when no dialog could be shown. Only a file that is there is taken.
    virtual QString ChooseInputFile(QWidget* owner, const QString& filter,
                                    const QString& initialName) = 0;
    // The save dialog: takes a new name, also in a folder not made yet, and asks before it
    // takes an existing file's.
    virtual QString ChooseOutputFile(QWidget* owner, const QString& title, const QString& filter,
                                     const QString& initialName) = 0;

    // Plays the sound without waiting for it.
    virtual void PlaySound(TBeepKind kind) = 0;
    // Shows the text file in the desktop's text viewer, started in the folder; failures stay
    // silent.
    virtual void ShowTextFile(const QString& path, const QString& workingFolder) = 0;
};

}  // namespace kalvento
