/*
 * Makes the pack files and global records that a played question needs. FrameFile takes its
 * background names from Pictures, so a pack holds every picture its frames name when WritePack
 * gets Pictures of the same frame count. AddSubject comes before AddRecord, which ties its record
 * to the current subject.
 */
#include "TestQuestion.h"

#include "TempAppFolder.h"
#include "TestCourse.h"
#include "data/CKM.h"
#include "data/CPackWriter.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"

QByteArray TestQuestion::FrameFile(const QList<int>& hintLines)
{
    QString text = QStringLiteral("[Course]\r\n");
    for (int k = 1; k <= hintLines.size(); ++k) {
        text += QStringLiteral("backG_%1=%2\r\n").arg(k).arg(Pictures(k).last());
        text += QStringLiteral("TISHI_%1=500,400,0,0\r\n").arg(k);
        text += QStringLiteral("TISHI_%1_LC=%2\r\n").arg(k).arg(hintLines[k - 1]);
        for (int m = 1; m <= hintLines[k - 1]; ++m)
            text += QStringLiteral("TISHI_%1_LINE_%2=(255,0,0),method %1.%2\r\n").arg(k).arg(m);
    }
    return Gbk::encode(text);
}

QStringList TestQuestion::Pictures(int frames)
{
    QStringList names;
    // Padded to two digits, so 1 gives 01.jpg and 10 gives 10.jpg.
    for (int k = 1; k <= frames; ++k) names << QStringLiteral("%1.jpg").arg(k, 2, 10, QChar(u'0'));
    return names;
}

bool TestQuestion::WritePack(const TempAppFolder& app, int nNumber, const QByteArray& frameFile,
                             const QStringList& pictures, QSize size)
{
    return WritePack(app.path(), nNumber, frameFile, pictures, size);
}

bool TestQuestion::WritePack(const QString& appDir, int nNumber, const QByteArray& frameFile,
                             const QStringList& pictures, QSize size)
{
    CPackWriter pack;
    if (!frameFile.isEmpty() && !pack.AddFile(QStringLiteral("course.ini"), frameFile))
        return false;
    // Encoded once; every name gets the same bytes.
    const QByteArray picture = TestCourse::Picture("JPG", size.width(), size.height(), Qt::white);
    for (const QString& name : pictures)
        if (!pack.AddFile(name, picture)) return false;
    return pack.WriteToFile(appDir + QStringLiteral("/dat/tmdb/%1.dat").arg(nNumber));
}

CKM* TestQuestion::AddSubject(int nID, QSize finish)
{
    auto* km = new CKM;
    km->m_nID = nID;
    // A QSize is empty when either side is 0 or less.
    if (!finish.isEmpty()) {
        const QString key = QStringLiteral("menu_smenu\\bk_finish.jpg");
        CDBImage::Put(km->m_mapImages, km->m_arrImages,
                      new CDBImage(key, TestCourse::Picture("JPG", finish.width(), finish.height(),
                                                            Qt::green)));
    }
    Globals::m_arrKM.append(km);
    Globals::m_pCurrentKM = km;
    return km;
}

CTM* TestQuestion::AddRecord(int nNumber)
{
    auto* tm = new CTM;
    tm->m_nID = nNumber;
    // Without a current subject the record gets a null m_pKM and subject id 0.
    tm->m_pKM = Globals::m_pCurrentKM;
    tm->m_nKmid = Globals::m_pCurrentKM ? Globals::m_pCurrentKM->m_nID : 0;
    Globals::m_arrTM.append(tm);
    return tm;
}
