#pragma once

#include <QHash>
#include <QString>

#include "scripts/CQuestionDesc.h"

// The hint line of a step: one sentence saying how the row's action is done,
// written from the row itself (the menu path of a chrome item, the key, the
// context-menu command, the value a widget must hold).
class CHintWriter {
public:
    // labels: the short label drawn on each mouse region of the frame, by RegionKey.
    CHintWriter(const CQuestionDesc& desc, const QHash<QString, QString>& labels);

    QString Text(const CQuestionDesc::Row& row) const;

    static QString RegionKey(const CQuestionDesc::Region& r);
    static QString KeyName(int vk, int modifiers);
    // Caption of an image button of a question's own pictures, by its stem.
    static QString ImageButtonCaption(const QString& stem);
    // A context-menu caption without its accelerator marks and shortcut.
    static QString MenuCaption(int menu, int command);

private:
    QString Where(const CQuestionDesc::Trigger& t) const;
    QString WidgetName(const CQuestionDesc::Ref& ref, int frame) const;
    QString Condition(const CQuestionDesc::Condition& c, int frame) const;
    QString ChromeClick(const CQuestionDesc::ChromeRef& ref, int frame) const;

    const CQuestionDesc& m_desc;
    QHash<QString, QString> m_labels;
};
