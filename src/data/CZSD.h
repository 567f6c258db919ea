#pragma once

#include <QList>
#include <QString>

class CZhangjie;
class CTM;

// A knowledge point of a chapter; refers to its questions.
class CZSD {
public:
    CZSD() = default;
    virtual ~CZSD() = default;

    int m_nID = 0;
    int m_nKmid = 0;
    int m_nZjid = 0;
    QString m_strDesc;
    int m_nRequire = 0;
    CZhangjie* m_pZhangjie = nullptr;
    QList<CTM*> m_arrTM;  // references
};
