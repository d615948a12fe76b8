/*
 * Fits a text to the label's current width: setTexts() stores the full and the joined form, and
 * updateElision() cuts the joined one anew after each new text or resize.
 */
#include "ui/elidinglabel.h"

#include <QFontMetrics>

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    // An ignored width hint keeps a long text from widening the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidingLabel::setTexts(const QString& text, const QString& toolTip) {
    full = text;
    toolTipText = toolTip;
    display = QString(text).replace(QLatin1Char('\n'), QStringLiteral("  \u00b7  "));
    setAccessibleName(text);
    updateElision();
}

void ElidingLabel::updateElision() {
    const QString shown =
        QFontMetrics(font()).elidedText(display, Qt::ElideRight, contentsRect().width());
    setText(shown);
    // A given tooltip wins. Otherwise the full text appears whenever the shown one differs, so
    // also when line feeds were joined but nothing was cut.
    if (!toolTipText.isEmpty())
        setToolTip(toolTipText);
    else if (shown != full)
        setToolTip(full);
    else
        setToolTip(QString());
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateElision();
}
