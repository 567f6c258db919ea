/*
 * Runs one question from pack to finish: it unpacks the pictures, builds a hidden window for each
 * frame description, then shows one frame at a time and records the steps taken. Stepping goes
 * through Show, which leaves the old frame, sets up the new one at most once and ends in
 * ApplyProgressRules. The descriptions in m_arrFrames and the pack's pictures must be in place
 * before CreateFrames. SaveMethod flags hint lines as used, and these flags decide the result
 * given on the last frame. The static functions act on Globals::m_pCurrentFrameMgr and do nothing
 * when no script runs.
 */
#include "CFrameMgr.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <utility>

#include "data/CAppSession.h"
#include "data/CDbRow.h"
#include "data/CExtractFiles.h"
#include "data/CKM.h"
#include "data/CProgressDb.h"
#include "data/CProgressStore.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "engine/CFinishDlg.h"
#include "engine/CFrame.h"
#include "engine/CFrameFile.h"
#include "engine/CFrameInfo.h"
#include "engine/CHelpDlg.h"
#include "engine/CHelpLine.h"
#include "engine/CRunObject.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Clock.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"
#include "platform/base/WriteTarget.h"
#include "platform/ui/FontMapper.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

using namespace Qt::StringLiterals;

namespace {

// Position of the finish panel inside the last frame, which is its parent.
constexpr int kFinishX = 200;
constexpr int kFinishY = 200;
const QString kFinishPicture = u"menu_smenu\\bk_finish.jpg"_s;

}  // namespace

CFrameMgr::CFrameMgr()
{
    // The forwarder is static and looks up the running script at each key, so it may stay
    // installed after this object is gone.
    KeyRouter::SetForwarder(&CFrameMgr::ForwardKey);
    m_font = std::make_unique<QFont>(FontMapper::Font(u"宋体"_s, 12, 300));
    Globals::m_pFont = m_font.get();
}

CFrameMgr::~CFrameMgr()
{
    *m_pAlive = false;
    // A script built before this one is deleted has put its own font here; clearing without the
    // comparison would take it from the newer run.
    if (Globals::m_pFont == m_font.get()) Globals::m_pFont = nullptr;
    m_font.reset();
    // The member is emptied before the deletes, so a destructor that reaches this list again does
    // not change the one being walked.
    const QList<QPointer<QWidget>> overlays = std::exchange(m_arrOverlays, {});
    for (const QPointer<QWidget>& w : overlays) delete w.data();
    // Deleting a window deletes its child windows with it; their guards are
    // then empty and they are skipped.
    const QList<QPointer<QWidget>> windows = std::exchange(m_arrWindows, {});
    for (const QPointer<QWidget>& w : windows) delete w.data();
    // Objects go after the windows because a frame refers to its CFrameInfo, which is one of these
    // objects.
    const QList<CRunObject*> objects = std::exchange(m_arrObjects, {});
    for (CRunObject* o : objects) delete o;
    // These pointers named objects that are already deleted, so the list is cleared and nothing in
    // it is deleted again.
    m_arrFrames.clear();
    FreeImages();
}

void CFrameMgr::SetupFrame(int) {}

void CFrameMgr::ReservedHook() {}

void CFrameMgr::RegisterWindow(QWidget* pWnd)
{
    if (Globals::m_pCurrentFrameMgr) Globals::m_pCurrentFrameMgr->m_arrWindows.append(pWnd);
}

void CFrameMgr::WatchOverlay(QWidget* pOverlay)
{
    CFrameMgr* run = Globals::m_pCurrentFrameMgr;
    if (!run) return;
    // Overlays delete themselves and leave empty guards behind; dropping those here keeps the list
    // short in a run with many drags.
    run->m_arrOverlays.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    run->m_arrOverlays.append(pOverlay);
}

void CFrameMgr::ForwardKey(int nChar)
{
    CFrameMgr* run = Globals::m_pCurrentFrameMgr;
    if (run && run->m_pfnOnKeyDown) run->m_pfnOnKeyDown(nChar, 0, 0);
}

// --- Stepping ---------------------------------------------------------------

CFrame* CFrameMgr::GetCurrentFrameWnd() const
{
    // The number can be 0 before the run starts, or past the end, because Show stores what it is
    // given.
    if (m_nCurFrame < 1 || m_nCurFrame > m_arrFrames.size()) return nullptr;
    return m_arrFrames[m_nCurFrame - 1]->m_pFrame;
}

// The caller must have checked n against the frames: the index n - 1 is used as it comes.
void CFrameMgr::LeaveFrame(int n)
{
    CFrame* frame = m_arrFrames[n - 1]->m_pFrame;
    if (!frame) return;
    frame->PutHintAway();
    frame->hide();
}

void CFrameMgr::ShowFrame(int n)
{
    Show(n, true);
}

void CFrameMgr::ShowFirstFrameAfterDemonstration()
{
    // With true the record's status goes back to -1; with false the status given on the last frame
    // stays.
    Show(1, HasSteps());
}

void CFrameMgr::Show(int n, bool bNewAttempt)
{
    if (m_nCurFrame >= 1 && m_nCurFrame <= m_arrFrames.size()) LeaveFrame(m_nCurFrame);
    // Stored before the range check. With 5 frames, ShowFrame(6) hides the current one and shows
    // none; PrevFrame then leads back to frame 5.
    m_nCurFrame = n;
    if (n < 1 || n > m_arrFrames.size()) return;

    CFrameInfo* info = m_arrFrames[n - 1];
    CFrame* frame = info->m_pFrame;
    if (!frame) return;
    frame->show();
    // Set before SetupFrame and the progress rules, since ApplyProgressRules takes the frame for
    // the automatic hint from here.
    Globals::m_pCurrentFrame = frame;
    // Coming back to a frame skips this block, so its controls are not installed a second time.
    // Popups are placed after SetupFrame, which may have added some.
    if (!info->m_bSetup) {
        SetupFrame(n);
        CFrame::RepositionPopups(frame);
        info->m_bSetup = 1;
    }
    ApplyProgressRules(n, bNewAttempt);
}

bool CFrameMgr::IsMastered() const
{
    // The last frame is left out: with 4 frames, indexes 0 to 2 are checked. One unused hint line
    // is enough for false, while frames without lines do not count against the learner. Lines used
    // in earlier runs count too, because CreateFrames flags them.
    for (qsizetype i = 0; i + 1 < m_arrFrames.size(); ++i)
        for (const CHelpLine* line : std::as_const(m_arrFrames[i]->m_helpInfo.m_arrLines))
            if (!line->m_bUsed) return false;
    return true;
}

void CFrameMgr::ApplyProgressRules(int n, bool bNewAttempt)
{
    const int count = int(m_arrFrames.size());
    // The last frame is tested first, so a question with a single frame gets 2 or 1 at once and
    // not the -1 of a new attempt.
    if (m_pTM && n == count) {
        m_pTM->m_nStatus = IsMastered() ? 2 : 1;
        m_pTM->m_bChanged = 1;
    } else if (m_pTM && n == 1 && bNewAttempt) {
        m_pTM->m_nStatus = -1;
        m_pTM->m_bChanged = 1;
    }

    if (n == count) {
        if (m_pTM) {
            if (m_bTestMode)
                m_pTM->m_bDoneInTest = 1;
            else
                ++m_pTM->m_nPracticeCount;
        }
        CFrame* frame = m_arrFrames[n - 1]->m_pFrame;
        if (!m_bTestMode && frame && frame->m_pFinishDlg) frame->m_pFinishDlg->show();
        // Posted: the host may delete this script, which must not happen
        // inside the callback that advanced here.
        if (m_pOwner) Window::PostMessage(m_pOwner, WM_QUESTION_FINISHED, 0, 0);
        return;
    }

    CFrame* frame = Globals::m_pCurrentFrame;
    if (!m_bAutoHelp || !frame) return;
    frame->OnBeforeShowHint();
    frame->CreateHintDlg();
    if (frame->m_pHintDlg) frame->StartHint();
}

void CFrameMgr::NextFrame()
{
    // Before the run starts the current number is 0, so this shows frame 1 if there is one.
    if (m_nCurFrame < m_nFrameCount) ShowFrame(m_nCurFrame + 1);
}

int CFrameMgr::NextFrameOfCurrent()
{
    if (CFrameMgr* run = Globals::m_pCurrentFrameMgr) run->NextFrame();
    return 0;
}

void CFrameMgr::PrevFrame()
{
    if (m_nCurFrame > 1) ShowFrame(m_nCurFrame - 1);
}

void CFrameMgr::RepositionCurrentPopups()
{
    if (CFrame* frame = GetCurrentFrameWnd()) CFrame::RepositionPopups(frame);
}

// --- Recording --------------------------------------------------------------

int CFrameMgr::SaveMethod(int nFrame, int nMethod)
{
    // Every step the script reports has its detail row, also one the question
    // has no hint line for: the row says what the learner did.
    const QString user = CProgressStore::UserID();
    const CAppSession* session = CAppSession::Current();
    // Built from the start time, so the detail rows of one run share their id; m_tStart must be
    // set before the first step is saved.
    const QString opid = u"op"_s + Clock::localText(m_tStart);
    Globals::ExecuteSQL(
        u"insert into tb_op_tm_detail(f_userid,f_sessionid,f_opid,f_id,f_fmindex,"
        "f_method) values(?,?,?,?,?,?)"_s,
        {user, session ? session->m_strSessionID : QString(), opid, m_nNumber, nFrame, nMethod});

    // A frame or a method the question lacks marks and stores nothing.
    CHelpLine* line = nullptr;
    if (nFrame >= 1 && nFrame <= m_arrFrames.size()) {
        const QList<CHelpLine*>& lines = m_arrFrames[nFrame - 1]->m_helpInfo.m_arrLines;
        if (nMethod >= 1 && nMethod <= lines.size()) line = lines[nMethod - 1];
    }
    if (!line) {
        MsgBox::show(u"SaveMethod 方法越界"_s);
        return 1;
    }

    line->m_bUsed = 1;
    // Using method 1 of frame 2 twice gives two detail rows but one row here. CreateFrames sets
    // the flag for methods already in the database, so a later run does not add them again.
    if (!line->m_bStored) {
        // Without a record, the subject is the current one.
        const int kmid = m_pTM                   ? m_pTM->m_nKmid
                         : Globals::m_pCurrentKM ? Globals::m_pCurrentKM->m_nID
                                                 : 0;
        Globals::ExecuteSQL(
            u"insert into tb_st_tmmethod(f_userid,f_kmid,f_id,f_fmindex,f_method) "
            "values (?,?,?,?,?)"_s,
            {user, kmid, m_nNumber, nFrame, nMethod});
        line->m_bStored = 1;
        if (!Globals::m_strAppDir.isEmpty()) {
            const QString entry = QString::asprintf("<kmid:%d><tmid:%d><fmindex:%d><method:%d>\r\n",
                                                    kmid, m_nNumber, nFrame, nMethod);
            // Each question has its own log: 1003 appends to tm1003method.dat, and lines from
            // earlier runs stay.
            TextFile::append(Globals::DataPath(QString::asprintf("tm%dmethod.dat", m_nNumber)),
                             Gbk::encode(entry));
        }
    }
    return 1;
}

// --- Pictures and loading ---------------------------------------------------

QImage CFrameMgr::GetImage(const QString& strKey) const
{
    const CDBImage* image = m_mapImages.value(strKey.toLower());
    return image ? image->m_hBitmap : QImage();
}

void CFrameMgr::FreeImages()
{
    // The chrome and the finish panel took theirs from the subject, which
    // keeps them decoded for the next question.
    CDBImage::FreeStore(m_mapImages, m_arrImages);
}

void CFrameMgr::ExtractQuestionPack()
{
    // Emptied first, so that a missing pack leaves no frame file instead of one read before.
    m_baFrameFile.clear();
    if (Globals::m_strAppDir.isEmpty()) return;
    // Another question's frame file must never stand in for this one's.
    TextFile::remove(CExtractFiles::FrameFilePath());

    const QString path = AppPaths::find(Globals::m_strAppDir, u"dat/tmdb/%1.dat"_s.arg(m_nNumber));
    if (!QFile::exists(path)) {
        MsgBox::show(QDir::toNativeSeparators(path) + u" 不存在，请与技术支持联系！"_s);
        return;
    }
    CExtractFiles pack(path);
    pack.SetImageStore(&m_mapImages, &m_arrImages);
    // A local copy, because reading m_pAlive after Extract could touch a deleted object. The
    // destructor sets the shared value to false. A caller needs its own copy, taken before this
    // call, to know whether it may go on using the script.
    const std::shared_ptr<const bool> alive = LifeToken();
    pack.Extract();
    // Its boxes may have let the learner leave the question, and this script
    // go with it.
    if (*alive) m_baFrameFile = pack.m_baFrameFile;
}

void CFrameMgr::CreateFrames()
{
    QWidget* owner = m_pOwner;
    for (qsizetype i = 0; i < m_arrFrames.size(); ++i) {
        CFrameInfo* info = m_arrFrames[i];
        auto* frame = new CFrame(owner);
        info->m_pFrame = frame;
        frame->m_pFrameInfo = info;
        frame->m_pFrameMgr = this;
        frame->Create(CBkDialog::IDD_CHILD, owner);

        // The picture is set before FitToBackground, which takes the frame's size from it. The key
        // must match one that ExtractQuestionPack put in the store.
        frame->SetBackground(GetImage(info->m_strBackground), 1, 1);
        frame->FitToBackground();
        frame->hide();
        frame->move(m_nLeft, m_nTop);
        frame->raise();
        if (m_font) frame->setFont(*m_font);

        if (i + 1 == m_arrFrames.size()) {
            auto* finish = new CFinishDlg(frame);
            finish->Create(CBkDialog::IDD_CHILD, frame);
            // The size 400 by 100 is provisional: FitToBackground below replaces it. The picture
            // comes from the subject's store, not from this question's pack.
            finish->setGeometry(kFinishX, kFinishY, 400, 100);
            finish->SetBackground(CKM::CurrentImage(kFinishPicture), 1, 1);
            finish->FitToBackground();
            finish->hide();
            frame->m_pFinishDlg = finish;
            frame->m_arrChildren.append(finish);
        }
        CFrameFile::ParseFocus(info->m_strFocus, frame);
    }

    SetupFrame(0);
    for (CFrameInfo* info : std::as_const(m_arrFrames)) {
        // A nonzero m_bPresetFrames marks the frames as set up, so Show will not call SetupFrame
        // for them; with 0 each waits for its first showing.
        info->m_bSetup = m_bPresetFrames;
        CFrame::RepositionPopups(info->m_pFrame);
    }

    // The stored numbers may name a frame or method this question does not have; those are passed
    // over without a message. Setting both flags makes the method count towards mastery and keeps
    // SaveMethod from storing it again.
    Globals::loadMethodStatus(m_nNumber, [this](int nFrame, int nMethod) {
        if (nFrame < 1 || nFrame > m_arrFrames.size()) return;
        const QList<CHelpLine*>& lines = m_arrFrames[nFrame - 1]->m_helpInfo.m_arrLines;
        if (nMethod < 1 || nMethod > lines.size()) return;
        lines[nMethod - 1]->m_bUsed = 1;
        lines[nMethod - 1]->m_bStored = 1;
    });
}

// --- Tools nothing calls ----------------------------------------------------

void CFrameMgr::WriteCourseIni()
{
    QByteArray out = "[Course]\r\n";
    out += QByteArray::number(m_arrFrames.size()).prepend("FrameCount=") + "\r\n";
    for (CFrameInfo* info : std::as_const(m_arrFrames)) {
        // The lines are gone from the live description too, not just from the file: SaveMethod
        // then finds no method, and IsMastered gives true. The count written below is therefore 0.
        info->m_helpInfo.m_arrLines.clear();
        const CHelpInfo& h = info->m_helpInfo;
        const int n = info->m_nIndex;
        QString text = u"Frame_%1 = CFrame\r\n"_s.arg(n);
        text += u"BackG_%1 = %2\r\n"_s.arg(n).arg(info->m_strBackground);
        text += u"Focus_%1 = %2\r\n"_s.arg(n).arg(info->m_strFocus);
        text += QString::asprintf("TISHI_%d = %d,%d,%d,%d\r\n", n, h.m_nX, h.m_nY, h.m_nWidth,
                                  h.m_nHeight);
        text += QString::asprintf("TISHI_%d_LC = %d\r\n", n, int(h.m_arrLines.size()));
        out += Gbk::encode(text);
    }
    const QString folder = QDir::current().filePath(m_strNumber);
    WriteTarget::makeFolders(folder);
    TextFile::writeAtomic(folder + u"/course.ini"_s, out);
}

void CFrameMgr::LoadImagesFromDb()
{
    CProgressDb* db = Globals::m_pCourseConnection;
    if (!db || !db->IsOpen()) return;
    bool any = false;
    db->Read(u"select f_filename, f_image from tb_image"_s, {}, [&](const CDbRow& row) {
        // Set before decoding, so the message means that the table gave no rows, not that its
        // pictures could not be read.
        any = true;
        const QString key = row.Text(u"f_filename"_s).toLower();
        const QImage picture = CDBImage::Decode(row.Bytes(u"f_image"_s));
        // The key is in lower case, as GetImage looks it up. The new picture passes to
        // m_arrImages, and FreeImages releases it.
        if (!picture.isNull()) CDBImage::Put(m_mapImages, m_arrImages, new CDBImage(key, picture));
    });
    if (!any) MsgBox::show(u"数据为空"_s);
}

// Steps the running script by one frame; timer 101 of the main window would
// call it.
void Globals::AdvanceCurrentScript()
{
    if (m_pCurrentFrameMgr) m_pCurrentFrameMgr->NextFrame();
}
