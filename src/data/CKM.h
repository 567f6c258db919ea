#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include "CDBImage.h"

class CZhangjie;
class CVideo;
class CTest;

// A subject (course module): its chapters, lesson videos, test papers and the
// image store of its common packs.
class CKM {
public:
    CKM() = default;
    // Frees the image store and the decoded pictures; chapters, videos and
    // papers are freed by whoever frees the course model.
    virtual ~CKM();
    CKM(const CKM&) = delete;
    CKM& operator=(const CKM&) = delete;

    // Fills this subject's store from dat/common/*.dat, packs taken in name
    // order regardless of case. A pack whose list cannot be read stops the
    // loading; one that fails to extract is passed over. Both say so.
    void LoadFiles();

    // A freshly decoded picture of a store image (name in any case), or a null
    // image. The store keeps a reference to it until ClearLoadedPictures.
    QImage GetImage(const QString& strName);
    // GetImage of the current subject; a null image without one.
    static QImage CurrentImage(const QString& strName);
    // Releases every picture GetImage decoded.
    void ClearLoadedPictures();
    // Frees the raw images of the store.
    void DeleteImages();

    // Fill the store from table tb_image and the videos from tb_video of the
    // course database (Globals::m_pCourseConnection), which nothing opens.
    void LoadImagesFromDb();
    void LoadVideosFromDb();

    int m_nID = 0;
    QString m_strName;
    int m_nVersion = 0;
    QList<CZhangjie*> m_arrZhangjie;
    QList<CVideo*> m_arrVideo;
    QList<CTest*> m_arrTest;
    CImageMap m_mapImages;     // lower-case key to raw image
    CImageList m_arrImages;    // the same images in extraction order; owns them
    CImageList m_arrPictures;  // pictures decoded by GetImage; owns them
};
