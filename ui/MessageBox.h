#pragma once

#include <QDialog>
#include <QStyle>

class QFontMetrics;
class QPushButton;
class QHBoxLayout;

namespace kalvento {

// The text with each line broken so that none is wider than width: after a space or a '/'
// where the line has one, else between two characters.
QString WrapToWidth(const QString& text, const QFontMetrics& metrics, int width);

// A modal message box in the classic form: an optional icon beside the text, shown with every
// line break it holds, and a centred row of buttons in the order they were added. Esc presses
// the escape button, Enter the focused or default one, a button's access key alone or with Alt
// presses it; the close box presses none. Assistive technologies read it as an alert.
class TMessageBox : public QDialog {
    Q_OBJECT

public:
    TMessageBox(QWidget* owner, const QString& caption, const QString& text,
                QStyle::StandardPixmap icon = QStyle::SP_CustomBase);

    QPushButton* AddButton(const QString& caption);
    void SetDefaultButton(QPushButton* button);
    void SetEscapeButton(QPushButton* button);

    // Shows the box with its frame centred on the screen and waits; the button pressed, or null.
    QPushButton* Run();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QHBoxLayout* FButtonRow = nullptr;
    QPushButton* FEscapeButton = nullptr;
    QPushButton* FClickedButton = nullptr;
};

}  // namespace kalvento
