#pragma once

#include <QProxyStyle>

// The application's style with one change for the seek bar: a left click on
// the groove puts the handle where the click is, as media players do, rather
// than moving it by one page towards the click.
class SeekSliderStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
