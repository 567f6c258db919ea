#pragma once

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QtTest>
#include <functional>

#include "TempAppFolder.h"
#include "TestCourse.h"
#include "TestGuard.h"
#include "TimerRounds.h"
#include "chrome/CChromeLayout.h"
#include "chrome/CChromeObject.h"
#include "data/CKM.h"
#include "data/CPackWriter.h"
#include "data/Globals.h"
#include "engine/CBkDialog.h"
#include "engine/CButtonST.h"
#include "engine/CFrame.h"
#include "engine/CFrameMgr.h"

// A stand-in for a question's frame: an 800 by 600 skinned dialog that hands
// a left-button press on itself to its left-down slot, as a frame does.
class TestFrame : public CBkDialog {
public:
    TestFrame() { resize(800, 600); }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && m_pfnOnLButtonDown) m_pfnOnLButtonDown(this);
    }
};

// A running question with a subject whose common packs hold the pictures of
// the given chrome tables, sized by a function of the picture's name (null
// size: the picture is left out), or the packs of a folder, and one frame,
// shown. The frame stands in a host window at (40, 30) when hosted.
class ChromeRun {
public:
    using Sizer = std::function<QSize(const QString& name)>;

    ChromeRun(const QList<const CChromeLayout*>& layouts, const Sizer& size, bool hosted = false)
    {
        writePacks(layouts, size);
        start(hosted);
    }
    // The subject's common packs are those in the folder packs.
    explicit ChromeRun(const QString& packs, bool hosted = false)
    {
        for (const QString& f : QDir(packs).entryList({QStringLiteral("*.dat")}, QDir::Files))
            QVERIFY(QFile::link(packs + u'/' + f, app.file("dat/common/" + f)));
        start(hosted);
    }
    ~ChromeRun()
    {
        QWidget* top = frame.window();
        QTest::mouseMove(top, QPoint(top->width() - 1, top->height() - 1));
        delete run;
        Globals::m_pCurrentFrameMgr = nullptr;
        Globals::m_pCurrentKM = nullptr;
    }
    bool exposed() { return TestGuard::WindowExposed(frame.window()); }

    // What the frame does when it is first shown, after its set-up.
    void placePopups();

    TempAppFolder app;
    CKM km;
    CFrameMgr* run = nullptr;
    QWidget host;
    TestFrame frame;

private:
    void start(bool hosted)
    {
        km.LoadFiles();
        Globals::m_pCurrentKM = &km;
        run = new CFrameMgr;
        run->m_nCurFrame = 1;
        Globals::m_pCurrentFrameMgr = run;
        // Every run's window stands at one place, so that the mouse, parked
        // in an empty corner at the end of a run, rests on nothing in the next.
        if (hosted) {
            host.setGeometry(0, 0, 900, 700);
            frame.setParent(&host);
            frame.move(40, 30);
            host.show();
        } else {
            frame.move(0, 0);
        }
        frame.show();
    }
    void writePacks(const QList<const CChromeLayout*>& layouts, const Sizer& size);
};

inline void ChromeRun::placePopups()
{
    CFrame::RepositionPopups(&frame);
}

inline void ChromeRun::writePacks(const QList<const CChromeLayout*>& layouts, const Sizer& size)
{
    QMap<QString, QMap<QString, QSize>> folders;  // pack, entry, size
    auto add = [&](const QString& name) {
        const QSize s = size(name);
        if (s.isEmpty()) return;
        const int slash = int(name.indexOf(u'\\'));
        folders[name.left(slash)][name.mid(slash + 1)] = s;
    };
    for (const CChromeLayout* l : layouts) {
        if (!l->barBackground.isEmpty()) add(l->barBackground);
        for (const QString& stem : l->stems()) {
            add(stem + "_in.jpg");
            add(stem + "_out.jpg");
        }
        for (const CChromeLayout::Panel& p : l->panels) add(p.background);
    }
    for (auto f = folders.cbegin(); f != folders.cend(); ++f) {
        CPackWriter pack;
        for (auto e = f->cbegin(); e != f->cend(); ++e) {
            const QColor colour =
                e.key().endsWith(QLatin1String("_in.jpg")) ? Qt::yellow : Qt::lightGray;
            pack.AddFile(e.key(), TestCourse::Picture("JPG", e->width(), e->height(), colour));
        }
        QVERIFY(pack.WriteToFile(app.file("dat/common/" + f.key() + ".dat")));
    }
}

// Moves the mouse onto a button, as a learner pointing at it, and lets its
// hover callback run.
inline void pointAt(QWidget* w)
{
    QTest::mouseMove(w, w->rect().center());
    // The hover callback runs from a 1 ms timer: once that is due, one more
    // round of events runs it, however late the wait returned.
    QTest::qWait(5);
    QCoreApplication::processEvents();
}

// Counts the times the panels of an object are shown or hidden.
class PanelChanges : public QObject {
public:
    explicit PanelChanges(const CChromeObject& o)
    {
        for (const CChromeLayout::Panel& p : o.layout().panels)
            if (CBkDialog* panel = o.Panel(p.name)) panel->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show || e->type() == QEvent::Hide) ++count;
        return false;
    }
};

// Points at a button and clicks it.
inline void clickOn(QWidget* w)
{
    pointAt(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The panels of an object that exist, by table name.
inline QStringList builtPanels(const CChromeObject& o)
{
    QStringList built;
    for (const CChromeLayout::Panel& p : o.layout().panels)
        if (o.Panel(p.name)) built << p.name;
    return built;
}

// Checks the state a scenario step expects, written after its "=>":
// "shown 03 03_06" (the panels shown, in table order; "-" for none),
// "built 03 03_06" (the panels that exist), "open" or "closed" (menu mode),
// separated by semicolons; what is not named is not checked.
inline void verifyStep(const CChromeObject& o, const QString& step)
{
    for (const QString& check : step.section(QStringLiteral(" => "), 1).split(u';')) {
        const QStringList words = check.simplified().split(u' ');
        QStringList names = words.mid(1);
        if (names == QStringList{"-"}) names.clear();
        if (words[0] == QLatin1String("shown"))
            QVERIFY2(o.ShownPanels() == names,
                     qPrintable(step + " | shown: " + o.ShownPanels().join(u' ')));
        else if (words[0] == QLatin1String("built"))
            QVERIFY2(builtPanels(o) == names,
                     qPrintable(step + " | built: " + builtPanels(o).join(u' ')));
        else
            QVERIFY2(o.m_bOpen == (words[0] == QLatin1String("open")), qPrintable(step));
    }
}

// Plays one scenario step on an object, then checks what it expects (see
// verifyStep): "click X" or "hover X" on the button find(X) gives, "rest on
// X" (a hover, then the mouse left still while the program runs on: no panel
// shows or hides any more), "click outside" on an empty place of the frame,
// "close" as the script closes.
inline void playStep(ChromeRun& run, const CChromeObject& o, const QString& step,
                     const std::function<CButtonST*(const QString&)>& find,
                     const std::function<void()>& close)
{
    const QString action = step.section(QStringLiteral(" => "), 0, 0);
    if (action == QLatin1String("close")) {
        close();
    } else if (action == QLatin1String("click outside")) {
        const QPoint empty(700, 300);
        QTest::mouseMove(&run.frame, empty);
        QTest::mouseClick(&run.frame, Qt::LeftButton, {}, empty);
    } else {
        const bool rest = action.startsWith(QLatin1String("rest on "));
        CButtonST* b = find(action.section(u' ', rest ? 2 : 1));
        QVERIFY2(b, qPrintable(step));
        if (action.startsWith(QLatin1String("click"))) {
            clickOn(b);
        } else if (rest) {
            pointAt(b);
            PanelChanges changes(o);
            QVERIFY(RunTimerRounds());
            QVERIFY2(changes.count == 0, qPrintable(step + " | panels shown or hidden at rest: " +
                                                    QString::number(changes.count)));
        } else {
            pointAt(b);
        }
    }
    verifyStep(o, step);
}
