#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QWebEnginePage>
#include <memory>

#include "TestGuard.h"
#include "platform/base/Spin.h"

// The fonts the web engine drew an element's text with, as its developer tools
// report them (CSS.getPlatformFontsForNode), asked through a tools page attached
// to the page. Header only, so tests that never show a page need not link the
// web engine.
class PageFontProbe {
public:
    explicit PageFontProbe(QWebEnginePage* page) : m_tools(new QWebEnginePage(page->profile()))
    {
        bool loaded = false;
        QObject::connect(m_tools.get(), &QWebEnginePage::loadFinished,
                         [&loaded](bool) { loaded = true; });
        page->setDevToolsPage(m_tools.get());
        TestGuard::Until([&] { return loaded; });
        // The tools' own front end talks to the page too: answers to our
        // numbers are kept here, everything else goes on to it.
        run("window.probeAnswers={};"
            "var forward=DevToolsAPI.dispatchMessage.bind(DevToolsAPI);"
            "DevToolsAPI.dispatchMessage=function(m){var a=JSON.parse(m);"
            "if(a.id>=1000000){probeAnswers[a.id]=m;return;}forward(m);};");
        call("DOM.enable");
        call("CSS.enable");
    }

    // "family" per font used for the first element the selector finds, in the
    // order reported; empty when nothing was reported.
    QStringList families(const QString& selector)
    {
        // The front end may fetch the document again meanwhile, which renumbers
        // the nodes: a number that no longer holds is asked for afresh.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QJsonObject document = call("DOM.getDocument");
            const int root = document["root"].toObject()["nodeId"].toInt();
            const int node =
                call("DOM.querySelector", {{"nodeId", root}, {"selector", selector}})["nodeId"]
                    .toInt();
            if (node == 0) continue;
            const QJsonObject fonts = call("CSS.getPlatformFontsForNode", {{"nodeId", node}});
            if (!fonts.contains("fonts")) continue;
            QStringList names;
            for (const QJsonValue& font : fonts["fonts"].toArray())
                names << font.toObject()["familyName"].toString();
            return names;
        }
        return {};
    }

private:
    QVariant run(const QString& script)
    {
        bool done = false;
        QVariant result;
        m_tools->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        TestGuard::Until([&] { return done; });
        return result;
    }

    // The result of a protocol command; empty on an error or no answer.
    QJsonObject call(const QString& method, const QJsonObject& params = {})
    {
        const int id = ++m_lastId;
        const QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
        run(QStringLiteral("InspectorFrontendHost.sendMessageToBackend(%1)")
                .arg(QString::fromUtf8(
                    QJsonDocument(QJsonArray{QString::fromUtf8(
                                      QJsonDocument(message).toJson(QJsonDocument::Compact))})
                        .toJson(QJsonDocument::Compact)
                        .mid(1)
                        .chopped(1))));
        QString answer;
        TestGuard::Until([&] {
            answer = run(QStringLiteral("probeAnswers[%1]||''").arg(id)).toString();
            return !answer.isEmpty();
        });
        return QJsonDocument::fromJson(answer.toUtf8()).object()["result"].toObject();
    }

    std::unique_ptr<QWebEnginePage> m_tools;
    int m_lastId = 1000000;
};
