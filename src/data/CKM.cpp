/*
 * Fills a subject's image store and hands out its pictures. LoadFiles has CExtractFiles put the
 * raw picture files of the common packs into the store; GetImage decodes one on request and leaves
 * the result beside the raw bytes. Because the raw bytes stay, ClearLoadedPictures can drop the
 * decoded pictures at any time, and the next request decodes again. The database loaders feed the
 * same store and the video list through CProgressDb rows.
 */
#include "CKM.h"

#include <QDir>
#include <algorithm>

#include "CDbRow.h"
#include "CExtractFiles.h"
#include "CProgressDb.h"
#include "CVideo.h"
#include "Globals.h"
#include "platform/base/AppPaths.h"
#include "platform/base/MsgBox.h"

CKM::~CKM()
{
    DeleteImages();
}

void CKM::LoadFiles()
{
    if (Globals::m_strAppDir.isEmpty()) return;
    QDir common(AppPaths::find(Globals::m_strAppDir, QStringLiteral("dat/common")));
    QStringList packs = common.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::NoSort);
    // A later pack wins a duplicate key, so the order must not depend on the
    // machine.
    std::sort(packs.begin(), packs.end(), [](const QString& a, const QString& b) {
        // Keys start with the pack's name, so packs clash only when their names differ in case
        // alone. The second comparison settles that: "A.dat" sorts before "a.dat", whose images
        // then win.
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    for (const QString& name : packs) {
        CExtractFiles pack(common.filePath(name));
        // Raw mode and the store must be set before Extract, which stores pictures as it meets
        // them.
        pack.m_bKeepRaw = 1;
        pack.SetImageStore(&m_mapImages, &m_arrImages);
        if (pack.Extract() == CExtractFiles::ListFailed) return;
    }
}

QImage CKM::GetImage(const QString& strName)
{
    CDBImage* image = m_mapImages.value(strName.toLower());
    if (!image) return {};
    // Frames set up the same chrome again and again; a picture is decoded
    // once and shared (a QImage copy shares its data).
    if (image->m_hBitmap.isNull()) image->m_hBitmap = CDBImage::Decode(image->m_hData);
    return image->m_hBitmap;
}

QImage CKM::CurrentImage(const QString& strName)
{
    return Globals::m_pCurrentKM ? Globals::m_pCurrentKM->GetImage(strName) : QImage();
}

void CKM::ClearLoadedPictures()
{
    for (CDBImage* image : std::as_const(m_arrImages)) image->m_hBitmap = QImage();
}

int CKM::LoadedPictureCount() const
{
    return int(std::count_if(m_arrImages.cbegin(), m_arrImages.cend(),
                             [](const CDBImage* image) { return !image->m_hBitmap.isNull(); }));
}

void CKM::DeleteImages()
{
    CDBImage::FreeStore(m_mapImages, m_arrImages);
}

void CKM::LoadImagesFromDb()
{
    CProgressDb* db = Globals::m_pCourseConnection;
    if (!db || !db->IsOpen()) return;
    bool any = false;
    db->Read(QStringLiteral("select f_filename, f_image from tb_image"), {},
             [&](const CDbRow& row) {
                 any = true;
                 // Keys are lowered because GetImage looks names up in lower case; a later row
                 // with the same name replaces the earlier image.
                 CDBImage::Put(m_mapImages, m_arrImages,
                               new CDBImage(row.Text(QStringLiteral("f_filename")).toLower(),
                                            row.Bytes(QStringLiteral("f_image"))));
             });
    if (!any) MsgBox::show(QStringLiteral("数据为空"));
}

void CKM::LoadVideosFromDb()
{
    CProgressDb* db = Globals::m_pCourseConnection;
    if (!db || !db->IsOpen()) return;
    db->Read(QStringLiteral("select * from tb_video"), {}, [&](const CDbRow& row) {
        auto* video = new CVideo;
        video->m_nKmid = row.Int(QStringLiteral("f_kmid"));
        video->m_nZjid = row.Int(QStringLiteral("f_zjid"));
        video->m_nLength = row.Int(QStringLiteral("f_length"));
        video->m_nJifen = row.Int(QStringLiteral("f_jifen"));
        video->m_strFileName = row.Text(QStringLiteral("f_filename"));
        video->m_strDesc = row.Text(QStringLiteral("f_desc"));
        // The list only holds the pointer: ~CKM does not delete videos.
        m_arrVideo.append(video);
    });
}
