/*
 * Answers one style hint itself, so left and middle clicks set the slider's position directly, and
 * leaves the others to the base style.
 */
#include "player/seeksliderstyle.h"

int SeekSliderStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const {
    if (hint == SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton | Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
