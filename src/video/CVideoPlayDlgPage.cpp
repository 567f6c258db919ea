// The lesson player's page: its controls laid out on the panel's picture,
// their Tab order and the frame round the one with the focus, the number
// boxes read back, and the keys that never close it.

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

#include "data/Globals.h"
#include "engine/CButtonST.h"
#include "engine/CStaticTrans.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/FontMapper.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/WindowStyle.h"
#include "video/CVideoPlayDlg.h"

namespace {

// The two text labels repeat these three numbers in their SetBkColor calls, so a new panel colour
// has to be changed there too. It also fills the page when the background picture cannot be
// loaded.
const QColor kPanelColor(16, 84, 157);
constexpr int kPlayerWidth = 800;
constexpr int kPlayerHeight = 600;

// The page's layout is in dialog units of its 9-point font: 3 pixels for 2.
QRect dialogUnits(int x, int y, int w, int h)
{
    // Multiplying before dividing keeps the half units until the end, where an odd product is cut
    // down: the position slider's 551, 263, 102, 16 becomes 826, 394, 153, 24 pixels. The buttons
    // do not pass through here; their positions are already pixels.
    return QRect(x * 3 / 2, y * 3 / 2, w * 3 / 2, h * 3 / 2);
}

// The controls' own background where they lie on the page's picture.
void paintPanelBackground(QWidget* control)
{
    QPalette pal = control->palette();
    pal.setColor(QPalette::Window, kPanelColor);
    control->setPalette(pal);
    // The palette colour alone paints nothing behind a child widget; the automatic fill makes it
    // visible.
    control->setAutoFillBackground(true);
}

// The click handlers are plain function pointers and can carry no page pointer, so they find the
// page as the button's parent. The result is null when the parent is no player page, which each
// handler checks.
CVideoPlayDlg* playerOf(CButtonST* button)
{
    return qobject_cast<CVideoPlayDlg*>(button->parentWidget());
}

// A whole number as a number box takes it: blanks around it, an optional
// sign, digits, nothing else.
bool wholeNumber(const QString& text, int* pValue)
{
    // The pattern turns away an empty box, "1.5" and "12a", while " +7 " passes and gives 7.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!number.match(text).hasMatch()) return false;
    bool ok = false;
    // Digits alone do not make an int: 3000000000 fits the pattern but overflows here, so ok turns
    // false and the caller's value stays as it was.
    const int value = text.trimmed().toInt(&ok);
    if (ok) *pValue = value;
    return ok;
}

}  // namespace

// Builds one picture button from a file stem: "btn_play" loads btn_play_in.jpg and
// btn_play_out.jpg from img. Only the position is given; the button starts one pixel square, and
// its pictures must be set before FitToBitmap is called.
CButtonST* CVideoPlayDlg::MakeButton(int x, int y, const char* stem, int (*onClick)(CButtonST*))
{
    const QString base = Globals::DataPath(QStringLiteral("img/") + QString::fromLatin1(stem));
    auto* button = new CButtonST;
    // A Tab stop with a focus frame: the player is worked from the keyboard
    // too (Space presses the focused button).
    button->Create(QString(),
                   WindowStyle::Child | WindowStyle::Visible | WindowStyle::ClipSiblings |
                       WindowStyle::TabStop,
                   QRect(x, y, 1, 1), this, 1001);
    button->SetFlatFocusRect(1, 0);
    button->SetStateBitmaps(Globals::LoadPictureFile(base + QStringLiteral("_in.jpg")), 0,
                            Globals::LoadPictureFile(base + QStringLiteral("_out.jpg")), 0);
    button->FitToBitmap();
    button->SetTipText(QString(), 1);
    button->m_pfnOnClick = onClick;
    return button;
}

bool CVideoPlayDlg::Create(QWidget* pParent)
{
    setParent(pParent);
    // A child that was never explicitly hidden would appear together with its parent; this keeps
    // the page out of sight until it is shown by name.
    hide();
    const QFont dialogFont = FontMapper::FontFromPoints(QStringLiteral("宋体"), 9);
    setFont(dialogFont);

    m_sliderPosition = new TrackBar(this);
    m_sliderPosition->setGeometry(dialogUnits(551, 263, 102, 16));
    m_sliderVolume = new TrackBar(this);
    m_sliderVolume->setGeometry(dialogUnits(593, 371, 65, 15));
    m_staticPlayTime = new CStaticTrans(this);
    m_staticPlayTime->setGeometry(dialogUnits(551, 286, 103, 10));
    m_staticPlayTime->setText(QStringLiteral("正在播放"));
    m_staticSection = new CStaticTrans(this);
    m_staticSection->setGeometry(dialogUnits(540, 36, 121, 114));
    m_staticSection->setText(QStringLiteral("内容"));
    m_checkContinue = new QCheckBox(this);
    m_checkContinue->setGeometry(dialogUnits(558, 239, 10, 10));
    const auto edit = [this](const QRect& rect) {
        auto* e = new QLineEdit(this);
        e->setGeometry(rect);
        e->setTextMargins(0, 0, 0, 0);
        return e;
    };
    m_editSection = edit(dialogUnits(573, 9, 15, 14));
    m_editCount = edit(dialogUnits(617, 9, 15, 14));
    m_editJump = edit(dialogUnits(633, 207, 18, 14));
    // The casts give the list one element type, which the compiler cannot deduce from two
    // different control classes.
    for (QWidget* control :
         {static_cast<QWidget*>(m_sliderPosition), static_cast<QWidget*>(m_sliderVolume),
          static_cast<QWidget*>(m_checkContinue)})
        paintPanelBackground(control);
    // All three number boxes and the check box must exist by now: UpdateData tests only the first
    // of them for null and then writes to all.
    UpdateData(false);

    m_pPlayer = new QWidget(this);
    // The leftmost control starts at 540 units, which is 810 pixels, so the 800-pixel video area
    // covers none of them.
    m_pPlayer->setGeometry(0, 0, kPlayerWidth, kPlayerHeight);
    QPalette black = m_pPlayer->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_pPlayer->setPalette(black);
    m_pPlayer->setAutoFillBackground(true);
    // It keeps the keys while a section plays, but is no Tab stop: it shows
    // no focus.
    m_pPlayer->setFocusPolicy(Qt::ClickFocus);

    m_sliderPosition->SetRange(0, 100);
    m_sliderPosition->SetTicFreq(10);
    // Positions 0 to 100 match the 101 entries of kVolumeTable. Both ranges are set before the
    // scroll handlers, so setting them cannot reach OnHScroll.
    m_sliderVolume->SetRange(0, 100);
    m_sliderPosition->SetScrollHandler(
        [this](int code, int pos) { OnHScroll(code, pos, m_sliderPosition); });
    m_sliderVolume->SetScrollHandler(
        [this](int code, int pos) { OnHScroll(code, pos, m_sliderVolume); });

    m_bmpBackground =
        Globals::LoadPictureFile(Globals::DataPath(QStringLiteral("img/bk_videoplay.jpg")));

    m_pBtnPrev = MakeButton(825, 265, "btn_prevsec", [](CButtonST* b) {
        if (CVideoPlayDlg* p = playerOf(b)) p->OnPrevSection();
        return 0;
    });
    m_pBtnNext = MakeButton(915, 265, "btn_nextsec", [](CButtonST* b) {
        if (CVideoPlayDlg* p = playerOf(b)) p->OnNextSection();
        return 0;
    });
    m_pBtnJump = MakeButton(825, 305, "btn_turn", [](CButtonST* b) {
        if (CVideoPlayDlg* p = playerOf(b)) p->OnGoToSection();
        return 0;
    });
    m_pBtnPlay = MakeButton(825, 470, "btn_play", [](CButtonST* b) {
        if (CVideoPlayDlg* p = playerOf(b)) p->Play();
        return 0;
    });
    m_pBtnPause = MakeButton(915, 470, "btn_pause", [](CButtonST* b) {
        if (CVideoPlayDlg* p = playerOf(b)) p->Pause();
        return 0;
    });
    m_pBtnStop = MakeButton(825, 510, "btn_stop", [](CButtonST* b) {
        if (CVideoPlayDlg* p = playerOf(b)) p->Stop();
        return 0;
    });
    m_pBtnReturn = MakeButton(915, 510, "btn_return", [](CButtonST* b) {
        if (CVideoPlayDlg* p = playerOf(b)) p->OnReturn();
        return 0;
    });

    m_staticSection->setFont(FontMapper::Font(QStringLiteral("黑体"), 16, 300));
    m_staticSection->SetBkColor(MakeColorRef(16, 84, 157));
    m_staticSection->SetTextColor(MakeColorRef(255, 255, 255));
    m_staticPlayTime->setFont(FontMapper::Font(QStringLiteral("宋体"), 12, 300));
    m_staticPlayTime->SetBkColor(MakeColorRef(16, 84, 157));
    m_staticPlayTime->SetTextColor(MakeColorRef(255, 255, 255));
    // Runs once every control exists, because it orders only the children it finds at that moment.
    SetTabOrderByPlace();
    // The controls' own focus marks barely show on the panel's pictures: the
    // panel frames the control that has the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        // The frame is painted by the page outside the control's own area, so a control repainting
        // itself would neither draw nor erase it. Focus moves that touch no direct child of the
        // page cost no repaint.
        if ((from && from->parentWidget() == this) || (to && to->parentWidget() == this)) update();
    });
    return true;
}

void CVideoPlayDlg::SetTabOrderByPlace()
{
    // Tab goes as the eye reads the panel: row by row, left to right.
    QList<QWidget*> stops;
    // Only direct children count, not widgets inside a control. The video area takes focus by
    // click alone and so drops out.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) stops.append(w);
    const auto place = [](const QWidget* w) {
        // Comparing vertical centres lets controls of different heights share a row, provided the
        // centres are equal to the pixel. The section and count boxes both have centre 23, so
        // their left edges, 859 and 925, decide.
        return std::pair(w->geometry().center().y(), w->geometry().left());
    };
    std::stable_sort(stops.begin(), stops.end(),
                     [&](const QWidget* a, const QWidget* b) { return place(a) < place(b); });
    // Each call links one neighbouring pair, so the pairs must be set in sorted order to form a
    // single chain.
    for (qsizetype i = 1; i < stops.size(); ++i) setTabOrder(stops[i - 1], stops[i]);
}

// Reading stops at the first bad box. With "3", "x" and "5" the current section becomes 3, while
// the count, the jump number and the continue flag keep their values. Any int is accepted, 0 and
// negative numbers included, so a true result says nothing about the range.
bool CVideoPlayDlg::UpdateData(bool bSave)
{
    if (!m_editSection) return false;
    if (!bSave) {
        m_editSection->setText(QString::number(m_nCurSection));
        m_editCount->setText(QString::number(m_nSectionCount));
        m_editJump->setText(QString::number(m_nJumpSection));
        m_checkContinue->setChecked(m_bContinue != 0);
        return true;
    }
    for (const auto& [box, field] : NumberBoxes()) {
        if (!wholeNumber(box->text(), field)) {
            MsgBox::show(QStringLiteral("请输入一个整数。"), {}, MsgBox::Ok, MsgBox::Warning);
            // Focus moves after the message has been answered, and the selected text is replaced
            // by the next typing.
            box->setFocus();
            box->selectAll();
            return false;
        }
    }
    m_bContinue = m_checkContinue->isChecked() ? 1 : 0;
    return true;
}

void CVideoPlayDlg::TakeControls()
{
    if (!m_editSection) return;
    // The result is ignored on purpose, so one bad box does not hold up the others: "3", "x" and
    // "5" store 3 and 5 and leave the count alone.
    for (const auto& [box, field] : NumberBoxes()) wholeNumber(box->text(), field);
    m_bContinue = m_checkContinue->isChecked() ? 1 : 0;
}

QList<std::pair<QLineEdit*, int*>> CVideoPlayDlg::NumberBoxes()
{
    // The order matters to UpdateData, which reports the first bad box and stores those before it.
    // The pointers lead straight to the page's fields, so writing through them changes the page.
    return {{m_editSection, &m_nCurSection},
            {m_editCount, &m_nSectionCount},
            {m_editJump, &m_nJumpSection}};
}

void CVideoPlayDlg::keyPressEvent(QKeyEvent* e)
{
    // Neither closes nor hides the page.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        // Accepting the key ends its journey; an ignored one would travel on to the parent widget.
        e->accept();
        return;
    }
    Window::keyPressEvent(e);
}

void CVideoPlayDlg::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    // The picture is drawn unscaled from its top left corner and cut at the page's size.
    if (m_bmpBackground.isNull())
        dc.fillRect(rect(), kPanelColor);
    else
        dc.drawImage(QPoint(0, 0), m_bmpBackground, QRect(0, 0, width(), height()));
    const QWidget* focus = QApplication::focusWidget();
    // The application's focus may lie on another page or inside a nested widget; only a direct
    // child gets a frame here.
    if (focus && focus->parentWidget() == this && focus != m_pPlayer) {
        dc.setPen(QPen(QColor(255, 215, 0), 2));
        dc.setBrush(Qt::NoBrush);
        // Children paint over their parent, so the frame must lie outside the control. For the
        // position slider, which spans 826 to 979 across, the two-pixel lines cover 823 to 825 and
        // 979 to 981.
        dc.drawRect(focus->geometry().adjusted(-2, -2, 1, 1));
    }
}
