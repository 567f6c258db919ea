/*
 * Opens the real message box for each kind of button set, clicks one button by its text and
 * compares the texts, the caption and the answer returned. The call that shows the box blocks
 * until it is closed, so a timer set beforehand inspects and clicks it from inside the box's own
 * event loop.
 */
#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

#include "TestMain.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/WidgetMsgBox.h"

using namespace Qt::StringLiterals;

// The real message box: the buttons a learner reads and what a click on each answers.
class TestMsgBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void buttons_data();
    void buttons();
};

void TestMsgBox::initTestCase()
{
    // Has to run before any box is shown; every row then expects this name as the caption.
    WidgetMsgBox::install(u"砺学舟"_s);
}

void TestMsgBox::buttons_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("answer");
    QTest::newRow("ok") << int(MsgBox::Ok) << QStringList{u"确定"_s} << u"确定"_s
                        << int(MsgBox::IdOk);
    QTest::newRow("ok cancel") << int(MsgBox::OkCancel) << QStringList{u"确定"_s, u"取消"_s}
                               << u"取消"_s << int(MsgBox::IdCancel);
    // The ampersand marks the shortcut letter and is part of the text a button reports, so the
    // expected texts carry it too.
    QTest::newRow("yes no: yes") << int(MsgBox::YesNo) << QStringList{u"是(&Y)"_s, u"否(&N)"_s}
                                 << u"是(&Y)"_s << int(MsgBox::IdYes);
    QTest::newRow("yes no: no") << int(MsgBox::YesNo) << QStringList{u"是(&Y)"_s, u"否(&N)"_s}
                                << u"否(&N)"_s << int(MsgBox::IdNo);
    QTest::newRow("yes no cancel")
        << int(MsgBox::YesNoCancel) << QStringList{u"是(&Y)"_s, u"否(&N)"_s, u"取消"_s} << u"取消"_s
        << int(MsgBox::IdCancel);
    QTest::newRow("retry cancel") << int(MsgBox::RetryCancel)
                                  << QStringList{u"重试(&R)"_s, u"取消"_s} << u"重试(&R)"_s
                                  << int(MsgBox::IdRetry);
}

void TestMsgBox::buttons()
{
    QFETCH(int, kind);
    QFETCH(QStringList, texts);
    QFETCH(QString, clicked);
    QFETCH(int, answer);

    QStringList shown;
    QString caption;
    // Queued before the box opens and run once its event loop turns. The locals captured by
    // reference are still alive then, because this function is waiting in the call below.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        caption = box->windowTitle();
        QAbstractButton* target = nullptr;
        // The click waits until the loop is done, so that the texts of all buttons are collected
        // before the box closes.
        for (QAbstractButton* b : box->buttons()) {
            shown << b->text();
            if (b->text() == clicked) target = b;
        }
        // If no button has the expected text, the box is rejected instead, so the test fails on
        // the comparisons rather than waiting for ever.
        if (target)
            QTest::mouseClick(target, Qt::LeftButton);
        else
            box->reject();
    });
    const int got = MsgBox::show(u"文本"_s, {}, MsgBox::Buttons(kind), MsgBox::Question);

    // The order of the buttons depends on the platform's style, so only the set of texts is
    // compared.
    std::sort(shown.begin(), shown.end());
    std::sort(texts.begin(), texts.end());
    QCOMPARE(shown, texts);
    QCOMPARE(caption, u"砺学舟"_s);
    QCOMPARE(got, answer);
}

QUILLON_TEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
