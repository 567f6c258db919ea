/*
 * Builds the text of a demo course as tagged records, one per line, and returns it encoded through
 * Gbk. Text() drives the work: it writes the subject, then chapters, points, questions, videos and
 * test papers, taking them from fixed tables and from rules computed on the question number.
 * Chapters, points and questions are tied together by number alone, so a change in one table must
 * be matched in the others. The tables are function-local statics built on first use, so callers
 * need no set-up order.
 */
#include "demodata/CCourseWriter.h"

#include <QHash>

#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "scripts/CDescLibrary.h"

using namespace Qt::StringLiterals;

const QList<CCourseWriter::Chapter>& CCourseWriter::Chapters()
{
    static const QList<Chapter> chapters = {
        {1, u"基本操作、文件与文本编辑"_s},
        {2, u"幻灯片、背景与绘图"_s},
        {3, u"对象、表格与插入"_s},
        {4, u"动画、链接、放映与输出"_s},
    };
    return chapters;
}

const QList<CCourseWriter::Point>& CCourseWriter::Points()
{
    // Built once and then constant, so the references that PointOf() hands out stay valid.
    static const QList<Point> points = [] {
        // Each row holds chapter, first question number and name. A point runs up to the question
        // before the next row's first, so the rows must stay in ascending order of that number.
        const QList<std::tuple<int, int, const char16_t*>> table = {
            {1, 1001, u"启动与退出、工具栏和任务窗格"},
            {1, 1009, u"任务窗格设置、显示比例、标尺和网格"},
            {1, 1018, u"帮助、视图和备注"},
            {1, 1025, u"设计模板与根据模板新建演示文稿"},
            {1, 1033, u"保存和打开演示文稿"},
            {1, 1042, u"关闭文件、文件密码和文档属性"},
            {1, 1049, u"新幻灯片、幻灯片版式和占位符文本"},
            {1, 1058, u"字体、字体颜色和格式工具栏"},
            {1, 1068, u"剪切、复制和粘贴"},
            {1, 1075, u"查找、替换、撤消和删除"},
            {1, 1082, u"项目符号和编号"},
            {1, 1092, u"段落间距、对齐和拖动操作"},
            {1, 1099, u"页眉和页脚"},
            {2, 1106, u"插入和删除幻灯片"},
            {2, 1113, u"复制、移动幻灯片和幻灯片版式"},
            {2, 1122, u"设计模板和配色方案"},
            {2, 1131, u"背景颜色和填充效果"},
            {2, 1136, u"背景纹理、图案和图片"},
            {2, 1143, u"幻灯片母版和设计"},
            {2, 1152, u"拖动绘制自选图形"},
            {2, 1162, u"自选图形的填充和线条"},
            {2, 1166, u"在对象格式对话框中输入数值"},
            {2, 1171, u"绘图工具栏的阴影、三维和填充颜色"},
            {2, 1183, u"绘图菜单和对象快捷菜单"},
            {2, 1194, u"文本对象、显示比例和格式对话框"},
            {3, 1201, u"移动、剪切和粘贴对象"},
            {3, 1204, u"艺术字工具栏"},
            {3, 1211, u"对象格式：填充、线条和尺寸"},
            {3, 1216, u"阴影和三维样式、剪贴画和图片"},
            {3, 1225, u"图片格式、绘图命令和文本框"},
            {3, 1231, u"删除对象、字体、填充效果、线条、尺寸和位置"},
            {3, 1239, u"文本框格式、工具栏、插入表格和版式"},
            {3, 1247, u"表格编辑：行、列、单元格、边框和填充"},
            {3, 1256, u"插入菜单的文件对话框"},
            {3, 1268, u"动画方案"},
            {4, 1273, u"自定义动画：添加效果"},
            {4, 1279, u"自定义动画：效果选项、计时和删除"},
            {4, 1284, u"幻灯片切换"},
            {4, 1289, u"动作按钮和动作设置"},
            {4, 1298, u"超链接"},
            {4, 1304, u"幻灯片放映"},
            {4, 1312, u"自定义放映"},
            {4, 1318, u"设置放映方式和页面设置"},
            {4, 1324, u"打印、打印机属性和打印预览"},
            {4, 1333, u"备注页眉页脚和常规选项"},
            {4, 1336, u"综合操作演示"},
        };
        QList<Point> out;
        // The id is the row's position counted from 1, so inserting a row renumbers the points
        // after it.
        for (const auto& [chapter, first, name] : table)
            out.append(Point{chapter, int(out.size()) + 1, first, QString::fromUtf16(name)});
        return out;
    }();
    return points;
}

const QList<CCourseWriter::Video>& CCourseWriter::Videos()
{
    static const QList<Video> videos = {
        {1, u"lesson.1-1.avi"_s, 6, u"启动和退出云帆讲台"_s},
        {1, u"lesson.1-2.avi"_s, 6, u"保存和打开演示文稿"_s},
        {2, u"lesson.2-1.avi"_s, 6, u"插入和删除幻灯片"_s},
        {2, u"lesson.2-2.avi"_s, 6, u"绘制自选图形"_s},
        {3, u"lesson.3-1.avi"_s, 6, u"插入和编辑表格"_s},
        {4, u"lesson.4-1.avi"_s, 6, u"设置幻灯片切换"_s},
    };
    return videos;
}

// Keeps the last point that starts at or before the number: 1008 still falls to point 1, while
// 1009 moves on to point 2. A number below the first row yields the first point, and one past the
// last row's start yields the last.
const CCourseWriter::Point& CCourseWriter::PointOf(int number)
{
    const QList<Point>& points = Points();
    const Point* found = &points.first();
    for (const Point& p : points)
        if (p.first <= number) found = &p;
    return *found;
}

QString CCourseWriter::Requirement(int number)
{
    // Topics of the described questions, as the learner is given them.
    static const QHash<int, QString> topics = {
        {1001, u"通过“开始”菜单启动云帆讲台。"_s},
        {1002, u"通过桌面上的图标启动云帆讲台。"_s},
        {1003, u"退出云帆讲台。"_s},
        {1004, u"使用键盘退出云帆讲台。"_s},
        {1005, u"隐藏“格式”工具栏，然后显示“阴影设置”工具栏。"_s},
        {1006, u"显示“三维设置”工具栏，然后隐藏“常用”工具栏。"_s},
        {1007, u"显示“绘图”工具栏。"_s},
        {1008, u"显示任务窗格，然后隐藏标尺。"_s},
    };
    // The hand-written topics win over the sentences generated from the point name below.
    if (topics.contains(number)) return topics.value(number);
    const Point& p = PointOf(number);
    const CQuestionDesc* d = CDescLibrary::find(number);
    // A question without a description, or with one that is not frame-only, gets the general
    // wording at the end.
    if (d && d->frameOnly)
        return QString(u"观看第 %1 题的操作演示：%2。"_s).arg(number).arg(p.name);
    return QString(u"按要求完成第 %1 题的操作：%2。"_s).arg(number).arg(p.name);
}

QList<int> CCourseWriter::Paper(int paper)
{
    // Ten questions apart, so that every paper spans the four chapters; 10 and
    // the 400 questions share no factor with the slot count, so no question repeats.
    QList<int> out;
    // Each paper starts three questions after the previous one, and the modulo wraps past kLast
    // back to kFirst. Paper 2 with k = 1 gives offset 3 + 10 = 13, so kFirst + 13. Papers count
    // from 1; paper 0 would begin at kFirst - 3.
    for (int k = 0; k < kPaperSize; ++k)
        out << kFirst + ((paper - 1) * 3 + k * 10) % (kLast - kFirst + 1);
    return out;
}

QString CCourseWriter::SubjectName()
{
    return Globals::GetModuleTitle();
}

QByteArray CCourseWriter::Text()
{
    QStringList lines;
    // The id 1 given here is the kmid that the other records refer to.
    lines << QString(u"<type:km><id:1><name:%1><version:1>"_s).arg(SubjectName());
    for (const Chapter& c : Chapters())
        lines << QString(u"<type:zj><kmid:1><zjid:%1><name:%2>"_s).arg(c.id).arg(c.name);
    // The require value cycles with the id through 2, 3, 1.
    for (const Point& p : Points())
        lines << QString(u"<type:zsd><kmid:1><zjid:%1><id:%2><require:%3><desc:%4>"_s)
                     .arg(p.chapter)
                     .arg(p.id)
                     .arg(p.id % 3 + 1)
                     .arg(p.name);
    // The question's chapter comes from its point, so the two cannot disagree. The diff value
    // cycles through 1 to 3: 1001 leaves remainder 2 and gets 3, 1002 gets 1. Name and requirement
    // go into one arg() call, so a percent marker inside the name would not be replaced by the
    // requirement.
    for (int n = kFirst; n <= kLast; ++n) {
        const Point& p = PointOf(n);
        lines << QString(
                     u"<type:tm><tmid:%1><kmid:1><zjid:%2><zsdid:%3><diff:%4><disabled:1>"
                     u"<jifen:5><zsddesc:%5><tmdesc:%6>"_s)
                     .arg(n)
                     .arg(p.chapter)
                     .arg(p.id)
                     .arg(n % 3 + 1)
                     .arg(p.name, Requirement(n));
    }
    for (const Video& v : Videos())
        lines << QString(
                     u"<type:video><kmid:1><zjid:%1><filename:%2><length:%3><jifen:2>"
                     u"<desc:%4>"_s)
                     .arg(v.chapter)
                     .arg(v.file)
                     .arg(v.length)
                     .arg(v.desc);
    // Papers and the positions within them are both written counting from 1, hence k + 1.
    for (int t = 1; t <= kPapers; ++t) {
        const QList<int> questions = Paper(t);
        for (int k = 0; k < questions.size(); ++k)
            lines << QString(u"<type:test><kmid:1><testid:%1><tmindex:%2><tmid:%3>"_s)
                         .arg(t)
                         .arg(k + 1)
                         .arg(questions[k]);
    }
    // The extra line break ends the last record like the others. Encoding happens once, after all
    // text is joined.
    return Gbk::encode(lines.join(u"\r\n"_s) + u"\r\n"_s);
}
