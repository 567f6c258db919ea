#include "CKM.h"

#include <QDir>
#include <algorithm>

#include "CExtractFiles.h"
#include "Globals.h"
#include "platform/base/AppPaths.h"

CKM::~CKM() {
    DeleteImages();
    ClearLoadedPictures();
}

void CKM::LoadFiles() {
    if (Globals::m_strAppDir.isEmpty()) return;
    QDir common(AppPaths::find(Globals::m_strAppDir, QStringLiteral("dat/common")));
    QStringList packs = common.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::NoSort);
    // A later pack wins a duplicate key, so the order must not depend on the
    // machine.
    std::sort(packs.begin(), packs.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    for (const QString& name : packs) {
        CExtractFiles pack(common.filePath(name));
        pack.m_bKeepRaw = 1;
        pack.SetImageStore(&m_mapImages, &m_arrImages);
        if (pack.Extract() == CExtractFiles::ListFailed) return;
    }
}

QImage CKM::GetImage(const QString& strName) {
    const CDBImage* image = m_mapImages.value(strName.toLower());
    if (!image) return {};
    const QImage picture = CDBImage::Decode(image->m_hData);
    if (picture.isNull()) return {};
    m_arrPictures.append(new CDBImage(image->m_strKey, picture));
    return picture;
}

void CKM::ClearLoadedPictures() {
    qDeleteAll(m_arrPictures);
    m_arrPictures.clear();
}

void CKM::DeleteImages() {
    CDBImage::FreeStore(m_mapImages, m_arrImages);
}
