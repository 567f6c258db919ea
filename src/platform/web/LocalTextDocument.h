#pragma once

#include <QTextDocument>

// A text document that takes the pictures and style sheets its page names
// only from regular local files (RegularFile), read whole within the bound: a
// FIFO, a device, a socket or a folder in their place is never opened nor
// waited on. Names without a folder are taken from the folder of baseUrl();
// with none, they name nothing. A name that leads nowhere is not looked for
// elsewhere: Qt's own loader would try it in the working folder too, with a
// plain open. A picture that cannot be read or decoded shows as an empty one.
class LocalTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit LocalTextDocument(QObject* parent = nullptr);

    // Where names without a folder are found: the folder of a page's file.
    void SetFolder(const QString& folder);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
