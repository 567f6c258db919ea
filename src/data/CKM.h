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
    // Frees the image store with its decoded pictures; chapters, videos and
    // papers are freed by whoever frees the course model.
    virtual ~CKM();
    CKM(const CKM&) = delete;
    CKM& operator=(const CKM&) = delete;

    // Fills this subject's store from dat/common/*.dat, packs taken in name
    // order regardless of case. A pack whose list cannot be read stops the
    // loading; one that fails to extract is passed over. Both say so. An
    // image a pack replaces takes its decoded picture with it.
    void LoadFiles();

    // The picture of a store image (name in any case), or a null image. It is
    // decoded on the first request and kept with the raw image, so every later
    // request shares it, until ClearLoadedPictures or until the image leaves
    // the store.
    QImage GetImage(const QString& strName);
    // GetImage of the current subject; a null image without one.
    static QImage CurrentImage(const QString& strName);
    // Releases every picture GetImage decoded; the raw images stay.
    void ClearLoadedPictures();
    // Number of store images whose picture is decoded.
    int LoadedPictureCount() const;
    // Frees the raw images of the store and their pictures.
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
    CImageMap m_mapImages;   // lower-case key to raw image (and its picture once decoded)
    CImageList m_arrImages;  // the same images in extraction order; owns them
};
