#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include "PlantedFile.h"
#include "TestGuard.h"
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
    void captionNotCut();
    void textNamingAPicture();
    void windowGoneUnderTheBox();
};

void TestMsgBox::initTestCase()
{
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
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        caption = box->windowTitle();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            shown << b->text();
            if (b->text() == clicked) target = b;
        }
        if (target)
            QTest::mouseClick(target, Qt::LeftButton);
        else
            box->reject();
    });
    const int got = MsgBox::show(u"文本"_s, {}, MsgBox::Buttons(kind), MsgBox::Question);

    std::sort(shown.begin(), shown.end());
    std::sort(texts.begin(), texts.end());
    QCOMPARE(shown, texts);
    QCOMPARE(caption, u"砺学舟"_s);
    QCOMPARE(got, answer);
}

void TestMsgBox::captionNotCut()
{
    // A short text under a longer caption: the window manager draws the caption
    // bold beside the window's icon and three buttons, each about a title bar
    // high, and cuts what does not fit.
    QSize shown;
    QString caption;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = box->size();
        caption = box->windowTitle();
        box->accept();
    });
    MsgBox::show(u"已经到第1题"_s, u"不能再向上一题"_s, MsgBox::Ok, MsgBox::Error);

    QCOMPARE(caption, u"不能再向上一题"_s);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int needed = QFontMetrics(font).horizontalAdvance(caption) + 4 * bar;
    QVERIFY2(shown.width() >= needed, qPrintable(u"%1 < %2"_s.arg(shown.width()).arg(needed)));
}

// A message may carry what the app folder holds (an address from the settings,
// a path): one that reads as a page naming a picture shows at once, and as
// the words it is.
void TestMsgBox::textNamingAPicture()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"x.png"_s);
    QVERIFY(PlantedFile::Make(PlantedFile::Fifo, fifo));
    const QString text =
        u"现在为您打开下载网站 https://example.com/<img src=\"%1\"> 。"_s.arg(fifo);
    QStringList shown;
    QVERIFY2(PlantedFile::ReturnsHereWithin(
                 [&] {
                     QTimer::singleShot(0, this, [&] {
                         auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                         if (!box) return;
                         box->grab();
                         for (const QLabel* label : box->findChildren<QLabel*>())
                             if (label->textFormat() == Qt::PlainText) shown << label->text();
                         box->accept();
                     });
                     MsgBox::show(text);
                 },
                 {fifo}),
             "the message waited on a picture");
    QVERIFY2(shown.contains(text), qPrintable(shown.join(u'\n')));
}

// The window a box is shown over may go while the box is open (a splash
// window at its timer): the box, kept over that window while it lasted,
// stays open and answers as clicked.
void TestMsgBox::windowGoneUnderTheBox()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::darkBlue);
    auto* over = new QWidget;
    over->setWindowIcon(QIcon(picture));
    over->show();
    over->activateWindow();
    QVERIFY(TestGuard::WindowActive(over));
    const QPointer<QWidget> window = over;
    // What the box belongs to, told while the window is there: a pointer to
    // it is compared with nothing once it has gone.
    QString belongsTo = u"no box"_s;
    bool sameIcon = false;
    bool clicked = false;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        const QWindow* parent = box->windowHandle()->transientParent();
        belongsTo = parent == over->windowHandle() ? u"the window it is shown over"_s
                    : parent                       ? u"another window"_s
                                                   : u"no window"_s;
        sameIcon = box->windowIcon().cacheKey() == over->windowIcon().cacheKey();
        // Gone from inside the box's own loop; the click once it has gone.
        connect(over, &QObject::destroyed, box, [&, box] {
            QTimer::singleShot(0, box, [&, box] {
                clicked = true;
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            });
        });
        over->deleteLater();
    });
    const int got = MsgBox::show(u"设置无法保存"_s, {}, MsgBox::OkCancel, MsgBox::Warning);

    QVERIFY(window.isNull());
    QCOMPARE(belongsTo, u"the window it is shown over"_s);
    QVERIFY(sameIcon);
    QVERIFY(clicked);
    QCOMPARE(got, int(MsgBox::IdOk));
}

QUILLON_TEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
