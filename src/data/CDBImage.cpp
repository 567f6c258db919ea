/*
 * Turns picture bytes into images and keeps a store's map and list in step, so that Put leaves one
 * image per key.
 */
#include "CDBImage.h"

QImage CDBImage::Decode(const QByteArray& bytes)
{
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes)) return {};
    return image;
}

void CDBImage::Put(CImageMap& map, CImageList& list, CDBImage* image)
{
    CDBImage* earlier = map.value(image->m_strKey);
    // Putting the stored object again must not delete it.
    if (earlier == image) return;
    if (earlier) {
        list.removeOne(earlier);
        delete earlier;
    }
    map.insert(image->m_strKey, image);
    list.append(image);
}

void CDBImage::FreeStore(CImageMap& map, CImageList& list)
{
    map.clear();
    qDeleteAll(list);
    list.clear();
}
