#pragma once

#include <QByteArray>

#include "demodata/CChromePictures.h"

// How the chrome's pictures look: a button of CChromePictures' table in one of
// its two states, with the text its label places, as a bitmap on the
// transparent key colour; a bar's or panel's background as a JPEG.
class CChromePainter {
public:
    static QByteArray DrawButton(const CChromePictures::Button& b,
                                 const CChromePictures::Label& label, bool hover);
    static QByteArray DrawPanel(const CChromePictures::Panel& panel);
};
