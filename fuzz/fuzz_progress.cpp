// The text progress files (.tm.st, .test.st, .video.st) read by their field
// lines into a small course, with no database open.
#include "FuzzSupport.h"
#include "data/CCourseReader.h"
#include "data/CKM.h"
#include "data/CProgressStore.h"

namespace {

// Loads a small fixed course, so that progress records can name entries that exist: questions 1001
// and 1002, the video a.avi and test 1, which holds question 1001 only.
void LoadCourse()
{
    const QString path = Fuzz::Put(
        QStringLiteral("dat/tmdb/0000.dat"),
        "<type:km><id:1><name:km><version:1>\r\n"
        "<type:zj><kmid:1><zjid:1><name:zj>\r\n"
        "<type:zsd><kmid:1><zjid:1><id:1><require:1><desc:zsd>\r\n"
        "<type:tm><tmid:1001><kmid:1><zjid:1><zsdid:1><diff:1><disabled:1><jifen:2>\r\n"
        "<type:tm><tmid:1002><kmid:1><zjid:1><zsdid:1><diff:1><disabled:1><jifen:2>\r\n"
        "<type:video><kmid:1><zjid:1><filename:a.avi><length:75><jifen:1><desc:v>\r\n"
        "<type:test><kmid:1><testid:1><tmindex:1><tmid:1001>\r\n");
    CCourseReader::Load(path);
    // An empty list stops the run here, because first() needs at least one entry.
    if (Globals::m_arrKM.isEmpty()) abort();
    Globals::m_pCurrentKM = Globals::m_arrKM.first();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser loads the course for the first input only; later inputs are read into
    // the same course objects.
    static const bool loaded = (LoadCourse(), true);
    Q_UNUSED(loaded);
    const QByteArray bytes = Fuzz::Bytes(data, size);
    // One input feeds all three readers, and Put truncates, so no tail of a longer earlier input
    // remains.
    for (const char* name : {"pf_blue/.tm.st", "pf_blue/.test.st", "pf_blue/.video.st"})
        Fuzz::Put(QString::fromLatin1(name), bytes);
    CProgressStore::LoadTMStatus();
    CProgressStore::LoadTestStatus();
    CProgressStore::LoadVideoStatus();
    MsgBox::clear();
    return 0;
}
