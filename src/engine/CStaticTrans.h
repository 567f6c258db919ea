#pragma once

#include <QBrush>
#include <QLabel>

#include "platform/base/ColorRef.h"

// A text label with its own text colour and a solid or no background, so that
// it can lie on a picture. Its owner keeps it and sets its font; it registers
// with no question run.
class CStaticTrans : public QLabel {
    Q_OBJECT
public:
    static constexpr ColorRef kTransparent = 0xFFFFFFFF;

    explicit CStaticTrans(QWidget* parent = nullptr);
    ~CStaticTrans() override;

    void SetTextColor(ColorRef crText);
    void SetBkColor(ColorRef crBk);  // kTransparent: no background
    // Repaints the parent under the label, 2 pixels larger on every side, and
    // the label with it.
    void RedrawBehind();

    ColorRef m_crText = 0;
    ColorRef m_crBk = kTransparent;
    QBrush m_brBk;

protected:
    void paintEvent(QPaintEvent* e) override;
};
