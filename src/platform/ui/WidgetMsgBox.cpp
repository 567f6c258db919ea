#include "WidgetMsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "platform/base/MsgBox.h"

namespace {

QString& defaultCaption()
{
    static QString caption;
    return caption;
}

int present(const MsgBox::Message& m)
{
    QMessageBox box(QApplication::activeWindow());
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
