#pragma once

#include <QString>

class ScriptPlayer;

// Inputs written in the edge rows' language (docs/SCRIPTS.md), several joined
// by ';': "hold Enter; left-down 300 150; key Ctrl+M", made by a player on
// the current frame of its run.
class EdgeInput {
public:
    // Plays the inputs in order; false, with the reason, at the first that
    // is not written in the language or cannot be made.
    static bool Play(ScriptPlayer& player, const QString& inputs, QString* why = nullptr);

private:
    static bool PlayOne(ScriptPlayer& player, const QString& input, QString* why);
};
