/*
 * Colours a label's text by tone: the tone's RGB when ToneColour gives one, otherwise the parent
 * widget's text colour, which restores the default.
 */
#include "ui/update/ToneColour.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

void ShowTone(QLabel* label, StatusTone tone) {
    QPalette palette = label->palette();
    const std::optional<Rgb> colour = ToneColour(tone);
    palette.setColor(QPalette::WindowText,
                     colour ? QColor(colour->r, colour->g, colour->b)
                            : label->parentWidget()->palette().color(QPalette::WindowText));
    label->setPalette(palette);
}
