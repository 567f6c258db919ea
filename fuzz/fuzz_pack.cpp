// A pack as it arrives in dat/tmdb: the list read both ways, then extracted
// with pictures kept raw (decoding is the image library's business).
#include "FuzzSupport.h"
#include "data/CExtractFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::Put(QStringLiteral("dat/tmdb/1001.dat"), Fuzz::Bytes(data, size));
    CImageMap map;
    CImageList list;
    {
        CExtractFiles pack(path);
        QList<FileInfo> entries;
        pack.ReadListFile(entries);
        pack.m_bKeepRaw = 1;
        pack.SetImageStore(&map, &list);
        pack.Extract();
    }
    CDBImage::FreeStore(map, list);
    MsgBox::clear();
    return 0;
}
