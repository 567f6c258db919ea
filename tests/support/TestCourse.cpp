#include "TestCourse.h"

#include <QBuffer>
#include <QImage>

#include "data/CKM.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/CVideo.h"
#include "data/CZSD.h"
#include "data/CZhangjie.h"
#include "data/Globals.h"

void TestCourse::FreeModel()
{
    qDeleteAll(Globals::m_arrTM);
    Globals::m_arrTM.clear();
    for (CKM* km : std::as_const(Globals::m_arrKM)) {
        for (CZhangjie* zj : std::as_const(km->m_arrZhangjie)) qDeleteAll(zj->m_arrZSD);
        qDeleteAll(km->m_arrZhangjie);
        qDeleteAll(km->m_arrVideo);
        for (CTest* test : std::as_const(km->m_arrTest)) qDeleteAll(test->m_arrTestTM);
        qDeleteAll(km->m_arrTest);
        delete km;
    }
    Globals::m_arrKM.clear();
    Globals::m_pCurrentKM = nullptr;
}

QByteArray TestCourse::Picture(const char* format, int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
