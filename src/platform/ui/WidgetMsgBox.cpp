#include "WidgetMsgBox.h"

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
