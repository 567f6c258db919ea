/*
 * Builds three HTML pages about the learner's study as strings: time spent, a log of program
 * sessions, and progress. The first two query the operation tables through Globals::ReadSQL, while
 * ProgressReport counts the states that the records in memory already hold. A time span takes one
 * path: SQL yields days with a fraction, spanSeconds turns them into whole seconds, Duration words
 * them, and orNbsp fills a cell that would stay empty. TimeReport also stores its sums in the
 * chapter and test records, and prints from there.
 */
#include "CStudyReport.h"

#include <QDateTime>
#include <QList>
#include <cmath>

#include "app/CExamDlg.h"
#include "app/CTMListPage.h"
#include "data/CDbRow.h"
#include "data/CKM.h"
#include "data/CSession.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CVideo.h"
#include "data/CZSD.h"
#include "data/CZhangjie.h"
#include "data/Globals.h"
#include "platform/web/HtmlPage.h"

using namespace Qt::StringLiterals;

namespace {

const QString kNbsp = u"&nbsp;"_s;

// The duration of a row, end minus start, as days with a fraction.
const QString kSpan = u"julianday(f_end) - julianday(f_start)"_s;

QString orNbsp(const QString& text)
{
    // Duration gives an empty text for zero, so cells pass through here to hold at least a space.
    return text.isEmpty() ? kNbsp : text;
}

// A local time as the tables store it ("yyyy-MM-dd hh:mm:ss"); taken as it
// stands, without a time zone, so no local clock change can shift or drop it.
QDateTime parseTime(const QString& text)
{
    // The character between date and time is skipped unchecked, and anything after the seconds is
    // ignored. A date without a time gives an invalid result, not midnight.
    const QDate date = QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
    const QTime time = QTime::fromString(text.mid(11, 8), u"HH:mm:ss"_s);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

// A time column in a format of QDateTime; the stored text itself (escaped)
// when it is no time, empty when NULL.
QString timeCell(const CDbRow& row, const QString& column, const QString& format)
{
    if (row.IsNull(column)) return {};
    const QString text = row.Text(column);
    const QDateTime time = parseTime(text);
    return time.isValid() ? time.toString(format) : HtmlPage::escapeText(text);
}

// Seconds of a duration column; none when NULL.
bool spanSeconds(const CDbRow& row, const QString& column, qint64* pSeconds)
{
    // On NULL the caller's variable keeps its value, so callers test the result or set the
    // variable to 0 first. A row without an end time has a NULL span, since julianday of NULL is
    // NULL.
    if (row.IsNull(column)) return false;
    *pSeconds = CStudyReport::Seconds(row.Value(column).toDouble());
    return true;
}

QString pageStart(const QString& title)
{
    // The title goes into the markup twice and unescaped; the callers pass fixed texts.
    return u"<html><head>"_s + HtmlPage::charsetMeta() + u"<title>"_s + title +
           u"</title>\r\n<style type=\"text/css\" media=\"all\">@import \"css/css_stat.css\";"
           "</style></head>\r\n"
           "<body style=\"overflow:hidden; font-family:宋体; font-size:12pt; color:black\">\r\n"
           "<h3 align=\"center\" style=\"font-family:宋体; font-size:16pt\">"_s +
           title + u"</h3>\r\n"_s;
}

QString section(const QString& title, int points)
{
    return u"<h4 align=\"left\" style=\"font-family:黑体; font-size:%1pt\">%2</h4>\r\n"_s
        .arg(points)
        .arg(title);
}

// Toggles the details of a row: the div shows or hides, and the row's picture
// swaps its closed and open images.
const QString kHideActionScript =
    u"<script type=\"text/javascript\">\r\n"
    "function hideaction(obj){\r\n"
    "if(typeof obj==\"string\")obj=document.getElementById(obj);\r\n"
    "if(!obj)return;\r\n"
    "var pic=document.getElementById(\"pic_\"+obj.id);\r\n"
    "if(pic){var src=pic.getAttribute(\"src\");pic.setAttribute(\"src\",pic.getAttribute("
    "\"lowsrc\"));pic.setAttribute(\"lowsrc\",src);}\r\n"
    "obj.style.display=(obj.style.display==\"none\")?\"block\":\"none\";}\r\n"
    "</script>\r\n"_s;

// The "详情" link of a row whose details are in the div of that id.
QString detailsLink(const QString& divId)
{
    // One arg call fills all three places. The picture's id must be "pic_" plus the id of the div,
    // because hideaction looks the picture up by that name.
    return u"<a id=\"link_%1\" href=\"javascript:hideaction('%1');\">详情"
           "<img id=\"pic_%1\" src=\"img/close.gif\" lowsrc=\"img/open.gif\" width=\"12\" "
           "height=\"11\" border=\"0\"></a>"_s.arg(divId);
}

// First, last and span of the study days, the count of program starts and
// their run time.
QString summaryLines()
{
    // With no program start on record, min and max still return one row, but of NULLs; these texts
    // then stay empty and the line shows blanks.
    QString first, last, span;
    Globals::ReadSQL(
        u"SELECT min(f_start) as firsttime,max(f_start) as lasttime,"
        "julianday(max(f_start)) - julianday(min(f_start)) as diff FROM tb_op_login"_s,
        {}, [&](const CDbRow& row) {
            if (!row.IsNull(u"firsttime"_s)) first = timeCell(row, u"firsttime"_s, u"yyyy-MM-dd"_s);
            if (!row.IsNull(u"lasttime"_s)) last = timeCell(row, u"lasttime"_s, u"yyyy-MM-dd"_s);
            qint64 seconds = 0;
            // Whole periods of 24 hours between the first and the last start, plus one, so a
            // single start counts as 1 day. A difference of 1.5 days is 129600 seconds, and 129600
            // / 86400 + 1 gives 2.
            if (spanSeconds(row, u"diff"_s, &seconds)) span = QString::number(seconds / 86400 + 1);
        });
    QString html =
        u"&nbsp;&nbsp;&nbsp;&nbsp;首次学习：<u>%1</u>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;最近学习："
        "<u>%2</u> &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;时间跨度：<u>%3</u>天<BR>\r\n"_s.arg(first, last,
                                                                                      span);

    QString count, runTime;
    Globals::ReadSQL(u"select count(*) as total, sum(%1) as diff from tb_op_login"_s.arg(kSpan), {},
                     [&](const CDbRow& row) {
                         if (!row.IsNull(u"total"_s)) count = QString::number(row.Int(u"total"_s));
                         qint64 seconds = 0;
                         // The sum passes over rows with a NULL span, so a session without an end
                         // adds to the count of starts but not to the run time.
                         if (spanSeconds(row, u"diff"_s, &seconds))
                             runTime = CStudyReport::Duration(seconds, CStudyReport::Fen, false);
                     });
    html +=
        u"&nbsp;&nbsp;&nbsp;&nbsp;程序启动&nbsp;&nbsp;累计：<u>%1</u>次&nbsp;&nbsp;&nbsp;&nbsp;"
        "&nbsp;运行时长：<u>%2</u><BR>\r\n"_s.arg(count, runTime);
    return html;
}

CZhangjie* chapterById(const CKM* km, int zjid)
{
    // Null when there is no course or no chapter with that number; readSpans then drops the row.
    if (km)
        for (CZhangjie* zj : km->m_arrZhangjie)
            if (zj->m_nZjid == zjid) return zj;
    return nullptr;
}

// Reads "id, diff" rows of a grouped duration query into the fields of the
// records that id finds.
void readSpans(const QString& sql, const QVariantList& values, const QString& idColumn,
               const std::function<qint64*(int)>& field)
{
    Globals::ReadSQL(sql, values, [&](const CDbRow& row) {
        const int id = row.Int(idColumn);
        qint64 seconds = 0;
        if (!spanSeconds(row, u"diff"_s, &seconds)) return;
        // The sum overwrites the field, so a repeated report does not add up twice. A record for
        // which the query returns no row, or a NULL sum, keeps the value it had.
        if (qint64* target = field(id)) *target = seconds;
    });
}

QString centredCell(const QString& text)
{
    // Takes ready markup and does not escape it; kNbsp passes through here too.
    return u"<td align=\"center\" width=\"100\">%1</td>"_s.arg(text);
}

QString spanText(qint64 seconds)
{
    return orNbsp(CStudyReport::Duration(seconds, CStudyReport::Fen, true));
}

// The detail rows of one session: what was done in it, with start, end and
// duration. The table opens with its first row.
class ActivityTable {
public:
    void row(const QString& activity, const CDbRow& r)
    {
        // The heading is written only with the first row, so a session in which nothing was done
        // yields no table at all.
        if (!m_bOpen) {
            m_html +=
                u"<table id=\"tmtable\" class=\"detail\" width=\"730\">\r\n"
                "<tr><th width=\"200\">活动</th><th width=\"150\">开始</th>"
                "<th width=\"150\">结束</th><th width=\"120\">用时</th></tr>\r\n"_s;
            m_bOpen = true;
        }
        const QString format = u"yyyy-MM-dd HH:mm:ss"_s;
        qint64 seconds = 0;
        // An activity without an end shows a blank duration, and so does one of 0 seconds, for
        // which Duration returns an empty text.
        const QString used = spanSeconds(r, u"diff"_s, &seconds) ? spanText(seconds) : kNbsp;
        // activity is inserted as markup, so the caller escapes any stored text in it. All four
        // values go in with one arg call: a file name that contains "%2" is not taken for a place
        // to fill.
        m_html +=
            u"<tr class=\"row\"><td align=\"left\">%1</td><td align=\"center\">%2</td>"
            "<td align=\"center\">%3</td><td align=\"center\">%4</td></tr>\r\n"_s.arg(
                activity, orNbsp(timeCell(r, u"f_start"_s, format)),
                orNbsp(timeCell(r, u"f_end"_s, format)), used);
    }
    QString close()
    {
        // Closes the table only if a row opened it; otherwise the result is empty.
        if (m_bOpen) m_html += u"</table>\r\n"_s;
        return m_html;
    }

private:
    QString m_html;
    bool m_bOpen = false;
};

// A session as the record lists it: its login row and its length.
struct SessionRow {
    CSession session;
    qint64 seconds = 0;
    // Keeps a session with a NULL span apart from one that lasted 0 seconds.
    bool hasSpan = false;
};

const QString kPageEnd = u"</body></html>\r\n"_s;

// A question's state as the question lists show it; an empty cell for one
// never done.
QString questionPicture(int status)
{
    const QString picture = CTMListPage::StatePicture(status);
    return picture.isEmpty() ? QString() : u"<img src=\"%1\">"_s.arg(picture);
}

QString videoPicture(int status)
{
    // 1 is a finished video and 0 one not begun, which gets no picture. Any other value counts as
    // begun, matching VideoCount, which takes the position reached into account for it.
    if (status == 1) return u"<img src=\"img/img_r.png\">"_s;
    if (status != 0) return u"<img src=\"img/img_hr.png\">"_s;
    return {};
}

// Number and length of videos by state, for one chapter or, through the second add, for all of
// them. total is always done plus undone, but the lengths need not add up the same way, since the
// watched part of a begun video is in neither doneLength nor remaining.
struct VideoCount {
    int total = 0, done = 0, undone = 0;
    qint64 totalLength = 0, doneLength = 0, remaining = 0;

    void add(const CVideo& v)
    {
        ++total;
        totalLength += v.m_nLength;
        if (v.m_nStatus == 1) {
            ++done;
            doneLength += v.m_nLength;
        } else {
            ++undone;
            // Only the rest of a begun video remains. With a finished video of 600 and one of 900
            // left at 400, the total is 1500, done is 600 and remaining is 500; the 400 already
            // watched appear in the total alone.
            remaining += v.m_nStatus == 0 ? v.m_nLength : v.m_nLength - v.m_nPos;
        }
    }
    void add(const VideoCount& c)
    {
        total += c.total;
        done += c.done;
        undone += c.undone;
        totalLength += c.totalLength;
        doneLength += c.doneLength;
        remaining += c.remaining;
    }
    QString cells() const
    {
        // The cells follow the column order of the heading in ProgressReport: total, done, undone.
        // The widths must match that heading as well, because each row is a table of its own.
        const auto cell = [](int count, qint64 length, int width) {
            return u"<td align=\"center\" width=\"%1\">%2/%3</td>"_s.arg(width).arg(count).arg(
                orNbsp(CStudyReport::Length(length)));
        };
        return cell(total, totalLength, 150) + cell(done, doneLength, 150) +
               cell(undone, remaining, 150);
    }
};

// Number of questions by state. Each question falls into exactly one of the four groups, so they
// add up to total.
struct ExerCount {
    int total = 0, never = 0, started = 0, finished = 0, mastered = 0;

    void add(int status)
    {
        ++total;
        switch (status) {
        case -1:
            ++started;
            break;
        case 1:
            ++finished;
            break;
        case 2:
            ++mastered;
            break;
        // Takes 0 and also any state not listed above, so that an unknown value still keeps the
        // groups equal to the total.
        default:
            ++never;
            break;
        }
    }
    void add(const ExerCount& c)
    {
        total += c.total;
        never += c.never;
        started += c.started;
        finished += c.finished;
        mastered += c.mastered;
    }
    QString cells() const
    {
        QString out;
        // Same order as the heading in ProgressReport; changing one means changing the other.
        for (int n : {total, never, started, finished, mastered})
            out += u"<td align=\"center\" width=\"60\">%1</td>"_s.arg(n);
        return out;
    }
};

// Opens a table and its row and leaves both open: whoever uses it adds the cells and then closes
// the row and the table. One table per row lets the hidden details div stand between two rows, and
// the fixed widths keep the columns in line.
const QString kRowTable =
    u"<table class=\"chapter\" width=\"730\" style=\"font-size:12pt; font-family:宋体\"><tr>"_s;

}  // namespace

qint64 CStudyReport::Seconds(double days)
{
    // Rounds, since a difference of two julianday values is seldom an exact fraction: one second
    // may come out as 0.99999 after the multiplication, and cutting it off would give 0.
    return qint64(std::llround(days * 86400.0));
}

QString CStudyReport::Duration(qint64 seconds, Unit minutes, bool bSeconds)
{
    QString out;
    // Days, hours, minutes and seconds, each taken from what the larger unit leaves. 90061 seconds
    // give 1, 1, 1 and 1, worded as 1天1小时1分1秒.
    const qint64 parts[] = {seconds / 86400, seconds % 86400 / 3600, seconds % 3600 / 60,
                            seconds % 60};
    const QString units[] = {u"天"_s, u"小时"_s, minutes == Fen ? u"分"_s : u"分钟"_s, u"秒"_s};
    // Parts that are zero are left out, so 3605 seconds read 1小时5秒. Without seconds, anything
    // under a minute gives an empty text, which callers replace with a space where the cell needs
    // one.
    for (int i = 0; i < (bSeconds ? 4 : 3); ++i)
        if (parts[i] > 0) out += QString::number(parts[i]) + units[i];
    return out;
}

QString CStudyReport::Length(qint64 seconds)
{
    QString out;
    if (seconds > 3600) out += u"%1小时"_s.arg(seconds / 3600);
    const qint64 rest = seconds % 3600;
    if (rest > 60) out += u"%1分钟"_s.arg(rest / 60);
    return out;
}

QString CStudyReport::VideoNumber(const QString& strFileName)
{
    const qsizetype first = strFileName.indexOf(u'.');
    const qsizetype last = strFileName.lastIndexOf(u'.');
    // The number lies between the first and the last dot, so "a.1.2.mp4" gives "1.2". A name with
    // fewer than two dots has none, and the result is empty.
    if (first < 0 || last <= first) return {};
    return strFileName.mid(first + 1, last - first - 1);
}

QString CStudyReport::TimeReport()
{
    CKM* km = Globals::m_pCurrentKM;
    // Without videos the listening and total columns are dropped. The heading, the rows, the blank
    // cells and the closing row all depend on this flag and must keep the same number of columns.
    const bool videos = !Globals::m_bNoVideo;
    QString html = pageStart(u"学习用时分析报告"_s) + summaryLines();
    html += section(u"时间分布"_s, 14) +
            u"<div style=\"overflow-y:auto; height:470px\">\r\n"
            "<table id=\"table\" width=\"730\" style=\"font-size:12pt; font-family:宋体\">\r\n"_s;
    html += videos ? u"<tr><th width=\"70\">章节</th><th width=\"100\">听课</th>"
                     "<th width=\"100\">练习</th><th width=\"100\">总计</th>"
                     "<th width=\"70\">考试</th><th width=\"100\">用时</th></tr>\r\n"_s
                   : u"<tr><th width=\"70\">章节</th><th width=\"100\">练习</th>"
                     "<th width=\"70\">考试</th><th width=\"100\">用时</th></tr>\r\n"_s;

    // These three functions tell readSpans where a sum belongs: they return the address of a field
    // in the record with that id, or null to skip the row.
    const auto videoSpan = [km](int zjid) -> qint64* {
        CZhangjie* zj = chapterById(km, zjid);
        return zj ? &zj->m_spanVideo : nullptr;
    };
    const auto exerSpan = [km](int zjid) -> qint64* {
        CZhangjie* zj = chapterById(km, zjid);
        return zj ? &zj->m_spanExer : nullptr;
    };
    const auto testSpan = [km](int id) -> qint64* {
        if (km)
            for (CTest* test : std::as_const(km->m_arrTest))
                if (test->m_nID == id) return &test->m_spanTest;
        return nullptr;
    };
    // The three queries have to run before the table is built, because the rows below print the
    // fields they fill.
    readSpans(u"select f_zjid, sum(%1) as diff from tb_op_video group by f_zjid"_s.arg(kSpan), {},
              u"f_zjid"_s, videoSpan);
    // Practice attempts only; a test's questions have operation ids of their own.
    readSpans(
        u"select f_zjid, sum(%1) as diff from tb_op_tm where f_opid like ? group by f_zjid"_s.arg(
            kSpan),
        {u"op%"_s}, u"f_zjid"_s, exerSpan);
    readSpans(u"select f_id, sum(%1) as diff from tb_op_test group by f_id"_s.arg(kSpan), {},
              u"f_id"_s, testSpan);

    qint64 videoTotal = 0, exerTotal = 0, testTotal = 0;
    // Without a course both counts are 0, and the table holds just its heading and the closing
    // row.
    const qsizetype chapters = km ? km->m_arrZhangjie.size() : 0;
    const qsizetype papers = km ? km->m_arrTest.size() : 0;
    // Chapters on the left and test papers on the right are separate lists that merely share rows.
    // With 12 chapters and 3 papers there are 12 rows, the last 9 of them with blank paper cells.
    for (qsizetype j = 0; j < qMax(chapters, papers); ++j) {
        html += u"<tr style=\"font-size:12pt; font-family:宋体\">"_s;
        if (j < chapters) {
            const CZhangjie* zj = km->m_arrZhangjie[j];
            videoTotal += zj->m_spanVideo;
            exerTotal += zj->m_spanExer;
            html += centredCell(u"第%1章"_s.arg(zj->m_nZjid));
            if (videos) html += centredCell(spanText(zj->m_spanVideo));
            html += centredCell(spanText(zj->m_spanExer));
            if (videos) html += centredCell(spanText(zj->m_spanVideo + zj->m_spanExer));
        } else {
            // Blanks for the chapter's cells: chapter, listening, practice and total, or only
            // chapter and practice without videos.
            html += centredCell(kNbsp).repeated(videos ? 4 : 2);
        }
        if (j < papers) {
            const CTest* test = km->m_arrTest[j];
            testTotal += test->m_spanTest;
            html +=
                centredCell(u"考卷%1"_s.arg(test->m_nID)) + centredCell(spanText(test->m_spanTest));
        } else {
            html += centredCell(kNbsp).repeated(2);
        }
        html += u"</tr>\r\n"_s;
    }

    const QString exer = orNbsp(Duration(exerTotal, Fenzhong, true));
    html += u"<tr style=\"font-size:12pt; font-family:宋体\">"_s + centredCell(u"合计"_s);
    if (videos)
        html += centredCell(spanText(videoTotal)) + centredCell(exer) +
                centredCell(spanText(videoTotal + exerTotal));
    else
        html += centredCell(exer);
    // The test number column has no sum, so an empty cell keeps the total of the tests under its
    // own heading.
    html += centredCell(QString()) + centredCell(spanText(testTotal)) + u"</tr>\r\n"_s;
    html += u"</table></div>\r\n"_s + kPageEnd;
    return html;
}

QString CStudyReport::ActivityReport()
{
    QString html = pageStart(u"学习活动记录"_s) + summaryLines();
    html += section(u"活动记录"_s, 14) + u"<div style=\"overflow-y:auto; height:400px\">\r\n"_s;

    // The logins are collected first, so the queries for each session run after this one has
    // finished, not inside its callback.
    QList<SessionRow> sessions;
    Globals::ReadSQL(u"select *, %1 as diff from tb_op_login order by f_start"_s.arg(kSpan), {},
                     [&](const CDbRow& row) {
                         SessionRow s;
                         s.session.m_strSessionID = row.Text(u"f_sessionid"_s);
                         // A text that is no time gives an invalid value, which toString later
                         // turns into an empty text.
                         s.session.m_tStart = parseTime(row.Text(u"f_start"_s));
                         s.session.m_tEnd = parseTime(row.Text(u"f_end"_s));
                         s.hasSpan = spanSeconds(row, u"diff"_s, &s.seconds);
                         sessions.append(s);
                     });

    const QString shortTime = u"MM-dd HH:mm"_s;
    for (qsizetype n = 0; n < sessions.size(); ++n) {
        const SessionRow& s = sessions[n];
        // The number shown is the place in order of start time, and it also makes the id of the
        // details div unique.
        const int i = int(n) + 1;
        const QString divId = u"action%1"_s.arg(i);
        const QString total = s.hasSpan ? Duration(s.seconds, Fenzhong, false) : QString();
        // The number is filled in first; the second arg call then takes the four places left, %2
        // to %5, in one pass.
        html += kRowTable +
                u"<td width=\"80\" align=\"center\">第%1次</td>"
                "<td width=\"300\" align=\"center\"><u>%2</u>&nbsp;至 &nbsp;<u>%3</u></td>"
                "<td width=\"230\">共计：&nbsp;<u>%4</u></td><td width=\"120\">%5</td>"
                "</tr></table>\r\n"_s.arg(i)
                    .arg(s.session.m_tStart.toString(shortTime),
                         s.session.m_tEnd.toString(shortTime), orNbsp(total), detailsLink(divId));
        html += u"<div id=\"%1\" style=\"display:none\">\r\n"_s.arg(divId);

        // Three queries fill one table in turn: videos, practice, tests. Rows are ordered by start
        // time within each kind, not across the kinds.
        ActivityTable table;
        const QVariantList id = {s.session.m_strSessionID};
        Globals::ReadSQL(
            u"select *, %1 as diff from tb_op_video where f_sessionid = ? order by f_start"_s.arg(
                kSpan),
            id, [&](const CDbRow& row) {
                // The file name is stored text and is escaped here, as ActivityTable::row does not
                // do it.
                table.row(u"听课%1（%2）"_s.arg(HtmlPage::escapeText(row.Text(u"f_filename"_s)),
                                                row.Int(u"f_result"_s) > 0 ? u"完成"_s : u"部分"_s),
                          row);
            });
        Globals::ReadSQL(
            u"select *, %1 as diff from tb_op_tm where f_sessionid = ? and f_opid "
            "like ? order by f_start"_s.arg(kSpan),
            {s.session.m_strSessionID, u"op%"_s}, [&](const CDbRow& row) {
                table.row(u"练习(%1.%2.%3)（%4）"_s.arg(row.Int(u"f_zjid"_s))
                              .arg(row.Int(u"f_zsdid"_s))
                              .arg(row.Int(u"f_id"_s))
                              .arg(row.Int(u"f_result"_s) > 0 ? u"正确"_s : u"错误"_s),
                          row);
            });
        Globals::ReadSQL(
            u"select *, %1 as diff from tb_op_test where f_sessionid = ? order by f_start"_s.arg(
                kSpan),
            id, [&](const CDbRow& row) {
                table.row(u"考试%1（得分:%2）"_s.arg(row.Int(u"f_id"_s)).arg(row.Int(u"f_score"_s)),
                          row);
            });
        // With no activity the div stays empty, but it is still written, since the row's link
        // refers to its id.
        html += table.close() + u"</div>\r\n"_s;
    }
    html += u"</div>\r\n"_s + kHideActionScript + kPageEnd;
    return html;
}

QString CStudyReport::ProgressReport(const CKM* km)
{
    QString html =
        pageStart(u"学习进度分析"_s) + u"<div style=\"overflow-y:auto; height:470px\">\r\n"_s;
    // An empty list stands in for a missing course. The loops over it then never run, so km is not
    // touched inside them and needs no further check there.
    const QList<CZhangjie*> chapters = km ? km->m_arrZhangjie : QList<CZhangjie*>();

    if (!Globals::m_bNoVideo) {
        html += section(u"学习环节：听课"_s, 12) + kRowTable +
                u"<th width=\"200\">章节</th><th width=\"150\">总节数/时长</th>"
                "<th width=\"150\">完成节数/时长</th><th width=\"150\">未完成节数/时长</th>"
                "<th width=\"60\"></th></tr></table>\r\n"_s;
        VideoCount all;
        for (qsizetype n = 0; n < chapters.size(); ++n) {
            const CZhangjie* zj = chapters[n];
            // The number shown is the chapter's place in the list, while videos and questions are
            // matched by m_nZjid; the two need not be equal.
            const int i = int(n) + 1;
            const QString divId = u"video%1"_s.arg(i);
            VideoCount count;
            // The detail rows are gathered while counting, because the summary row with the counts
            // has to come before them in the page.
            QString rows;
            for (const CVideo* v : std::as_const(km->m_arrVideo)) {
                if (v->m_nZjid != zj->m_nZjid) continue;
                count.add(*v);
                rows +=
                    u"<tr class=\"row\"><td align=\"center\" width=\"50\">%1</td>"
                    "<td align=\"center\" width=\"150\">%2</td>"
                    "<td align=\"left\" width=\"530\">%3</td></tr>\r\n"_s.arg(
                        videoPicture(v->m_nStatus),
                        HtmlPage::escapeText(VideoNumber(v->m_strFileName)),
                        HtmlPage::escapeText(v->m_strDesc));
            }
            all.add(count);
            // Each piece gets its values before the pieces are joined, so a percent sign in a
            // chapter name cannot disturb a later arg call.
            html +=
                kRowTable +
                u"<td width=\"200\">%1.%2</td>"_s.arg(i).arg(HtmlPage::escapeText(zj->m_strName)) +
                count.cells() +
                u"<td width=\"60\">%1</td></tr></table>\r\n"_s.arg(detailsLink(divId));
            html +=
                u"<div id=\"%1\" style=\"display:none\">"
                "<table id=\"tmtable\" class=\"detail\" width=\"730\"><tr>"
                "<th width=\"50\">状态</th><th width=\"150\">编号</th><th width=\"530\">内容</th>"
                "</tr>\r\n"_s.arg(divId) +
                rows + u"</table></div>\r\n"_s;
        }
        html += kRowTable + u"<td width=\"200\">合计</td>"_s + all.cells() +
                u"<td width=\"60\"></td></tr></table>\r\n"_s;
    }

    html += section(u"学习环节：练习"_s, 12) + kRowTable +
            u"<th width=\"200\">章节</th><th width=\"60\">总数</th><th width=\"60\">未做</th>"
            "<th width=\"60\">未完成</th><th width=\"60\">完成</th><th width=\"60\">掌握</th>"
            "<th width=\"60\"></th></tr></table>\r\n"_s;
    ExerCount all;
    for (qsizetype n = 0; n < chapters.size(); ++n) {
        const CZhangjie* zj = chapters[n];
        const int i = int(n) + 1;
        // The prefix differs from that of the video list; with equal ids, hideaction would open
        // the first div of that id for both lists.
        const QString divId = u"exer%1"_s.arg(i);
        ExerCount count;
        // The counts come from the chapter's own tree of points and questions, while the rows
        // below come from the global question list, filtered by chapter number.
        for (const CZSD* zsd : zj->m_arrZSD)
            for (const CTM* tm : zsd->m_arrTM) count.add(tm->m_nStatus);
        all.add(count);
        html += kRowTable +
                u"<td width=\"200\">%1.%2</td>"_s.arg(i).arg(HtmlPage::escapeText(zj->m_strName)) +
                count.cells() +
                u"<td width=\"60\">%1</td></tr></table>\r\n"_s.arg(detailsLink(divId));
        html +=
            u"<div id=\"%1\" style=\"display:none\">"
            "<table id=\"tmtable\" class=\"detail\" width=\"730\">\r\n"_s.arg(divId);
        for (const CTM* tm : std::as_const(Globals::m_arrTM)) {
            if (tm->m_nZjid != zj->m_nZjid) continue;
            // A question may have no point attached; its tooltip is then empty.
            const QString zsdDesc = tm->m_pZSD ? tm->m_pZSD->m_strDesc : QString();
            // The id fills both places marked %1, and the five texts follow in one pass. The
            // tooltip text stands inside quotes and so is escaped as an attribute, the others as
            // plain text.
            html +=
                u"<tr id=\"%1\"><td align=\"center\" width=\"50\">%2</td>"
                "<td align=\"center\" width=\"60\">%3</td>"
                "<td align=\"center\" width=\"150\"><SPAN title=\"%4\">%5</SPAN></td>"
                "<td align=\"left\" class=\"row\" id=\"%1\">%6</td></tr>\r\n"_s.arg(tm->m_nID)
                    .arg(questionPicture(tm->m_nStatus), HtmlPage::escapeText(tm->m_strNo),
                         HtmlPage::escapeAttribute(zsdDesc), HtmlPage::escapeText(tm->m_strZsdDesc),
                         HtmlPage::escapeText(tm->m_strTmDesc));
        }
        html += u"</table></div><br>\r\n"_s;
    }
    html += kRowTable + u"<td width=\"200\">合计</td>"_s + all.cells() +
            u"<td width=\"60\"></td></tr></table>\r\n"_s;

    html += section(u"学习环节：考试"_s, 12) +
            u"<table id=\"examtable\" width=\"550\" cellpadding=\"0\" cellspacing=\"0\">\r\n"
            "<tr><th align=\"center\" width=\"50\" class=\"thl\">状态</th>"
            "<th align=\"center\" width=\"100\">编号</th>"
            "<th align=\"center\" width=\"100\">上次得分</th>"
            "<th align=\"center\" width=\"200\">上次考试时间</th>"
            "<th align=\"center\" width=\"100\">上次用时</th></tr>\r\n"_s;
    // CExamDlg supplies the finished rows for this table; without a course only the heading is
    // left.
    if (km)
        for (const CTest* test : std::as_const(km->m_arrTest))
            html += CExamDlg::PaperRow(*test, true);
    // Closes the test table and the scrolling div opened at the top. The script may come last,
    // since it is needed only when a link is clicked.
    html += u"</table></div>\r\n"_s + kHideActionScript + kPageEnd;
    return html;
}
