// A question's frame file as the factory hands it over: its bytes read into
// frame descriptions against a store holding the pictures 01.jpg to 05.jpg,
// and every frame's focus outline drawn onto a dialog.
#include <QApplication>
#include <memory>

#include "FuzzSupport.h"
#include "engine/CBkDialog.h"
#include "engine/CFrameFile.h"
#include "engine/CFrameInfo.h"
#include "engine/CFrameMgr.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    Fuzz::AppDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFrameMgr mgr;
    // As when a question starts: what the run makes registers with it and is
    // freed with it.
    Globals::m_pCurrentFrameMgr = &mgr;
    mgr.m_nNumber = 1001;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int n = 1; n <= 5; ++n) {
        const QString key = QStringLiteral("1001\\%1.jpg").arg(n, 2, 10, QLatin1Char('0'));
        CDBImage::Put(mgr.m_mapImages, mgr.m_arrImages, new CDBImage(key, picture));
    }
    CFrameFile::ReadFrames(mgr, Fuzz::Bytes(data, size));
    CBkDialog dialog;
    for (const CFrameInfo* info : std::as_const(mgr.m_arrFrames))
        CFrameFile::ParseFocus(info->m_strFocus, &dialog);
    Globals::m_pCurrentFrameMgr = nullptr;
    MsgBox::clear();
    return 0;
}
