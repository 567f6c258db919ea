#include "WidgetMsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "platform/base/MsgBox.h"

namespace {

QString& defaultCaption()
{
    static QString caption;
    return caption;
}

// Window managers draw the caption in a bold face of about the desktop's size,
// beside the window's icon and its minimise, maximise and close buttons, each
// about as wide as the title bar is high; a caption with less room is cut.
// The box's own allowance (the caption in the plain face and 50 pixels) is
// too small for that beside a short text.
void roomForCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int buttons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + buttons;
    if (const QScreen* screen = box.screen())
        width = qMin(width, screen->availableGeometry().width());
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// The window a message is shown over: the active one, while it shows.
QWidget* shownOver()
{
    QWidget* window = QApplication::activeWindow();
    return window && window->isVisible() && window->windowHandle() ? window : nullptr;
}

int present(const MsgBox::Message& m)
{
    // The box is no window's own: the window it is shown over may go while
    // the box is open (the splash at its timer or at a key, a page that
    // closes itself), and would take its own box with it, from under the
    // box's loop. The window system is told the box belongs to that window,
    // and keeps it over it.
    QMessageBox box;
    if (QWidget* over = shownOver()) {
        box.setWindowIcon(over->windowIcon());
        box.winId();
        box.windowHandle()->setTransientParent(over->windowHandle());
    }
    // Words as they are, as in a system message box: a text that reads as a
    // page (an address or a path from the app folder in it) would be laid out
    // as one, its pictures opened from wherever it names.
    box.setTextFormat(Qt::PlainText);
    box.setText(m.text);
    box.setWindowTitle(m.caption.isEmpty() ? defaultCaption() : m.caption);
    switch (m.icon) {
    case MsgBox::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgBox::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgBox::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgBox::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgBox::NoIcon:
        break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (m.buttons) {
    case MsgBox::Ok:
        buttons = QMessageBox::Ok;
        break;
    case MsgBox::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MsgBox::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MsgBox::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case MsgBox::RetryCancel:
        buttons = QMessageBox::Retry | QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(buttons);
    // The learner reads Chinese everywhere else; the toolkit's own button texts
    // follow the desktop's language, so they are named here.
    static const std::pair<QMessageBox::StandardButton, const char16_t*> texts[] = {
        {QMessageBox::Ok, u"确定"},        {QMessageBox::Cancel, u"取消"},
        {QMessageBox::Yes, u"是(&Y)"},     {QMessageBox::No, u"否(&N)"},
        {QMessageBox::Retry, u"重试(&R)"},
    };
    for (const auto& [which, text] : texts)
        if (QAbstractButton* b = box.button(which)) b->setText(QString::fromUtf16(text));
    roomForCaption(box);
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return MsgBox::IdCancel;
    case QMessageBox::Yes:
        return MsgBox::IdYes;
    case QMessageBox::No:
        return MsgBox::IdNo;
    case QMessageBox::Retry:
        return MsgBox::IdRetry;
    case QMessageBox::Ok:
        return MsgBox::IdOk;
    default:  // closed without a button
        return m.buttons == MsgBox::Ok ? MsgBox::IdOk : MsgBox::IdCancel;
    }
}

}  // namespace

void WidgetMsgBox::install(const QString& caption)
{
    defaultCaption() = caption;
    MsgBox::setPresenter(present);
}
