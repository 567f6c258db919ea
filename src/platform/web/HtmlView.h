#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QRect>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>

class QWebChannel;
class QWebEngineView;
class HtmlViewBridge;

// A web view that a page class drives the way an element event map and page
// data exchange work: handlers bound to clicks and changes of page elements,
// and a set of page values (input values, inner texts, check boxes, radio
// groups) kept in a C++ copy, so reading them is synchronous. The copy follows
// the page: every bound event carries the values as they were at that moment,
// and typing or clicking in the page refreshes them. Values written from C++ go
// into the copy at once and into the page when it has loaded; a write made
// before or during a navigation reaches the page that navigation loads.
//
// Pages are GBK unless they declare otherwise; the view shows no context menu.
// Children placed on the view (a question's frames) lie above the page. The web
// view itself is made when the view is first shown: until then a navigation
// waits (isLoading() holds) and writes go to the copy and wait with it. When
// the view goes, its web view is hidden at once and destroyed a moment later,
// once its renderer has stopped drawing.
class HtmlView : public QWidget {
    Q_OBJECT
public:
    struct Event {
        QString type;       // "click" or "change"
        QString id;         // id of the element the binding matched; empty when it has none
        QString className;  // that element's class attribute
        // Its position, in document order, among the page's elements with the
        // same id (id bindings) or the bound class (class bindings).
        int index = 0;
    };
    using Handler = std::function<void(const Event&)>;
    using KeyHook = std::function<void(int virtualKey)>;

    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView() override;

    // A full path of a local file, "file://" followed by one, or a URL with its
    // scheme ("about:blank", "data:..."). Only files of the folder the page
    // scheme serves load (LocalPageScheme::setFolder), and no web address.
    void navigate(const QString& target);
    void navigateUrl(const QUrl& url);
    // Shows the page (GBK bytes) at the address
    // of a local file, as though the file held it: addresses in it are
    // relative to the file's folder and url() names the file. For a page the
    // program made but could not write. False, showing nothing new, for a
    // page too large to be handed over this way (about 2 MB).
    bool showContent(const QUrl& fileUrl, const QByteArray& html);
    // The page shown, or the one the last navigation asked for until it has
    // loaded.
    QUrl url() const;
    // True from a navigation until its page has loaded and received the values
    // written for it.
    bool isLoading() const { return m_loading; }
    // Whether the last navigation's page loaded (false once one failed).
    bool lastLoadOk() const { return m_lastLoadOk; }
    // Whether values written since have yet to reach the page shown.
    bool hasWritesInFlight() const { return !m_inFlight.isEmpty(); }

    // Event map, one handler per id or class (binding again replaces it). A click
    // on an element, or inside it, reaches the handler of its id and those of its
    // classes, each once. Handlers run after the page's own scripts have seen the
    // event, on a later turn of the event loop, with the copy of the page values
    // as it was at the event.
    void onClick(const QString& id, Handler handler);
    void onClassClick(const QString& className, Handler handler);
    void onChange(const QString& id, Handler handler);

    // Page data. Each binding names an element (by id; radio groups by name) and
    // optionally a field of the page class that updateData moves the value to and
    // from. A field bound twice keeps the last binding.
    void bindValue(const QString& id, QString* field = nullptr);
    void bindInnerText(const QString& id, QString* field = nullptr);
    void bindCheckBox(const QString& id, int* field = nullptr);  // 0, 1, or 2 indeterminate
    void bindRadio(const QString& name, int* field = nullptr);  // index of the checked one, -1 none
    // true: fields from the copy of the page values (a field whose element the
    // page lacks keeps its value); false: fields into the page.
    void updateData(bool fromPage);

    // The copy of the page values. Writing binds the element when it is not yet.
    QString value(const QString& id) const;
    QString innerText(const QString& id) const;
    int checkState(const QString& id) const;
    int radioIndex(const QString& name) const;
    void setValue(const QString& id, const QString& value);
    void setInnerText(const QString& id, const QString& text);
    void setCheckState(const QString& id, int state);
    void setRadioIndex(const QString& name, int index);

    // Host flag: flat scroll bars in every page shown from now on.
    void setFlatScrollBars(bool flat);
    // F1 to F12 and every key pressed with Ctrl, typed while the page has the
    // focus, go once to the hook and never to the page. No hook: the page gets
    // every key.
    void setKeyHook(KeyHook hook);

    // The web view; it is made now if the view has not been shown yet.
    QWebEngineView* webView() const
    {
        const_cast<HtmlView*>(this)->createWeb();
        return m_web;
    }

signals:
    // A page has loaded (ok) or failed to; the values written for it are in it.
    void loadFinished(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class HtmlViewBridge;

    enum Kind { Value, Text, Check, Radio };
    struct Binding {
        Kind kind;
        QString name;
        QString* text = nullptr;
        int* number = nullptr;
    };
    struct Write {
        quint64 seq;
        QVariant value;
    };

    void createWeb();
    // A navigation to m_url, showing content in its place when not empty.
    void startLoad(const QUrl& url, const QByteArray& content);
    void load(const QByteArray& content);
    static QString keyOf(Kind kind, const QString& name);
    void bind(Kind kind, const QString& name, QString* text, int* number);
    void write(Kind kind, const QString& name, const QVariant& value);
    void flushWrites();
    void sendWrites(quint64 serial, bool finishingLoad);
    void configChanged();
    void installScript();
    QString configJson() const;

    void onLoadStarted();
    void onLoadFinished(bool ok);
    void applied(quint64 serial, quint64 upTo, bool finishingLoad, const QVariant& result,
                 const QMap<QString, Write>& sent);

    // From the page, through the bridge.
    void pageReady(const QString& token);
    void pageEvent(const QString& token, const QVariantMap& event, const QVariantMap& values);
    void pageValues(const QString& token, const QVariantMap& values);
    void pageClickDone();
    void mergeValues(const QVariantMap& values);
    void dispatch(const QVariantMap& event);

    void hookInput(QObject* object);

    QWebEngineView* m_web = nullptr;  // made when first shown
    HtmlViewBridge* m_bridge = nullptr;
    QWebChannel* m_channel = nullptr;
    bool m_pendingLoad = false;   // m_url waits for the web view
    QByteArray m_pendingContent;  // ... with this content, when not empty

    QHash<QString, Handler> m_clickIds, m_clickClasses, m_changeIds;
    QList<QString> m_bindingOrder;       // keys, in binding order
    QHash<QString, Binding> m_bindings;  // by key
    QHash<QString, QVariant> m_values;   // the copy of the page values, by key

    // Writes not yet in a page, by key; a key stays in m_inFlight until the page
    // has confirmed the write, and page reports of it are ignored until then.
    QMap<QString, Write> m_queued;
    QHash<QString, quint64> m_inFlight;
    quint64 m_writeSeq = 0;

    QUrl m_url;       // see url()
    QString m_token;  // the document whose reports count
    bool m_loading = false;
    bool m_lastLoadOk = false;
    quint64 m_navSerial = 0;  // counts loads, so late answers about older ones are dropped
    int m_documentWaits = 0;  // retries of a load's writes while its document is not ready
    bool m_configDirty = true;
    bool m_configPosted = false;
    bool m_destroying = false;
    bool m_flatScrollBars = false;

    KeyHook m_keyHook;
    QSet<int> m_swallowedKeys;  // pressed keys whose release the page must not see either
    QSet<QObject*> m_hookedInputs;
    int m_clicksOut = 0;  // mouse releases handed to the page, not yet answered
};
