/*
 * Registers fallback faces for the program's three named typefaces and builds fonts sized in
 * pixels. RegisterFontSubstitutes must run before those families are first used, which the header
 * asks for before the first window.
 */
#include "ui/Fonts.h"

#include <QStringList>

namespace kalvento {

void RegisterFontSubstitutes() {
    // When the first family is not installed, Qt tries the substitutes in the order listed.
    QFont::insertSubstitutions(
        ProportionalGothic, QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                        QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(FixedGothic, QStringList{QStringLiteral("IPAGothic"),
                                                        QStringLiteral("Noto Sans Mono CJK JP")});
    QFont::insertSubstitutions(
        HeavySans, QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
}

QFont PixelFont(const QString& family, int pixelHeight, bool bold, bool italic) {
    // A pixel size fixes the height in device pixels rather than points, so it does not follow the
    // screen's DPI setting.
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

}  // namespace kalvento
