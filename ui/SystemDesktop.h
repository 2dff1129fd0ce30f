/*
 * Implements TDesktop for the running desktop: message and question boxes, the file browser for
 * opening and saving, sounds, and help text shown in an outside viewer.
 */
#pragma once

#include "ui/Desktop.h"
#include "ui/SystemSounds.h"

namespace kalvento {

// The real boxes, the browse dialog, libcanberra's sounds and the desktop's text viewer.
class TSystemDesktop : public TDesktop {
public:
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
    // Kept for the desktop's life, so its libcanberra context is made on the first sound and then
    // reused.
    TSystemSounds FSounds;
};

}  // namespace kalvento
