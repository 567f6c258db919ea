#include "CVideoPlayDlg.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <memory>

#include "app/CQuillonDlg.h"
#include "app/CStepMark.h"
#include "data/CKM.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "engine/CStaticTrans.h"
#include "platform/base/AppPaths.h"
#include "platform/base/MsgBox.h"
#include "platform/base/RegularFile.h"
#include "platform/base/TextFile.h"
#include "platform/media/MediaGraph.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/WindowMessages.h"
#include "video/CVideoDlg.h"
#include "video/CViewingRecord.h"

namespace {

// What the time label says while a lesson waits for its sound server.
const QString kSoundAwayText = QStringLiteral("声音暂不可用，稍候继续");

// The record is still part of the course model (which the exit frees).
bool inCourseModel(const CVideo* pVideo)
{
    for (const CKM* km : std::as_const(Globals::m_arrKM))
        if (km->m_arrVideo.contains(pVideo)) return true;
    return false;
}

}  // namespace

const int CVideoPlayDlg::kVolumeTable[101] = {
    -10000, -6418, -6147, -6000, -5892, -4826, -4647, -4540, -4477, -4162,     // 0-9
    -3876,  -3614, -3500, -3492, -3374, -3261, -3100, -3153, -3048, -2947,     // 10-19
    -2849,  -2755, -2700, -2663, -2575, -2520, -2489, -2406, -2325, -2280,     // 20-29
    -2246,  -2170, -2095, -2050, -2023, -1952, -1900, -1884, -1834, -1820,     // 30-39
    -1800,  -1780, -1757, -1695, -1636, -1579, -1521, -1500, -1464, -1436,     // 40-49
    -1420,  -1408, -1353, -1299, -1246, -1195, -1144, -1096, -1060, -1049,     // 50-59
    -1020,  -1003, -957,  -912,  -868,  -800,  -774,  -784,  -760,  -744,      // 60-69
    -705,   -667,  -630,  -610,  -594,  -570,  -558,  -525,  -493,  -462,      // 70-79
    -432,   -403,  -375,  -348,  -322,  -297,  -285,  -273,  -250,  -228,      // 80-89
    -207,   -187,  -176,  -168,  -150,  -102,  -75,   -19,   -10,   0,     0,  // 90-100
};

CVideoPlayDlg::CVideoPlayDlg(QWidget* pParent) : Window(pParent)
{
    // Tab never leads into the pages it covers.
    KeyRouter::SetTabScope(this);
}

CVideoPlayDlg::~CVideoPlayDlg()
{
    // A lesson still being watched when the program closes keeps its time;
    // one left before any tick or pause has none.
    KillTimer(IDT_PLAY_POSITION);
    if (m_pCurVideo && m_pCurVideo->m_tStart > 0 && m_pCurVideo->m_tEnd > 0 &&
        inCourseModel(m_pCurVideo))
        (m_bSoundAway ? CViewingRecord::CloseStretch : CViewingRecord::EndStretch)(m_pCurVideo);
    delete m_pGraph;
}

void CVideoPlayDlg::ClearPlaylist()
{
    m_arrPlaylist.clear();
}

void CVideoPlayDlg::AddToPlaylist(CVideo* pVideo)
{
    m_arrPlaylist.append(pVideo);
}

QString CVideoPlayDlg::SectionPath(const QString& strFileName)
{
    // Only a plain file name from the course file: never a way out of the
    // video folder.
    if (strFileName.contains(u'/') || strFileName.contains(u'\\') ||
        strFileName.contains(QStringLiteral("..")))
        return {};
    return AppPaths::find(Globals::m_strAppDir, QStringLiteral("dat/video/") + strFileName);
}

bool CVideoPlayDlg::GoToSection(int n)
{
    if (n < 1 || n > PlaylistSize()) return false;
    const CStepMark began(++m_nSectionChanges);
    Globals::saveVideoStatus();
    if (began.StillWanted()) OpenSection(n, began);
    // Another section the learner opened meanwhile is shown all the same.
    return began.PageStands();
}

void CVideoPlayDlg::OpenSection(int n, const CStepMark& began)
{
    CViewingRecord::CloseStretch(m_pCurVideo);
    TakeControls();
    m_nCurSection = n;
    m_nSectionCount = PlaylistSize();
    UpdateData(false);

    m_pCurVideo = m_arrPlaylist[n - 1];
    if (m_staticSection) {
        m_staticSection->setText(m_pCurVideo->m_strDesc);
        m_staticSection->RedrawBehind();
    }
    // Nothing of the section left stays on the panel, whether or not this
    // one plays.
    ShowNothingPlayed();
    // The volume a new graph starts with, shown before one is made, so that
    // a section whose file cannot be opened shows it too.
    ShowVolume(MediaGraph::kStartVolume);
    if (OpenSectionFile(m_pCurVideo->m_strFileName) == 1 && began.StillWanted())
        ReportPlayFailure();
}

void CVideoPlayDlg::ReportPlayFailure(const QString& strPath, const QString& strReason)
{
    // Stopped before the box: what a click starts as it closes goes on.
    Stop();
    const QString text = QStringLiteral("播放失败，请与技术支持人员联系");
    MsgBox::show(strPath.isEmpty() ? text : TextFile::failureMessage(text, strPath, strReason));
}

void CVideoPlayDlg::ShowNothingPlayed()
{
    m_llDuration = 0;
    if (m_sliderPosition) m_sliderPosition->SetPos(0);
    ShowPlayTime(-1);
}

void CVideoPlayDlg::ShowVolume(int nHundredthsDb)
{
    if (!m_sliderVolume) return;
    int index = 0;
    while (index < 100 && kVolumeTable[index] < nHundredthsDb) ++index;
    m_sliderVolume->SetPos(index);
}

int CVideoPlayDlg::OpenSectionFile(const QString& strFileName)
{
    if (strFileName.isEmpty()) {
        FreeGraph();
        return 1;
    }
    m_strCurFile = strFileName;
    const QString path = SectionPath(strFileName);
    // The one look at what stands there, and the regular file found opened:
    // the media back end is handed that, never the name to open again.
    auto file = std::make_unique<QFile>();
    const RegularFile::Status status =
        path.isEmpty() ? RegularFile::Missing : RegularFile::open(*file, path);
    const int errnum = errno;
    // The section left behind must not play on under this one's name, nor its
    // position be taken for this one's.
    FreeGraph();
    if (status == RegularFile::Missing) {
        const QString shown =
            path.isEmpty() ? QDir::toNativeSeparators(Globals::m_strAppDir +
                                                      QStringLiteral("/dat/video/") + strFileName)
                           : QDir::toNativeSeparators(path);
        MsgBox::show(shown + QStringLiteral(" 不存在，无法播放！"));
        return 1;
    }
    if (status != RegularFile::Ok) {
        // A folder of the lesson's name is said to be one (the common reason
        // speaks of making a file).
        const QString reason = status == RegularFile::NotRegular && errnum == EISDIR
                                   ? QStringLiteral("这是一个文件夹，不是课程文件")
                                   : RegularFile::reasonText(status, errnum);
        ReportPlayFailure(QDir::toNativeSeparators(path), reason);
        return 2;
    }

    // An open regular file always makes a graph.
    m_pGraph = new MediaGraph(this);
    m_pGraph->RenderFile(std::move(file));
    CViewingRecord::StartStretch(m_pCurVideo);
    m_pGraph->SetNotifyWindow(this, WM_GRAPHNOTIFY);
    m_pGraph->SetOwner(m_pPlayer);
    m_pPlayer->show();
    m_pPlayer->raise();
    m_pPlayer->setFocus();
    RunGraph();

    m_pGraph->SetVisible(true);
    const QRect area = m_pPlayer->rect();
    m_pGraph->SetWindowPosition(area.left(), area.top(), area.width(), area.height());
    m_pPlayer->show();
    update();
    // The length, the first tick and the position timer follow once the
    // media has loaded (OnMediaLoaded).
    return 0;
}

void CVideoPlayDlg::OnMediaLoaded()
{
    if (!m_pGraph) return;
    // Some media learn their length only while they play: whether a lesson
    // has played is told by what played, at its end.
    TakeLength(LengthAt::Load);
    UpdatePlayPosition();
    m_bGraphBuilt = 1;
    // A pause or a stop pressed while the media was loading holds.
    if (m_nGraphState == MediaGraph::Running) {
        m_bPlaying = 1;
        SetTimer(IDT_PLAY_POSITION, 100);
        m_nTimerID = IDT_PLAY_POSITION;
    }
    m_pPlayer->show();
    m_pPlayer->setFocus();
}

void CVideoPlayDlg::TakeLength(LengthAt at)
{
    qint64 duration = 0;
    if (!m_pGraph || !m_pGraph->GetDuration(&duration)) return;
    if (at == LengthAt::Load) m_bLengthEstimated = duration <= 0;
    if (at == LengthAt::Play) m_bLengthEstimated = true;
    qint64 position = 0;
    if (at == LengthAt::End && m_pGraph->GetCurrentPosition(&position)) {
        // Where the media ended is their length: past an estimate, or short
        // of what a file cut short still claims in its header (what was
        // played is what is shown and booked).
        if (m_bLengthEstimated)
            duration = qMax(duration, position);
        else if (position > 0 && position + CViewingRecord::kUnitsPerSecond <= duration)
            duration = position;
        m_bLengthEstimated = false;
    }
    if (duration <= 0) {
        // The course file's length stands, as an estimate.
        CViewingRecord::LengthUnknown(m_pCurVideo);
        return;
    }
    m_llDuration = duration;
    // Less than a second is no lesson's length: what is left of one cut short
    // leaves the list's length as it was.
    if (duration >= CViewingRecord::kUnitsPerSecond)
        CViewingRecord::SetLength(m_pCurVideo, m_llDuration, m_bLengthEstimated);
}

void CVideoPlayDlg::OnMediaFailed(const QString& strReason)
{
    Globals::WriteLog(
        QStringLiteral("CVideoPlayDlg: %1 cannot be played: %2").arg(m_strCurFile, strReason));
    // One that failed while playing keeps what its ticks recorded; a stretch
    // in which nothing played (as before the medium loaded) books nothing.
    CViewingRecord::CloseStretch(m_pCurVideo);
    // Released, so that play finds nothing to play and books nothing; the
    // panel shows nothing of it either.
    FreeGraph();
    ShowNothingPlayed();
    ReportPlayFailure();
}

void CVideoPlayDlg::OnSoundAway()
{
    // Not the file's failure, nor one for support: the lesson waits where its
    // sound stopped, and books nothing meanwhile (its stretch ends there, as
    // at a pause).
    Globals::WriteLog(QStringLiteral("CVideoPlayDlg: %1 waits for its sound server: %2")
                          .arg(m_strCurFile, m_pGraph->ErrorText()));
    m_bSoundAway = true;
    ShowPlayTime(-1);
}

void CVideoPlayDlg::OnSoundBack()
{
    Globals::WriteLog(
        QStringLiteral("CVideoPlayDlg: %1 goes on: its sound server answers").arg(m_strCurFile));
    m_bSoundAway = false;
    // What plays from here on is a new stretch (as after a play); the time
    // label as it was.
    if (m_nGraphState == MediaGraph::Running) CViewingRecord::StartStretch(m_pCurVideo);
    if (m_bGraphBuilt)
        ShowPlayTime(0);
    else
        ShowNothingPlayed();
}

void CVideoPlayDlg::FreeGraph()
{
    if (!m_pGraph) return;
    StopGraph();
    m_pGraph->SetNotifyWindow(nullptr, 0);
    m_pGraph->SetVisible(false);
    m_pGraph->SetOwner(nullptr);
    delete m_pGraph;
    m_pGraph = nullptr;
    m_bGraphBuilt = 0;
    m_bMediumPlayed = 0;
    m_bSoundAway = false;
}

int CVideoPlayDlg::RunGraph()
{
    if (!m_pGraph) return -1;
    if (!m_pGraph->Run()) return -1;
    m_nGraphState = MediaGraph::Running;
    return 0;
}

int CVideoPlayDlg::PauseGraph()
{
    if (!m_pGraph || m_nGraphState != MediaGraph::Running) return -1;
    if (!m_pGraph->Pause()) return -1;
    m_nGraphState = MediaGraph::Paused;
    return 0;
}

int CVideoPlayDlg::StopGraph()
{
    if (!m_pGraph || m_nGraphState == MediaGraph::Stopped) return -1;
    if (!m_pGraph->Stop()) return -1;
    m_nGraphState = MediaGraph::Stopped;
    return 0;
}

int CVideoPlayDlg::OnPrevSection()
{
    if (m_nCurSection > 1) {
        GoToSection(m_nCurSection - 1);
        return 0;
    }
    MsgBox::show(QStringLiteral("已到第一节!"), QStringLiteral("重要提示"), MsgBox::Ok,
                 MsgBox::Information);
    return 0;
}

int CVideoPlayDlg::OnNextSection()
{
    if (m_nCurSection < PlaylistSize()) {
        GoToSection(m_nCurSection + 1);
        return 0;
    }
    MsgBox::show(QStringLiteral("已到最后一节!"), QStringLiteral("重要提示"), MsgBox::Ok,
                 MsgBox::Information);
    return 0;
}

int CVideoPlayDlg::OnGoToSection()
{
    // A box that holds no whole number is told of once, and nothing is
    // jumped to: not the number the box held before.
    if (!UpdateData(true)) return 0;
    if (m_nJumpSection >= 1 && m_nJumpSection <= PlaylistSize() && GoToSection(m_nJumpSection))
        UpdateData(false);
    return 0;
}

int CVideoPlayDlg::OnReturn()
{
    const CStepMark began(++m_nSectionChanges);
    Globals::saveVideoStatus();
    if (!began.StillWanted()) return 0;
    CViewingRecord::CloseStretch(m_pCurVideo);
    Stop();
    if (CQuillonDlg* main = CQuillonDlg::Main()) {
        if (main->m_pVideoDlg)
            main->m_pVideoDlg->BuildVideoListPage(main->m_pVideoDlg->m_nChapterFilter);
        main->OnButtonVideo();
    }
    update();
    return 0;
}

bool CVideoPlayDlg::IsOpen() const
{
    return m_pGraph && m_nGraphState != MediaGraph::Stopped;
}

void CVideoPlayDlg::Leave()
{
    // A step of the player under way after a box goes no further.
    ++m_nSectionChanges;
    CViewingRecord::CloseStretch(m_pCurVideo);
    Stop();
}

void CVideoPlayDlg::Play()
{
    if (m_nTimerID) {
        KillTimer(m_nTimerID);
        m_nTimerID = 0;
    }
    SetTimer(IDT_PLAY_POSITION, 100);
    m_nTimerID = IDT_PLAY_POSITION;
    // A section whose file could not be opened has no graph: no time watched.
    if (m_pGraph) CViewingRecord::StartStretch(m_pCurVideo);
    RunGraph();
    m_bPlaying = 1;
}

void CVideoPlayDlg::Pause()
{
    // Where it got to since the last tick counts; while it waits for its
    // sound server, nothing since the sound went.
    if (m_bGraphBuilt && m_nGraphState == MediaGraph::Running) UpdatePlayPosition();
    if (!m_bSoundAway) CViewingRecord::ExtendStretch(m_pCurVideo);
    PauseGraph();
    m_bPlaying = 0;
}

void CVideoPlayDlg::Stop()
{
    if (m_bGraphBuilt && m_nGraphState == MediaGraph::Running) UpdatePlayPosition();
    KillTimer(IDT_PLAY_POSITION);
    m_nTimerID = 0;
    StopGraph();
    // Back to the start, its picture shown.
    if (m_pGraph) m_pGraph->SetPositions(0);
    m_bPlaying = 0;
    (m_bSoundAway ? CViewingRecord::CloseStretch : CViewingRecord::EndStretch)(m_pCurVideo);
}

void CVideoPlayDlg::OnTimer(int nID)
{
    if (nID == IDT_PLAY_POSITION && m_bGraphBuilt && m_bPlaying) UpdatePlayPosition(true);
    Window::OnTimer(nID);
}

void CVideoPlayDlg::UpdatePlayPosition(bool bTimer)
{
    qint64 position = 0;
    // Nothing is heard while its sound server is away.
    if (m_bSoundAway || !m_pGraph || !m_pGraph->GetCurrentPosition(&position)) return;
    if (position >= CViewingRecord::kUnitsPerSecond) m_bMediumPlayed = 1;
    CViewingRecord::Tick(m_pCurVideo, position);
    // While it plays the thumb moves when the clock beside it does: the panel
    // is painted once a second, not again for each step of the thumb (the
    // window is composed with its pages on every paint, on the processor
    // where there is no graphics processor). The learner's drag of the thumb
    // is not taken from under the mouse.
    if ((ShowPlayTime(position) || !bTimer) && m_sliderPosition &&
        !m_sliderPosition->isSliderDown())
        m_sliderPosition->SetPos(m_llDuration > 0 ? int(position * 100 / m_llDuration) : 0);
    CViewingRecord::ExtendStretch(m_pCurVideo);
}

bool CVideoPlayDlg::ShowPlayTime(qint64 llPosition)
{
    if (m_bSoundAway) {
        if (!m_staticPlayTime || m_staticPlayTime->text() == kSoundAwayText) return false;
        m_staticPlayTime->setText(kSoundAwayText);
        m_staticPlayTime->RedrawBehind();
        return true;
    }
    if (llPosition < 0)
        llPosition = 0;
    else if (llPosition == 0 && (!m_pGraph || !m_pGraph->GetCurrentPosition(&llPosition)))
        return false;
    const int seconds = int(llPosition / CViewingRecord::kUnitsPerSecond);
    const int length = int(m_llDuration / CViewingRecord::kUnitsPerSecond);
    const QString text = QString::asprintf("正在播放 %02d:%02d/%02d:%02d", seconds / 60,
                                           seconds % 60, length / 60, length % 60);
    if (!m_staticPlayTime || m_staticPlayTime->text().left(23) == text) return false;
    m_staticPlayTime->setText(text);
    m_staticPlayTime->RedrawBehind();
    return true;
}

void CVideoPlayDlg::OnHScroll(int nSBCode, int nPos, TrackBar* pSlider)
{
    if (pSlider == m_sliderVolume) {
        const int index = qBound(0, nPos, 99);
        if (m_pGraph) m_pGraph->PutVolume(kVolumeTable[index]);
        return;
    }
    if (pSlider != m_sliderPosition || !m_pGraph) return;
    if (m_bFirstScroll) {
        m_nStateBeforeDrag = m_pGraph->GetState();
        m_bFirstScroll = false;
        m_pGraph->Pause();
    }
    const qint64 position = m_llDuration * nPos / 100;
    m_pGraph->SetPositions(position);
    if (nSBCode == ScrollCode::EndScroll) {
        if (m_nStateBeforeDrag == MediaGraph::Stopped)
            m_pGraph->Stop();
        else if (m_nStateBeforeDrag == MediaGraph::Running)
            m_pGraph->Run();
        m_bFirstScroll = true;
    }
    ShowPlayTime(position);
}

qintptr CVideoPlayDlg::OnMessage(int nMsg, qintptr wParam, qintptr lParam)
{
    if (nMsg == WM_GRAPHNOTIFY) {
        OnGraphNotify();
        return 0;
    }
    return Window::OnMessage(nMsg, wParam, lParam);
}

void CVideoPlayDlg::OnGraphNotify()
{
    int code = 0;
    // The graph may be replaced by a section change on the way.
    while (m_pGraph && m_pGraph->GetEvent(&code)) {
        switch (code) {
        case MediaGraph::Loaded:
            OnMediaLoaded();
            break;
        case MediaGraph::LengthChanged:
            if (m_bGraphBuilt) {
                TakeLength(LengthAt::Play);
                ShowPlayTime(0);
            }
            break;
        case MediaGraph::Rebuilt:
            // Support needs to see a medium that failed once.
            Globals::WriteLog(QStringLiteral("CVideoPlayDlg: %1 is played on a new player: %2")
                                  .arg(m_strCurFile, m_pGraph->ErrorText()));
            break;
        case MediaGraph::ErrorAbort:
            OnMediaFailed(m_pGraph->ErrorText());
            break;
        case MediaGraph::SoundAway:
            OnSoundAway();
            break;
        case MediaGraph::SoundBack:
            OnSoundBack();
            break;
        case MediaGraph::Complete:
            // Where it ended counts, even when no tick has read it yet.
            if (m_bGraphBuilt) UpdatePlayPosition();
            // One that ends before a second of it has played (what is left of
            // a lesson cut short, pictures no decoder takes) cannot be played.
            if (!m_bMediumPlayed) {
                OnMediaFailed(QStringLiteral("it ended with nothing played"));
                break;
            }
            // Its position is read no more: the ticks while the message below
            // is open would take back the end the record is given.
            KillTimer(IDT_PLAY_POSITION);
            m_nTimerID = 0;
            m_bPlaying = 0;
            // The length is known at the end, and the status decided against it.
            TakeLength(LengthAt::End);
            UpdatePlayPosition();
            StopGraph();
            CViewingRecord::ReachEnd(m_pCurVideo);
            // Whether to go on; a number box the learner left unfinished is
            // the jump's business, not the end's.
            TakeControls();
            if (m_bContinue) {
                // The next section's ticks start once its medium has loaded.
                OnNextSection();
            } else {
                // Stopped before the box: the stretch ends where the media
                // ended, not when the learner closes the box, and a click
                // the box's loop takes as it closes (the next section, play)
                // is not stopped after it.
                Stop();
                MsgBox::show(QStringLiteral("文件%1播放完毕！")
                                 .arg(m_pCurVideo ? m_pCurVideo->m_strFileName : m_strCurFile));
            }
            break;
        default:
            break;
        }
    }
}
