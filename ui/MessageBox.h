#pragma once

#include <QDialog>
#include <QStyle>

class QPushButton;
class QHBoxLayout;

namespace kalvento {

// A modal message box in the classic form: an optional icon beside the text, shown with every
// line break it holds, and a centred row of buttons in the order they were added. Esc presses
// the escape button, Enter the focused or default one; the close box presses none.
class TMessageBox : public QDialog {
    Q_OBJECT

public:
    TMessageBox(QWidget* owner, const QString& caption, const QString& text,
                QStyle::StandardPixmap icon = QStyle::SP_CustomBase);

    QPushButton* AddButton(const QString& caption);
    void SetDefaultButton(QPushButton* button);
    void SetEscapeButton(QPushButton* button);

    // Shows the box centred on the screen and waits; the button pressed, or null.
    QPushButton* Run();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QHBoxLayout* FButtonRow = nullptr;
    QPushButton* FEscapeButton = nullptr;
    QPushButton* FClickedButton = nullptr;
};

}  // namespace kalvento
