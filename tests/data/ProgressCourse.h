#pragma once

#include <QtTest>

#include "TempAppFolder.h"
#include "data/CDbRow.h"
#include "data/CFieldLine.h"
#include "data/CKM.h"
#include "data/CSaveFailure.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"

// What the progress store's tests share: a small course, the store in either
// form read back alike, the run's trace, the messages a child reports, and a
// run's change of progress.

using namespace Qt::StringLiterals;

const QString kQuoted = u"it's 第二课.mp4 "_s;  // a quote and a trailing blank

// A small course made the program's for the life of the object: subject 1
// (current) with questions 1001-1003, papers 1 and 2 and the videos "a.mp4" and
// kQuoted; subject 2 with paper 5 and the video "other.mp4".
class Course {
public:
    Course()
    {
        auto* km1 = addKM(1);
        for (int id : {1001, 1002, 1003}) {
            auto* tm = new CTM;
            tm->m_nID = id;
            tm->m_nKmid = 1;
            tm->m_nZjid = 2;
            tm->m_nZsdid = 3;
            Globals::m_arrTM.append(tm);
        }
        addTest(km1, 1);
        addTest(km1, 2);
        addVideo(km1, u"a.mp4"_s);
        addVideo(km1, kQuoted);
        auto* km2 = addKM(2);
        addTest(km2, 5);
        addVideo(km2, u"other.mp4"_s);
        Globals::m_pCurrentKM = km1;
    }
    ~Course()
    {
        qDeleteAll(Globals::m_arrTM);
        Globals::m_arrTM.clear();
        for (CKM* km : Globals::m_arrKM) {
            qDeleteAll(km->m_arrTest);
            qDeleteAll(km->m_arrVideo);
        }
        qDeleteAll(Globals::m_arrKM);
        Globals::m_arrKM.clear();
        Globals::m_pCurrentKM = nullptr;
    }

    static CTM* tm(int id)
    {
        for (CTM* tm : Globals::m_arrTM)
            if (tm->m_nID == id) return tm;
        return nullptr;
    }
    static CTest* test(int km, int id)
    {
        for (CTest* test : Globals::m_arrKM.at(km - 1)->m_arrTest)
            if (test->m_nID == id) return test;
        return nullptr;
    }
    static CVideo* video(int km, int index)
    {
        return Globals::m_arrKM.at(km - 1)->m_arrVideo.at(index);
    }

    static void loadAll()
    {
        Globals::loadVideoStatus();
        Globals::loadTMStatus();
        Globals::loadTestStatus();
    }
    static void saveAll()
    {
        Globals::saveTMStatus();
        Globals::saveVideoStatus();
        Globals::saveTestStatus();
    }

private:
    static CKM* addKM(int id)
    {
        auto* km = new CKM;
        km->m_nID = id;
        Globals::m_arrKM.append(km);
        return km;
    }
    static void addTest(CKM* km, int id)
    {
        auto* test = new CTest;
        test->m_nKmid = km->m_nID;
        test->m_nID = id;
        km->m_arrTest.append(test);
    }
    static void addVideo(CKM* km, const QString& name)
    {
        auto* video = new CVideo;
        video->m_nKmid = km->m_nID;
        video->m_nZjid = 2;
        video->m_strFileName = name;
        video->m_nLength = 600;
        km->m_arrVideo.append(video);
    }
};

// One form of the store, with what it holds read back in a form-neutral way.
class StoreForm {
public:
    explicit StoreForm(bool database) : m_bDatabase(database)
    {
        if (database) Globals::OpenConnection();
        MsgBox::clear();
    }
    ~StoreForm() { Globals::CloseConnection(); }
    bool database() const { return m_bDatabase; }

    // "id:status"
    QStringList tmRows() const
    {
        return rows(u"SELECT f_id,f_status FROM tb_st_tm ORDER BY rowid"_s,
                    {u"f_id"_s, u"f_status"_s}, u".tm.st"_s, {"<tmid:", "<status:"});
    }
    // "id:lastchange:timeused:score"
    QStringList testRows() const
    {
        return rows(u"SELECT * FROM tb_st_test ORDER BY rowid"_s,
                    {u"f_id"_s, u"f_lastchange"_s, u"f_timeused"_s, u"f_score"_s}, u".test.st"_s,
                    {"<id:", "<lastchange:", "<timeused:", "<score:"});
    }
    // "name:startpos:endpos:status"
    QStringList videoRows() const
    {
        return rows(u"SELECT * FROM tb_st_video ORDER BY rowid"_s,
                    {u"f_filename"_s, u"f_startpos"_s, u"f_endpos"_s, u"f_status"_s},
                    u".video.st"_s, {"<filename:", "<startpos:", "<endpos:", "<status:"});
    }

    // Writes stored state as an older run would have: database rows (values
    // bound in column order, NULL allowed) or text lines.
    void put(const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
             const QString& file, const QByteArray& lines) const
    {
        if (!m_bDatabase) {
            TextFile::writeAtomic(Globals::DataPath(file), lines);
            return;
        }
        const QString marks = QStringList(columns.size(), u"?"_s).join(u','),
                      sql =
                          u"insert into %1(%2) values(%3)"_s.arg(table, columns.join(u','), marks);
        for (const QVariantList& row : rows) QVERIFY(Globals::ExecuteSQL(sql, row));
    }

private:
    QStringList rows(const QString& sql, const QStringList& columns, const QString& file,
                     const QList<QByteArray>& keys) const
    {
        QStringList out;
        if (m_bDatabase) {
            Globals::ReadSQL(sql, {}, [&](const CDbRow& row) {
                QStringList values;
                for (const QString& column : columns) values << row.Text(column);
                out << values.join(u':');
            });
            return out;
        }
        TextFile::readLines(Globals::DataPath(file), [&](QByteArrayView line) {
            QStringList values;
            for (const QByteArray& key : keys) {
                QByteArray value;
                CFieldLine::Find(line, key, &value);
                values << Gbk::decode(value);
            }
            out << values.join(u':');
        });
        return out;
    }

    bool m_bDatabase;
};

inline QString traceLog(const TempAppFolder& app)
{
    return Gbk::decode(app.read(u"pf_blue/qvm20261214-101500.txt"_s));
}

// The messages shown, for a child's report: one a line, line feeds escaped.
inline QByteArray messagesReport()
{
    QByteArray report;
    for (const MsgBox::Message& message : MsgBox::recorded())
        report += message.text.toUtf8().replace('\n', "\\n") + '\n';
    return report;
}

inline QStringList reportedMessages(const QByteArray& report)
{
    QStringList messages;
    for (const QByteArray& line : report.split('\n'))
        if (!line.isEmpty()) messages << QString::fromUtf8(QByteArray(line).replace("\\n", "\n"));
    return messages;
}

// The progress a run changed after its first save: question 1002 finished,
// a paper scored and a video watched further.
inline void changeProgress()
{
    Course::tm(1002)->m_nStatus = 2;
    Course::tm(1002)->m_bChanged = 1;
    Course::test(1, 1)->m_nStoredScore = 80;
    Course::test(1, 1)->m_tLastChange = 1700000000;
    Course::test(1, 1)->m_bChanged = 1;
    Course::video(1, 0)->m_nPos = 20;
    Course::video(1, 0)->m_bChanged = 1;
}

inline void checkChangedProgress()
{
    QCOMPARE(Course::tm(1002)->m_nStatus, 2);
    QCOMPARE(Course::test(1, 1)->m_nStoredScore, 80);
    QCOMPARE(Course::test(1, 1)->m_tLastChange, 1700000000);
    QCOMPARE(Course::video(1, 0)->m_nPos, 20);
}

// The exit save: what cannot be kept is told in one message.
inline void exitSave()
{
    CSaveFailure::Begin();
    Course::saveAll();
    CSaveFailure::End();
}
