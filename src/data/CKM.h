#pragma once

#include <QList>
#include <QString>

class CZhangjie;
class CVideo;
class CTest;

// A subject (course module): its chapters, lesson videos, test papers and the
// image store of its common packs.
class CKM {
public:
    CKM() = default;
    virtual ~CKM();

    int m_nID = 0;
    QString m_strName;
    int m_nVersion = 0;
    QList<CZhangjie*> m_arrZhangjie;
    QList<CVideo*> m_arrVideo;
    QList<CTest*> m_arrTest;
};
