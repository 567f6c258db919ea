/*
 * Checks how a course file becomes the model of subjects, chapters, knowledge points, questions,
 * videos and tests held in Globals. Each data row writes a small course file into a temporary app
 * folder, loads it and compares a text dump of the whole model with the expected text, so an
 * extra, lost or wrongly linked record shows up as a differing line. Two further tests cover a
 * file that is absent and one whose path is in capitals. The model is static and outlives a test,
 * which is why it is freed after each one.
 */
#include <QtTest>

#include "TempAppFolder.h"
#include "TestMain.h"
#include "data/CKM.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/CVideo.h"
#include "data/CZSD.h"
#include "data/CZhangjie.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"

namespace {

// The model in a compact text form, one record a line.
QString dump()
{
    QStringList out;
    for (const CKM* km : std::as_const(Globals::m_arrKM)) {
        out << QStringLiteral("km %1 '%2' v%3%4")
                   .arg(km->m_nID)
                   .arg(km->m_strName)
                   .arg(km->m_nVersion)
                   .arg(km == Globals::m_pCurrentKM ? " current" : "");
        for (const CZhangjie* zj : km->m_arrZhangjie) {
            // Back links that do not match show as a broken record.
            if (zj->m_pKM != km) out << " broken chapter";
            out << QStringLiteral(" zj %1/%2 '%3'")
                       .arg(zj->m_nKmid)
                       .arg(zj->m_nZjid)
                       .arg(zj->m_strName);
            for (const CZSD* zsd : zj->m_arrZSD) {
                QStringList tms;
                // Questions are listed by sequence number; a question mark after one means that
                // the question does not point back to this knowledge point.
                for (const CTM* tm : zsd->m_arrTM)
                    tms << QString::number(tm->m_nSeq) + (tm->m_pZSD == zsd ? "" : "?");
                if (zsd->m_pZhangjie != zj) out << " broken knowledge point";
                out << QStringLiteral("  zsd %1 r%2 '%3' tm#%4")
                           .arg(zsd->m_nID)
                           .arg(zsd->m_nRequire)
                           .arg(zsd->m_strDesc, tms.join(','));
            }
        }
        for (const CVideo* v : km->m_arrVideo)
            out << QStringLiteral(" video %1/%2 '%3' %4s j%5 '%6'")
                       .arg(v->m_nKmid)
                       .arg(v->m_nZjid)
                       .arg(v->m_strFileName)
                       .arg(v->m_nLength)
                       .arg(v->m_nJifen)
                       .arg(v->m_strDesc);
        for (const CTest* test : km->m_arrTest) {
            QStringList places;
            // A place reads index:question id, then # and the sequence number of the question it
            // is bound to, or an exclamation mark if it is bound to none. The sequence number
            // tells two questions with the same id apart.
            for (const CTestTM* s : test->m_arrTestTM)
                places << QStringLiteral("%1:%2%3")
                              .arg(s->m_nIndex)
                              .arg(s->m_nTmid)
                              .arg(s->m_pTM ? "#" + QString::number(s->m_pTM->m_nSeq) : "!");
            out << QStringLiteral(" test %1/%2 k%3 %4")
                       .arg(test->m_nKmid)
                       .arg(test->m_nID)
                       .arg(test->m_nKind)
                       .arg(places.join(' '));
        }
    }
    // Questions come from the global list, so those without a subject or knowledge point are shown
    // too, with a dash for the absent link. The last four values go into one arg call, so that a
    // percent sign in a description is not taken for a place marker.
    for (const CTM* tm : std::as_const(Globals::m_arrTM))
        out << QStringLiteral("tm %1 #%2 %3 %4/%5/%6 d%7 j%8 '%9' '%10' km:%11 zsd:%12")
                   .arg(tm->m_nID)
                   .arg(tm->m_nSeq)
                   .arg(tm->m_strNo)
                   .arg(tm->m_nKmid)
                   .arg(tm->m_nZjid)
                   .arg(tm->m_nZsdid)
                   .arg(tm->m_nDiff)
                   .arg(tm->m_nJifen)
                   .arg(tm->m_strZsdDesc, tm->m_strTmDesc,
                        tm->m_pKM ? QString::number(tm->m_pKM->m_nID) : "-",
                        tm->m_pZSD ? QString::number(tm->m_pZSD->m_nID) : "-");
    return out.join('\n');
}

// One question line of subject 1 and knowledge point 1. The text in more stands where the disabled
// field belongs: the default keeps the question, and an empty text leaves the field out.
QByteArray tmLine(int id, int zj, const QByteArray& more = "<disabled:1>")
{
    return QStringLiteral("<type:tm><tmid:%1><kmid:1><zjid:%2><zsdid:1><diff:1>")
               .arg(id)
               .arg(zj)
               .toLatin1() +
           more + "<jifen:2><zsddesc:k><tmdesc:t>\n";
}

const QByteArray kHead =
    "<type:km><id:1><name:Slides><version:3>\n"
    "<type:zj><kmid:1><zjid:1><name:Ch1>\n"
    "<type:zj><kmid:1><zjid:2><name:Ch2>\n"
    "<type:zsd><kmid:1><zjid:1><id:1><require:2><desc:kp1>\n"
    "<type:zsd><kmid:1><zjid:2><id:1><require:1><desc:kp2>\n";
// The dump of kHead. The two markers take the sequence numbers of the questions in each chapter's
// knowledge point, as in "1,2,4" and "3", or empty texts for none.
const QString kHeadDump =
    "km 1 'Slides' v3 current\n"
    " zj 1/1 'Ch1'\n"
    "  zsd 1 r2 'kp1' tm#%1\n"
    " zj 1/2 'Ch2'\n"
    "  zsd 1 r1 'kp2' tm#%2";

}  // namespace

class TestCourseFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, also after a failed one, so no
    // row sees the model of the row before.
    void cleanup() { Globals::FreeCourseModel(); }

    void snippets_data();
    void snippets();
    void missingFile();
    void courseFileFoundInAnyCase();
};

void TestCourseFile::snippets_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("model");
    const auto add = [](const char* tag, const QByteArray& file, const QString& model) {
        QTest::newRow(tag) << file << model;
    };

    // Blanks around the subject, chapter and knowledge point texts are trimmed, but those in the
    // two question texts are kept.
    add("whole course, CR LF, GBK texts",
        Gbk::encode(u"<type:km><id:1><name: 演示文稿 ><version: 7 >\r\n"
                    "<type:zj><kmid:1><zjid:1><name: 第一章 >\r\n"
                    "<type:zsd><kmid:1><zjid:1><id:11><require:3><desc: 启动 >\r\n"
                    "<type:tm><tmid:1001><kmid:1><zjid:1><zsdid:11><diff:2><disabled:1>"
                    "<jifen:5><zsddesc: 启动 ><tmdesc: 启动程序。>\r\n"
                    "<type:video><kmid:1><zjid:1><filename:v1.wmv><length:300><jifen:4>"
                    "<desc:第一课>\r\n"
                    "<type:test><kmid:1><testid:1><tmindex:1><tmid:1001>\r\n"),
        u"km 1 '演示文稿' v7 current\n"
        " zj 1/1 '第一章'\n"
        "  zsd 11 r3 '启动' tm#1\n"
        " video 1/1 'v1.wmv' 300s j4 '第一课'\n"
        " test 1/1 k0 1:1001#1\n"
        "tm 1001 #1 1-1 1/1/11 d2 j5 ' 启动 ' ' 启动程序。' km:1 zsd:11"_qs);

    // The type is matched without regard to case, but a blank before it makes the line unknown, so
    // knowledge point 3 is missing from the dump. Unknown types and lines without fields are
    // skipped. The replace call adds the line of knowledge point 2 at the end of chapter 1.
    add("type in capitals, type with a blank",
        kHead +
            "<type:ZSD><kmid:1><zjid:1><id:2><require:1><desc:caps>\n"
            "<type: zsd><kmid:1><zjid:1><id:3><require:1><desc:blank>\n"
            "<type:Tm><tmid:1001><kmid:1><zjid:1><zsdid:2><diff:1><disabled:1>"
            "<jifen:1><zsddesc:><tmdesc:>\n"
            "<type:course><id:9>\n"
            "no fields at all\n\n",
        QString(kHeadDump).arg("", "").replace("tm#\n zj", "tm#\n  zsd 2 r1 'caps' tm#1\n zj") +
            "\ntm 1001 #1 1-1 1/1/2 d1 j1 '' '' km:1 zsd:2");

    // Zero, a missing field and an empty value drop the question; any other number here keeps it.
    // Dropped questions still use up a sequence number, so the first one kept is #3, while its
    // display number starts at 1-1.
    add("disabled 0, missing, 1, other",
        kHead + tmLine(1001, 1, "<disabled:0>") + tmLine(1002, 1, "") + tmLine(1003, 1) +
            tmLine(1004, 1, "<disabled:7>") + tmLine(1005, 1, "<disabled:>"),
        QString(kHeadDump).arg("3,4", "") +
            "\ntm 1003 #3 1-1 1/1/1 d1 j2 'k' 't' km:1 zsd:1"
            "\ntm 1004 #4 1-2 1/1/1 d1 j2 'k' 't' km:1 zsd:1");

    // The display number counts up while the chapter stays the same and restarts at 1 when it
    // changes. The fourth question, back in chapter 1, is therefore 1-1 again and not 1-3.
    add("display numbers of chapters 1, 1, 2, 1",
        kHead + tmLine(1001, 1) + tmLine(1002, 1) + tmLine(1003, 2) + tmLine(1004, 1),
        QString(kHeadDump).arg("1,2,4", "3") +
            "\ntm 1001 #1 1-1 1/1/1 d1 j2 'k' 't' km:1 zsd:1"
            "\ntm 1002 #2 1-2 1/1/1 d1 j2 'k' 't' km:1 zsd:1"
            "\ntm 1003 #3 2-1 1/2/1 d1 j2 'k' 't' km:1 zsd:1"
            "\ntm 1004 #4 1-1 1/1/1 d1 j2 'k' 't' km:1 zsd:1");

    // The dropped question of chapter 1 has no part in the display numbers, which start at 3-1.
    add("first kept question in chapter 3, dropped one before it",
        tmLine(1001, 1, "<disabled:0>") + tmLine(1002, 3) + tmLine(1003, 3),
        "tm 1002 #2 3-1 1/3/1 d1 j2 'k' 't' km:- zsd:-\n"
        "tm 1003 #3 3-2 1/3/1 d1 j2 'k' 't' km:- zsd:-");

    // The knowledge point text ends at its first closing bracket, leaving "a", but the requirement
    // runs to the last one on the line and so can hold brackets itself.
    add("requirement holding '>'",
        "<type:tm><tmid:1001><kmid:1><zjid:1><zsdid:1><diff:1><disabled:1><jifen:2>"
        "<zsddesc:a>b><tmdesc:click <OK> then press >>\n",
        "tm 1001 #1 1-1 1/1/1 d1 j2 'a' 'click <OK> then press >' km:- zsd:-");

    // Without a closing bracket the requirement is read as empty, yet the question is kept.
    add("requirement without its closing '>'",
        "<type:tm><tmid:1001><kmid:1><zjid:1><zsdid:1><diff:1><disabled:1><jifen:2>"
        "<zsddesc:a><tmdesc:open\n",
        "tm 1001 #1 1-1 1/1/1 d1 j2 'a' '' km:- zsd:-");

    add("a missing field drops the question",
        QByteArray("<type:tm><tmid:1001><kmid:1><zjid:1><zsdid:1><diff:1><disabled:1>"
                   "<jifen:2><zsddesc:a>\n") +
            tmLine(1002, 1),
        "tm 1002 #2 1-1 1/1/1 d1 j2 'k' 't' km:- zsd:-");

    // Leading blanks and a sign are accepted, and reading stops at the first character that is not
    // a digit: "3rd" gives 3 and " -4x" gives -4. Text without a number and an empty value give 0.
    add("numbers as atoi reads them, empty values",
        "<type:km><version:x><type:km><id: -4x><name:>\n"
        "<type:tm><tmid:+1001><kmid:-4><zjid: 2 ><zsdid:><diff:3rd><disabled: 9>"
        "<jifen:abc><zsddesc:><tmdesc:>\n",
        "km -4 '' v0 current\n"
        "tm 1001 #1 2-1 -4/2/0 d3 j0 '' '' km:-4 zsd:-");

    // The id stands before the type and is not found there, so the subject gets id 0 instead of 5.
    add("km id before its type, missing fields", "<id:5><type:km>\n", "km 0 '' v0 current");

    // Links are made while the file is read, so an owner must come before what it owns. Chapters
    // and knowledge points without an owner or with a missing field are dropped, whereas questions
    // are kept with an empty link. Display numbers look at the chapter number alone: subjects 7
    // and 1 both have chapter 1, so the second question is 1-2.
    add("records before their owners, orphans",
        "<type:zj><kmid:1><zjid:1><name:early>\n"
        "<type:km><id:1><name:Slides><version:1>\n"
        "<type:zsd><kmid:1><zjid:1><id:1><require:1><desc:early>\n"
        "<type:zj><kmid:1><zjid:1><name:Ch1>\n"
        "<type:zj><kmid:2><zjid:1><name:no subject>\n"
        "<type:zj><kmid:1><name:no id>\n"
        "<type:zsd><kmid:1><zjid:1><id:1><desc:no require>\n"
        "<type:zsd><kmid:1><zjid:9><id:1><require:1><desc:no chapter>\n"
        "<type:tm><tmid:1001><kmid:7><zjid:1><zsdid:1><diff:1><disabled:1><jifen:2>"
        "<zsddesc:><tmdesc:>\n"
        "<type:tm><tmid:1002><kmid:1><zjid:1><zsdid:1><diff:1><disabled:1><jifen:2>"
        "<zsddesc:><tmdesc:>\n",
        "km 1 'Slides' v1 current\n"
        " zj 1/1 'Ch1'\n"
        "tm 1001 #1 1-1 7/1/1 d1 j2 '' '' km:- zsd:-\n"
        "tm 1002 #2 1-2 1/1/1 d1 j2 '' '' km:1 zsd:-");

    // A place is bound when its line is read, to the latest question with that id: to none before
    // the first question line, then to #1, then to #2. Tests and their places keep the order of
    // the lines, and the line for the unknown subject 3 adds nothing.
    add("test slots: missing question, same number twice, order of lines",
        kHead + "<type:test><kmid:1><testid:2><tmindex:1><tmid:1001>\n" + tmLine(1001, 1) +
            "<type:test><kmid:1><testid:2><tmindex:3><tmid:1001>\n" + tmLine(1001, 2) +
            "<type:test><kmid:1><testid:1><tmindex:1><tmid:1001>\n"
            "<type:test><kmid:1><testid:2><tmindex:2><tmid:1001>\n"
            "<type:test><kmid:1><testid:2><tmindex:x>\n"
            "<type:test><kmid:1><testid:2><tmid:1001>\n"
            "<type:test><kmid:3><testid:2><tmindex:1><tmid:1001>\n"
            "<type:test><kmid:1><testid:2><tmindex><tmid:1001>\n",
        QString(kHeadDump).arg("1", "2") +
            "\n test 1/2 k0 1:1001! 3:1001#1 2:1001#2 0:1001#2"
            "\n test 1/1 k0 1:1001#2"
            "\ntm 1001 #1 1-1 1/1/1 d1 j2 'k' 't' km:1 zsd:1"
            "\ntm 1001 #2 2-1 1/2/1 d1 j2 'k' 't' km:1 zsd:1");

    // Videos go to the current subject, the first one loaded, whatever their kmid says; one read
    // before any subject is dropped. Fields are read up to the first missing one and the rest keep
    // their defaults: without a file name the length stays 0, and without jifen the description
    // stays empty.
    add("videos: current subject, missing fields, before any subject",
        "<type:video><kmid:1><zjid:1><filename:early.wmv>\n"
        "<type:km><id:1><name:one>\n"
        "<type:km><id:2><name:two>\n"
        "<type:video><kmid:2><zjid:3><filename:a.wmv><length:10><jifen:1><desc:d>\n"
        "<type:video><kmid:1><zjid:1><length:10><jifen:1><desc:d>\n"
        "<type:video><kmid:1><zjid:1><filename:b.wmv><length:10><desc:d>\n",
        "km 1 'one' v0 current\n"
        " video 2/3 'a.wmv' 10s j1 'd'\n"
        " video 1/1 '' 0s j0 ''\n"
        " video 1/1 'b.wmv' 10s j0 ''\n"
        "km 2 'two' v0");

    // The subject on the next line must still load, which shows that the long line was not split.
    // It comes after the question, so the question has no subject.
    add("a line over 2000 bytes is one record",
        "<type:tm><zsddesc:" + QByteArray(2100, 'z') +
            "><tmid:1001><kmid:1><zjid:1><zsdid:1><diff:1><disabled:1><jifen:2>"
            "<tmdesc:end>\n"
            "<type:km><id:1>\n",
        "km 1 '' v0 current\n"
        "tm 1001 #1 1-1 1/1/1 d1 j2 '" +
            QString(2100, u'z') + "' 'end' km:- zsd:-");
}

void TestCourseFile::snippets()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, model);
    TempAppFolder app;
    app.put("dat/tmdb/0000.dat", file);
    Globals::LoadKMFromXML();
    QCOMPARE(dump(), model);
}

void TestCourseFile::missingFile()
{
    TempAppFolder app;
    // The session id names the trace file that is read below, so it is set before loading.
    app.session().m_strSessionID = QStringLiteral("qvm20261214-101500");
    Globals::LoadKMFromXML();
    QVERIFY(Globals::m_arrKM.isEmpty());
    QVERIFY(Globals::m_arrTM.isEmpty());
    QVERIFY(!Globals::m_pCurrentKM);
    QCOMPARE(app.read("pf_blue/qvm20261214-101500.txt"), Gbk::encode(u"0000.dat 无法打开\r\n"));
    // The failure is only traced; no message is shown to the user.
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestCourseFile::courseFileFoundInAnyCase()
{
    // Data folders come from a case-insensitive file system.
    TempAppFolder app;
    app.put("DAT/TMDB/0000.DAT", kHead + tmLine(1001, 1));
    // Removes any lower-case folder, leaving the one in capitals as the only match. This needs a
    // case-sensitive file system, where dat and DAT are two folders.
    QDir(app.file("dat")).removeRecursively();
    Globals::LoadKMFromXML();
    // A failed comparison leaves the test here, so the index below is not used on an empty list.
    QCOMPARE(Globals::m_arrTM.size(), 1);
    QCOMPARE(Globals::m_arrTM[0]->m_strNo, "1-1");
}

QUILLON_TEST_GUILESS_MAIN(TestCourseFile)
#include "tst_coursefile.moc"
