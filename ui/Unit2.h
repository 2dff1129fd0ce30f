#pragma once

#include <QMargins>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kalvento {

// The about box: the program's name, what it does and its version, in a small fixed window
// whose title bar carries the title alone. Modeless; OK hides it, and it shows again where it
// was left, also when a window manager that keeps its own buttons has minimised it.
class TForm2 final : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click();

    // Shows the box in front and active: its frame centred the first time, afterwards where it
    // was. The other frame is the one the window manager drew around another window, for where
    // it does not tell the box's own before the box is shown.
    void ShowAbout(const QMargins& otherFrame = {});

protected:
    bool event(QEvent* event) override;

private:
    void CreateLabels();
    void CreateButton();
    int Scaled(int pixels) const;

    double FScale = 1.0;  // the desktop's text size against 96 dots per inch
    bool FPlaced = false;
};

// The one about box, while the program runs.
extern TForm2* Form2;

}  // namespace kalvento
