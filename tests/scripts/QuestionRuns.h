#pragma once

#include <QApplication>
#include <QDir>
#include <QtTest>
#include <memory>

#include "EdgeInput.h"
#include "EdgeTable.h"
#include "QuestionHost.h"
#include "ScriptPlayer.h"
#include "TempAppFolder.h"
#include "TestQuestion.h"
#include "data/CDbRow.h"
#include "data/CKM.h"
#include "data/Globals.h"
#include "demodata/CDemoGenerator.h"
#include "engine/CFrame.h"
#include "engine/CTMFactory.h"
#include "engine/CreateTM.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/InputState.h"
#include "platform/ui/WindowLayer.h"
#include "scripts/CDescLibrary.h"
#include "scripts/CDescParser.h"
#include "scripts/CQuestionScript.h"
#include "scripts/CScriptRegistry.h"

// The question runs of the tests of the question scripts: in a host window,
// as the exercise player hosts them, on the chrome's pictures as the demo data
// draws them, each in an app folder with a course and its database; of a
// described question (its pack written once and linked into each folder) or
// of a description a test makes up (numbered kCustom). A test class calls the
// four fixture functions from its own. Header only.
class QuestionRuns {
public:
    using Desc = CQuestionDesc;

    static constexpr int kDoubleClick = 250;
    static constexpr int kCustom = 1300;  // a number no description uses yet

    void initTestCase();
    // An app folder made afresh for the test function, or the one open kept
    // when the function's rows share it.
    void init(bool shareFolder);
    void cleanup(bool shareFolder);
    void cleanupTestCase() { closeFolder(); }

    // Starts a described question, or the description given under its number.
    CQuestionScript* start(int number, const Desc* custom = nullptr);
    // The methods recorded in the question's method log, as "frame.method".
    QStringList methods(int number) const;
    // Plays an edge row on a fresh run of its question (or of the custom one).
    void playEdge(const EdgeTable::Row& row, const Desc* custom = nullptr);
    // The one question of a description's text; none when it does not parse.
    static Desc parseOne(const QString& text);

    const TempAppFolder& app() const { return *m_app; }

    QuestionHost host;
    std::unique_ptr<CFrameMgr> run;

private:
    void closeFolder();
    static CFrameMgr* makeCustom() { return new CQuestionScript(s_custom); }

    static inline Desc s_custom;
    QTemporaryDir m_common;
    std::unique_ptr<TempAppFolder> m_app;
    qint64 m_firstRecord = 0;  // the last record before the run
};

inline void QuestionRuns::initTestCase()
{
    WindowLayer::Install();
    QApplication::setDoubleClickInterval(kDoubleClick);
    CScriptRegistry::RegisterAll();
    QVERIFY(host.Open());
    // The chrome's pictures as the demo data draws them, once for every test.
    QVERIFY(QDir().mkpath(m_common.path() + QStringLiteral("/dat/common")));
    QString error;
    QVERIFY2(CDemoGenerator::WriteCommonPacks(m_common.path(), &error), qPrintable(error));
}

inline void QuestionRuns::init(bool shareFolder)
{
    if (m_app && !shareFolder) closeFolder();
    if (!m_app) {
        m_app = std::make_unique<TempAppFolder>();
        // The shared packs linked, not copied: a run only reads them.
        const QDir common(m_common.path() + QStringLiteral("/dat/common"));
        for (const QString& name : common.entryList(QDir::Files))
            QVERIFY(QFile::link(common.filePath(name),
                                m_app->file(QStringLiteral("dat/common/") + name)));
        TestQuestion::AddSubject(9)->LoadFiles();
        Globals::OpenConnection();
    }
    QVERIFY(Globals::m_pConnection);
    MsgBox::clear();
    host.finished = 0;
}

inline void QuestionRuns::cleanup(bool shareFolder)
{
    InputState::Reset();
    run.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    if (!shareFolder) closeFolder();
    QTest::mouseMove(&host, QPoint(1010, 600));
}

inline void QuestionRuns::closeFolder()
{
    Globals::CloseConnection();
    Globals::FreeCourseModel();
    m_app.reset();
}

inline CQuestionScript* QuestionRuns::start(int number, const Desc* custom)
{
    const Desc* desc = custom ? custom : CDescLibrary::find(number);
    if (!desc) return nullptr;
    const QString packPath = m_app->file(QStringLiteral("dat/tmdb/%1.dat").arg(number));
    if (custom) {
        if (!ScriptPlayer::WritePack(*m_app, *desc)) return nullptr;
    } else if (!QFile::exists(packPath)) {
        // A described question's pack is written once and linked into each
        // app folder: a run only reads it.
        const QString pack = m_common.filePath(QStringLiteral("pack%1.dat").arg(number));
        if (!QFile::exists(pack)) {
            TempAppFolder writer;
            if (!ScriptPlayer::WritePack(writer, *desc) ||
                !QFile::copy(writer.file(QStringLiteral("dat/tmdb/%1.dat").arg(number)), pack))
                return nullptr;
        }
        if (!QFile::link(pack, packPath)) return nullptr;
    }
    Globals::ReadSQL(QStringLiteral("select ifnull(max(rowid), 0) as last from tb_op_tm_detail"),
                     {},
                     [&](const CDbRow& row) { m_firstRecord = row.Int64(QStringLiteral("last")); });
    if (custom) {
        s_custom = *custom;
        CTMFactory::Register(number, &makeCustom);
    }
    run.reset(CreateTM(&host, 0, 2, 0, number));
    if (!run) return nullptr;
    run->SetOwner(&host);
    run->StartQuestion();
    return dynamic_cast<CQuestionScript*>(run.get());
}

inline QStringList QuestionRuns::methods(int number) const
{
    // Every record of the run, also a method recorded again.
    QStringList out;
    Globals::ReadSQL(
        QStringLiteral("select f_fmindex, f_method from tb_op_tm_detail where f_id = ? and "
                       "rowid > ? order by rowid"),
        {number, m_firstRecord}, [&](const CDbRow& row) {
            out << row.Text(QStringLiteral("f_fmindex")) + u'.' +
                       row.Text(QStringLiteral("f_method"));
        });
    return out;
}

inline void QuestionRuns::playEdge(const EdgeTable::Row& row, const Desc* custom)
{
    CQuestionScript* script = start(row.question, custom);
    QVERIFY(script);
    ScriptPlayer player(script);
    QString why;
    for (const auto& [frame, method] : row.before) {
        const int r = player.RowOf(frame, method);
        QVERIFY2(r >= 0, qPrintable(QStringLiteral("no row %1.%2").arg(frame).arg(method)));
        QVERIFY2(player.PlayPath({r}, &why), qPrintable(why));
    }
    const int frame = script->m_nCurFrame;
    // The menus the inputs show, not those of the rows played first.
    const qsizetype menusBefore = player.ShownMenus().size();
    QVERIFY2(EdgeInput::Play(player, row.input, &why), qPrintable(why));
    QCOMPARE(methods(row.question), row.log);
    QCOMPARE(script->m_nCurFrame,
             row.frame ? row.frame : frame + int(row.log.size()) - int(row.before.size()));
    if (row.noMenu) QCOMPARE(player.ShownMenus().size(), menusBefore);
    if (row.menuAt) {
        QVERIFY(player.ShownMenus().size() > menusBefore);
        const QPoint corner = player.ShownMenus().last().screen;
        QCOMPARE(corner - script->GetCurrentFrameWnd()->mapToGlobal(QPoint(0, 0)), row.menuCorner);
    }
    QVERIFY(MsgBox::recorded().isEmpty());
}

inline QuestionRuns::Desc QuestionRuns::parseOne(const QString& text)
{
    QList<CDescParser::Error> errors;
    const QList<Desc> all = CDescParser::parse(text, QStringLiteral("test"), &errors);
    for (const CDescParser::Error& e : errors) qWarning("%s", qPrintable(e.toString()));
    return errors.isEmpty() && all.size() == 1 ? all.first() : Desc();
}
