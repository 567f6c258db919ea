#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

class CDBImage;

// An image store: images by lower-case key, and the same images in the order
// they came. The list owns them.
using CImageMap = QHash<QString, CDBImage*>;
using CImageList = QList<CDBImage*>;

// One named image: the raw bytes of a picture file (a subject's store, which
// adds the picture decoded from them once CKM::GetImage asks for it) or the
// decoded picture alone (a script's store). Pictures are implicitly shared
// values: a caller's copy stays valid on its own, and nobody changes a picture
// a store holds.
class CDBImage {
public:
    CDBImage() = default;
    CDBImage(const QString& strKey, const QByteArray& hData) : m_strKey(strKey), m_hData(hData) {}
    CDBImage(const QString& strKey, const QImage& hBitmap) : m_strKey(strKey), m_hBitmap(hBitmap) {}
    virtual ~CDBImage() = default;
    CDBImage(const CDBImage&) = delete;
    CDBImage& operator=(const CDBImage&) = delete;

    // A picture file's bytes decoded, its format (JPEG, BMP, ...) taken from
    // the bytes; a null image when they hold no picture.
    static QImage Decode(const QByteArray& bytes);

    // Enters an image in a store under its key; an image of that key already
    // there leaves the store and is deleted.
    static void Put(CImageMap& map, CImageList& list, CDBImage* image);
    // Deletes every image of a store and empties it.
    static void FreeStore(CImageMap& map, CImageList& list);

    QString m_strKey;
    QByteArray m_hData;  // raw picture file
    QImage m_hBitmap;    // decoded picture
};
