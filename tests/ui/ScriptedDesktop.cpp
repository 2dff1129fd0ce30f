/*
 * Plays the desktop for window tests without showing anything: each box, sound, text file and file
 * dialog is appended to a public list that the test reads afterwards. Questions are answered from
 * the front of Answers, and file dialogs from the front of ChosenFiles, so a test fills these
 * queues in the order the window will ask. An empty Answers fails the running test and answers No.
 * An empty ChosenFiles returns the initial name unchanged.
 */
#include "tests/ui/ScriptedDesktop.h"

#include <QTest>

namespace kalvento::testing {

void TScriptedDesktop::ShowNotice(QWidget*, const QString& text) {
    Notices << text;
}

TQuestionAnswer TScriptedDesktop::AskYesNo(QWidget*, const QString& text) {
    Questions << text;
    if (Answers.empty()) {
        // qFail only marks the test failed, so a value must still be returned to the caller.
        QTest::qFail("a question nobody expected", __FILE__, __LINE__);
        return TQuestionAnswer::No;
    }
    const TQuestionAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void TScriptedDesktop::ShowError(QWidget*, const QString& text) {
    Errors << text;
}

QString TScriptedDesktop::ChooseInputFile(QWidget*, const QString& filter,
                                          const QString& initialName) {
    // An input dialog has no title, so it is recorded with an empty one.
    return Choose(QString(), filter, initialName);
}

QString TScriptedDesktop::ChooseOutputFile(QWidget*, const QString& title, const QString& filter,
                                           const QString& initialName) {
    return Choose(title, filter, initialName);
}

QString TScriptedDesktop::Choose(const QString& title, const QString& filter,
                                 const QString& initialName) {
    FileDialogs.push_back({title, filter, initialName});
    if (ChosenFiles.empty()) {
        return initialName;
    }
    const QString chosen = ChosenFiles.front();
    ChosenFiles.pop_front();
    return chosen;
}

void TScriptedDesktop::PlaySound(TBeepKind kind) {
    Sounds.push_back(kind);
}

void TScriptedDesktop::ShowTextFile(const QString& path, const QString& workingFolder) {
    ShownTextFiles.push_back({path, workingFolder});
}

}  // namespace kalvento::testing
