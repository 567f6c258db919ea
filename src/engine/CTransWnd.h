#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

// A snapshot overlay that shades what the learner drags: over a rectangle of
// its parent it shows the parent's picture, with the area between m_ptStart
// and the cursor tinted grey, and the cross cursor within 20 pixels of
// m_ptTarget. A press or release of the left button hides it and calls
// m_pfnOnDone. Points are client pixels of the overlay. It is one of the
// run's windows.
class CTransWnd : public QWidget {
    Q_OBJECT
public:
    using DoneCallback = int (*)(CTransWnd*);

    static constexpr int kGrey = 0x80;
    static constexpr int kShadePercent = 20;

    explicit CTransWnd(QWidget* pParent);
    ~CTransWnd() override;

    // The window at the rectangle of the parent, and the parent's picture
    // there.
    bool Create(const QRect& rect);

    QPointer<QWidget> m_pParent;
    QImage m_bmpSnapshot;
    QImage m_bmpShaded;  // none until the first move
    QRect m_rect;
    QPoint m_ptStart;
    QPoint m_ptTarget{0, 0};
    int m_bCrossShown = 0;
    DoneCallback m_pfnOnDone = nullptr;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void Done(QMouseEvent* e);
};
