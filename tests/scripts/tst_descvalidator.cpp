/*
 * Checks the validator by starting from one sound description and changing a single passage at a
 * time. The data tables give the passage and its replacement; the test functions substitute it,
 * parse the text and hand the result to the validator. A changed text must give either no problem
 * or problems of one expected kind. The stored library is held to the same standard, and the last
 * test plugs a temporary stem resolver into the chrome catalog, which is shared state and has to
 * be reset afterwards.
 */
#include <QtTest>

#include "TestMain.h"
#include "scripts/CChromeCatalog.h"
#include "scripts/CDescLibrary.h"
#include "scripts/CDescParser.h"
#include "scripts/CDescValidator.h"

using Fault = CDescValidator::Fault;
// Declares the enum to Qt's type system so that it can serve as a test data column.
Q_DECLARE_METATYPE(CDescValidator::Fault)

namespace {

// A sound question to break one way at a time: a menu item, a region, a
// context menu, a key, an image button with conditions, a scroll bar that jumps.
const char* kSound = R"(
question 1009 a sound question
steps 1-4
frame 1
    main menu at (28, 27)
    build drop-down 03
    blink item 03·05, title 03
    left-down closes then rows
frame 2
    edit A (290, 238, 330, 251) auto-scroll "0.8"
    combo D (355, 283, 416, 352) items "行", "磅" initial 0
    check (589, 528, 599, 538) ticked
    image btn_ok at (281, 357)
frame 3
    scroll (775, 165, 792, 495) range 0-10 position 0
getter CMenu_RuvoMain: frame 1 always
| 1 | 1 | click item 03·05 | |
| 1 | 2 | left-down | x 776–798, y 1–24 |
| 1 | 3 | right-down, context menu 272, command 32792 ("关闭") | x 16–728, y 1–23 |
| 2 | 1 | click btn_ok | if A = "2" and D = 1 and check not ticked |
| 2 | 2 | key Ctrl+S | |
| 3 | 1 | scroll >= 3, record frame 3, jump 5 | |
| 4 | 1 | left-down | x 0–799, y 0–599 |
)";

QList<CDescValidator::Problem> validate(const QString& text)
{
    QList<CDescParser::Error> errors;
    const QList<CQuestionDesc> descs =
        CDescParser::parse(text, QStringLiteral("test.txt"), &errors);
    // Parse errors go to the test log, and a text that has them is not passed to the validator.
    for (const CDescParser::Error& e : errors) qWarning() << e.toString();
    if (!errors.isEmpty()) return {};
    return CDescValidator::checkAll(descs);
}

// One problem per line, for the message of a failed check.
QString dump(const QList<CDescValidator::Problem>& problems)
{
    QStringList out;
    for (const CDescValidator::Problem& p : problems) out.append(p.toString());
    return out.join(u'\n');
}

}  // namespace

class TestDescValidator : public QObject {
    Q_OBJECT
private slots:
    void everyDescriptionIsSound();
    void soundExampleHasNoFault();
    void soundVariants_data();
    void soundVariants();
    void faults_data();
    void faults();
    void deliberateMethodGap();
    void stemsCheckedAgainstTheChrome();
};

void TestDescValidator::everyDescriptionIsSound()
{
    QStringList errors;
    for (const CDescParser::Error& e : CDescLibrary::errors()) errors.append(e.toString());
    // Parse errors are checked first, so that a later failure points at a description's content
    // and not at its syntax.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    const QList<CDescValidator::Problem> problems = CDescValidator::checkAll(CDescLibrary::all());
    QVERIFY2(problems.isEmpty(), qPrintable(dump(problems)));

    for (int n = 1001; n <= 1008; ++n) {
        const CQuestionDesc* d = CDescLibrary::find(n);
        // These eight must be written out with rows; a frame-only entry would satisfy the
        // validator but not this check.
        QVERIFY2(d && !d->frameOnly && !d->rows.isEmpty(), qPrintable(QString::number(n)));
    }
    for (int n : {1086, 1089, 1115, 1137, 1196, 1217, 1264, 1290, 1294, 1336, 1400}) {
        const CQuestionDesc* d = CDescLibrary::find(n);
        // Samples of the frame-only questions, among them 1400, the last number allowed.
        QVERIFY2(d && d->frameOnly && d->rows.isEmpty(), qPrintable(QString::number(n)));
    }
}

void TestDescValidator::soundExampleHasNoFault()
{
    const QList<CDescValidator::Problem> problems = validate(QString::fromUtf8(kSound));
    QVERIFY2(problems.isEmpty(), qPrintable(dump(problems)));
}

void TestDescValidator::faults_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Fault>("fault");

    // The largest x is 799, as in the sound text's full-frame region, so 800 is just one too far.
    QTest::newRow("region right of the frame") << "x 776–798, y 1–24"
                                               << "x 776–800, y 1–24" << Fault::Outside;
    // Both values lie inside the frame; it is their order that makes the region faulty.
    QTest::newRow("region upside down") << "x 776–798, y 1–24"
                                        << "x 776–798, y 24–1" << Fault::Outside;
    QTest::newRow("widget below the frame") << "(775, 165, 792, 495)"
                                            << "(775, 165, 792, 601)" << Fault::Outside;
    QTest::newRow("fixed menu point outside") << "(\"关闭\")"
                                              << "(\"关闭\") at (583, 600)" << Fault::Outside;
    QTest::newRow("fixed menu corner outside") << "(\"关闭\")"
                                               << "(\"关闭\") corner (800, 125)" << Fault::Outside;
    // Frame 3 lies within steps 1-4 and loses its only row.
    QTest::newRow("a frame without a step") << "| 3 | 1 | scroll >= 3, record frame 3, jump 5 | |\n"
                                            << "" << Fault::StepGap;
    QTest::newRow("steps line too long") << "steps 1-4"
                                         << "steps 1-5" << Fault::StepGap;
    // With steps 1-4 the closing frame is 5, so a jump to 5 is allowed and 6 is the first that is
    // not.
    QTest::newRow("jump past the last frame") << "jump 5"
                                              << "jump 6" << Fault::Jump;
    QTest::newRow("jump to its own frame") << "jump 5"
                                           << "jump 3" << Fault::Jump;
    // Frame 5 exists as the closing frame, but it has no step to record.
    QTest::newRow("record a frame without a step") << "record frame 3"
                                                   << "record frame 5" << Fault::Jump;
    // The methods on frame 1 become 1, 2 and 4.
    QTest::newRow("method gap") << "| 1 | 3 | right-down"
                                << "| 1 | 4 | right-down" << Fault::MethodGap;
    QTest::newRow("unknown image button") << "click btn_ok"
                                          << "click btn_cancel" << Fault::Unresolved;
    QTest::newRow("unknown widget in a condition") << "and D = 1"
                                                   << "and E = 1" << Fault::Unresolved;
    QTest::newRow("menu item on a frame without a menu")
        << "| 4 | 1 | left-down | x 0–799, y 0–599 |"
        << "| 4 | 1 | click item 03·05 |" << Fault::Unresolved;
    QTest::newRow("unknown builder") << "build drop-down 03"
                                     << "build drop-down 10" << Fault::Unresolved;
    // The menu is still placed and clicked, so its class needs a getter line.
    QTest::newRow("missing getter") << "getter CMenu_RuvoMain: frame 1 always"
                                    << "" << Fault::Unresolved;
    // The menu is placed on frame 1 only; a getter answering with frame 2 finds none there.
    QTest::newRow("getter of a frame without the menu") << "frame 1 always"
                                                        << "frame 2 always" << Fault::Unresolved;
    // The owner is known, but the stem belongs to another toolbar's pictures, so this is a stem
    // fault and not an unresolved name.
    QTest::newRow("stem of another toolbar")
        << "click item 03·05"
        << "click gjl_general\\btn_01_16 of CMenu_RuvoMain" << Fault::Stem;
    QTest::newRow("malformed menu stem") << "blink item 03·05"
                                         << "blink menu_ruvomain\\btn_3_5" << Fault::Stem;
    // 33694 is a real command, but of menu 274 and not of 272.
    QTest::newRow("command missing from its menu") << "command 32792"
                                                   << "command 33694" << Fault::ContextMenu;
    QTest::newRow("unknown menu") << "context menu 272"
                                  << "context menu 296" << Fault::ContextMenu;
    QTest::newRow("caption of another command") << "(\"关闭\")"
                                                << "(\"还原\")" << Fault::ContextMenu;
    // The new values equal the widgets' starting state: text "0.8", selection 0 and a ticked box.
    // The conditions would hold before the candidate did anything.
    QTest::newRow("text already there")
        << "A = \"2\" and D = 1 and check not ticked"
        << "A = \"0.8\" and D = 0 and check ticked" << Fault::InitialState;
    // The row asks for a position of at least 3, which the bar would then have from the start.
    QTest::newRow("scroll position already reached") << "position 0"
                                                     << "position 3" << Fault::InitialState;
    // Two items allow the indices 0 and 1.
    QTest::newRow("selection out of the items") << "D = 1"
                                                << "D = 2" << Fault::Mismatch;
    QTest::newRow("change on a combo box") << "| 2 | 2 | key Ctrl+S | |"
                                           << "| 2 | 2 | change D | |" << Fault::Mismatch;
    // The second row of frame 1 is a left-down. When that slot closes without "then rows", the row
    // could not be reached.
    QTest::newRow("rows behind a close-only slot") << "left-down closes then rows"
                                                   << "left-down closes" << Fault::Mismatch;
    // The top edge 581 is still inside the frame, but the closed box does not fit below it. The
    // list that drops down is not what is measured.
    QTest::newRow("combo box's closed box below the frame")
        << "(355, 283, 416, 352)"
        << "(355, 581, 416, 700)" << Fault::Outside;
    // Index 1 is the second item, while the note quotes the first.
    QTest::newRow("item's note of another item") << "and D = 1"
                                                 << "and D = 1 (\"行\")" << Fault::Mismatch;
    QTest::newRow("a modifier held and up") << "key Ctrl+S"
                                            << "key Ctrl+S without Ctrl" << Fault::Mismatch;
    QTest::newRow("a modifier up on a click") << "click btn_ok"
                                              << "click btn_ok without Shift" << Fault::Mismatch;
    QTest::newRow("a late key row") << "key Ctrl+S"
                                    << "key Ctrl+S, also after leaving" << Fault::Mismatch;
    // The same number appears once as frame-only and once with steps.
    QTest::newRow("described twice")
        << "question 1009 a sound question"
        << "frame-only 1009\nquestion 1009 a sound question" << Fault::Number;
}

void TestDescValidator::soundVariants_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The rectangle ends at 604, below the frame, but that includes the dropped list; the closed
    // box near 365 fits.
    QTest::newRow("combo box whose list drops below the frame") << "(355, 283, 416, 352)"
                                                                << "(509, 365, 549, 604)";
    QTest::newRow("selection with its item's text") << "and D = 1"
                                                    << "and D = 1 (\"磅\")";
    QTest::newRow("a modifier that must be up") << "key Ctrl+S"
                                                << "key Ctrl+S without Shift+Alt";
    // A scroll row may arrive late; the same words on a key row are a fault.
    QTest::newRow("a late scroll notification") << "record frame 3, jump 5"
                                                << "record frame 3, jump 5, also after leaving";
    // One row is replaced by two, numbered 2 and 3, so the methods stay without a gap.
    QTest::newRow("key state rows") << "| 2 | 2 | key Ctrl+S | |"
                                    << "| 2 | 2 | key Enter (state) | |\n"
                                       "| 2 | 3 | key F5 (code and state) | |";
}

void TestDescValidator::soundVariants()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QString text = QString::fromUtf8(kSound);
    // Guards the tables against changes to the sound text: a passage that is no longer there fails
    // the test instead of leaving the text as it was.
    QVERIFY2(text.contains(from), qPrintable(from));
    // Only the first occurrence is replaced, so a passage has to be unique or come first.
    text.replace(text.indexOf(from), from.size(), to);
    const QList<CDescValidator::Problem> problems = validate(text);
    QVERIFY2(problems.isEmpty(), qPrintable(dump(problems)));
}

void TestDescValidator::faults()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(Fault, fault);
    QString text = QString::fromUtf8(kSound);
    QVERIFY2(text.contains(from), qPrintable(from));
    text.replace(text.indexOf(from), from.size(), to);
    const QList<CDescValidator::Problem> problems = validate(text);
    QVERIFY2(!problems.isEmpty(), "no fault found");
    // Further problems are allowed only if they are of the same kind, and each has to point at a
    // line.
    for (const CDescValidator::Problem& p : problems)
        QVERIFY2(p.fault == fault && p.line > 0, qPrintable(dump(problems)));
}

void TestDescValidator::deliberateMethodGap()
{
    // Question 1130's frame 5 records methods 1 and 3 only; any other gap is a fault.
    const QString text = QStringLiteral(
        "question %1 gap\nsteps 1\n| 1 | 1 | left-down | x 1-2, y 1-2 |\n| 1 | 3 | key Ctrl+Z |\n");
    // The same gap in a neighbouring question gives exactly one problem.
    QCOMPARE(validate(text.arg(1131)).size(), 1);
    const QString q1130 = QStringLiteral(
        "question 1130 gap\nsteps 1-5\n| 1 | 1 | left-down | x 1-2, y 1-2 |\n| 2 | 1 | left-down | "
        "x 1-2, y 1-2 |\n"
        "| 3 | 1 | left-down | x 1-2, y 1-2 |\n| 4 | 1 | left-down | x 1-2, y 1-2 |\n"
        "| 5 | 1 | left-down | x 1-2, y 1-2 |\n| 5 | 3 | key Ctrl+Z |\n");
    QVERIFY2(validate(q1130).isEmpty(), qPrintable(dump(validate(q1130))));
    // With method 3 moved to frame 4 the gap is a fault again, so the exception covers frame 5 and
    // not the whole question. The replacement works on a copy because replace changes its string
    // in place.
    QVERIFY(!validate(QString(q1130).replace(QStringLiteral("| 5 | 3"), QStringLiteral("| 4 | 3")))
                 .isEmpty());
}

void TestDescValidator::stemsCheckedAgainstTheChrome()
{
    // Once the chrome can say which buttons it builds, the validator asks it.
    CChromeCatalog::setStemResolver([](const QString& cls, const QString& stem) {
        // Refuses one button of the main menu and accepts everything else. The sound text uses it
        // both for blinking and in a click.
        return cls != QLatin1String("CMenu_RuvoMain") ||
               stem != QLatin1String("menu_ruvomain\\btn_03_05");
    });
    const QList<CDescValidator::Problem> problems = validate(QString::fromUtf8(kSound));
    // Reset before the checks, because a failed check returns at once and would leave the resolver
    // in place for later validations.
    CChromeCatalog::setStemResolver(nullptr);
    QVERIFY(!problems.isEmpty());
    for (const CDescValidator::Problem& p : problems) QCOMPARE(p.fault, Fault::Stem);
    // The same text is sound again, so the refusal came from the resolver alone and no answer was
    // kept from it.
    QVERIFY(validate(QString::fromUtf8(kSound)).isEmpty());
}

QUILLON_TEST_APPLESS_MAIN(TestDescValidator)
#include "tst_descvalidator.moc"
