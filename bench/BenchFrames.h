#pragma once

#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <functional>

#include "BenchProbe.h"

// A page's own insertions beside the frames it holds already, timed by the
// page itself: 2000 paragraphs appended one by one beside `present` empty
// frames, then 200 frames given in one markup. Shared by the program's side
// and the floor's (a bare web view), each loading an empty page with load().
namespace BenchFrames {

inline int Measure(QWebEnginePage* page, const std::function<bool()>& load, const QString& prefix,
                   int reps)
{
    for (int rep = 0; rep <= reps; ++rep)
        for (int present : {20, 200}) {
            if (!load()) return 1;
            QVariant result;
            bool done = false;
            page->runJavaScript(
                QStringLiteral(
                    "(function () { for (let k = 0; k < %1; ++k)"
                    " document.body.appendChild(document.createElement('iframe'));"
                    " let t0 = performance.now(); for (let k = 0; k < 2000; ++k)"
                    " document.body.appendChild(document.createElement('p'));"
                    " const appends = performance.now() - t0;"
                    " const d = document.body.appendChild(document.createElement('div'));"
                    " t0 = performance.now(); d.innerHTML = '<iframe></iframe>'.repeat(200);"
                    " return [appends, performance.now() - t0]; })()")
                    .arg(present),
                [&](const QVariant& value) {
                    result = value;
                    done = true;
                });
            if (!BenchProbe::SpinUntil([&] { return done; }, 300000)) return 1;
            const QVariantList times = result.toList();
            if (times.size() != 2) return 1;
            if (rep == 0) continue;
            BenchProbe::Emit(prefix + QStringLiteral("appends_%1_ms").arg(present),
                             times[0].toDouble());
            if (present == 200)
                BenchProbe::Emit(prefix + QStringLiteral("markup_ms"), times[1].toDouble());
        }
    return 0;
}

}  // namespace BenchFrames
