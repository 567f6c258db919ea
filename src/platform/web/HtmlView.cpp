#include "HtmlView.h"

#include <QChildEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "HtmlViewBridge.h"
#include "HtmlViewPage.h"
#include "LocalFileGuard.h"
#include "LocalPageScheme.h"
#include "platform/base/PendingClicks.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/VirtualKey.h"

namespace {

const QString kScriptName = QStringLiteral("quillon-htmlview");

// A load may end before the document it brought has the runtime (a second
// navigation that overlapped the first); its writes are tried again this often.
constexpr int kDocumentWaitMs = 20;
constexpr int kDocumentWaits = 100;

const char* kindName(int kind)
{
    static const char* const names[] = {"value", "text", "check", "radio"};
    return names[kind];
}

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("HtmlView: missing resource %s", qPrintable(path));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The channel's client library and the view's runtime, read once.
const QString& runtimeSource()
{
    static const QString source = readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                                  u'\n' + readResource(QStringLiteral(":/quillon/htmlview.js"));
    return source;
}

QString toJson(const QJsonValue& value)
{
    const QJsonArray wrapper{value};
    const QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

// The engine's compositor thread may hand a frame to a web view while that view
// is being destroyed, and then calls into a half-destroyed object. A web view
// whose page goes is therefore hidden first, so that its renderer stops
// drawing, and destroyed a moment later, once its last frames have come in. It
// waits hidden in its window; one that goes with its window goes at once.
constexpr int kRetireMs = 1000;

void retire(QWebEngineView* web)
{
    web->hide();
    web->setParent(web->window());
    QTimer::singleShot(kRetireMs, web, &QObject::deleteLater);
}

}  // namespace

// The runtime lives in this static library's resources, which nothing else
// references; outside any namespace, as the resource initialiser's name must be.
static void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(htmlview);
        return true;
    }();
    Q_UNUSED(done);
}

HtmlView::HtmlView(QWidget* parent) : QWidget(parent)
{
    initResources();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bridge = new HtmlViewBridge(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("htmlView"), m_bridge);
}

HtmlView::~HtmlView()
{
    // Before the members go: the page may still answer pending scripts.
    m_destroying = true;
    QWebEngineView* web = std::exchange(m_web, nullptr);
    if (!web) return;
    // The page outlives the view for a moment: its load stops and nothing of
    // it reaches the view any more. It keeps its channel until it goes (the
    // engine crashes on a page that goes after losing its channel).
    QWebEnginePage* page = web->page();
    disconnect(page, nullptr, this, nullptr);
    web->removeEventFilter(this);
    for (QObject* input : std::as_const(m_hookedInputs)) {
        input->removeEventFilter(this);
        disconnect(input, nullptr, this, nullptr);
    }
    m_hookedInputs.clear();
    // Its page answers no click any more.
    PendingClicks::answered(std::exchange(m_clicksOut, 0));
    m_channel->deregisterObject(m_bridge);
    m_channel->setParent(web);
    page->triggerAction(QWebEnginePage::Stop);
    if (isWindow())
        delete web;  // no window of its own to wait in
    else
        retire(web);
}

// Every web view costs a renderer process, memory and idle work, so a view
// gets its web view when it is first shown (or a test reaches into its page);
// a navigation asked for before then loads at that moment.
void HtmlView::createWeb()
{
    if (m_web || m_destroying) return;
    LocalPageScheme::Install();
    LocalFileGuard::Install();
    m_web = new QWebEngineView(this);
    m_web->setPage(new HtmlViewPage(m_web));
    layout()->addWidget(m_web);
    m_web->lower();  // children placed on the view stay above the page
    setFocusProxy(m_web);

    m_web->setContextMenuPolicy(Qt::NoContextMenu);
    QWebEnginePage* page = m_web->page();
    page->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
    page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);

    connect(page, &QWebEnginePage::loadStarted, this, &HtmlView::onLoadStarted);
    connect(page, &QWebEnginePage::loadFinished, this, &HtmlView::onLoadFinished);

    // The widget that takes the view's input is made with the view's first
    // page and may be replaced later; every child of the view gets the hook.
    m_web->installEventFilter(this);
    for (QObject* child : m_web->children()) hookInput(child);
    if (m_keyHook) KeyRouter::SetRoute(m_web, KeyRouter::BrowserHook);

    installScript();
    if (isVisible()) m_web->show();
    if (std::exchange(m_pendingLoad, false)) load(std::exchange(m_pendingContent, {}));
}

void HtmlView::showEvent(QShowEvent* event)
{
    createWeb();
    QWidget::showEvent(event);
}

// ---- navigation

void HtmlView::navigate(const QString& target)
{
    static const QString filePrefix = QStringLiteral("file://");
    if (target.startsWith(filePrefix, Qt::CaseInsensitive) &&
        target.mid(filePrefix.size()).startsWith(u'/')) {
        navigateUrl(QUrl::fromLocalFile(target.mid(filePrefix.size())));
        return;
    }
    const QUrl url(target);
    if (QDir::isAbsolutePath(target) || url.scheme().isEmpty()) {
        navigateUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
        return;
    }
    navigateUrl(url);
}

void HtmlView::navigateUrl(const QUrl& url)
{
    startLoad(url, {});
}

bool HtmlView::showContent(const QUrl& fileUrl, const QByteArray& html)
{
    // The engine hands the page over as a data: address, which it refuses
    // above this length.
    constexpr qsizetype kMaxAddress = 2 * 1024 * 1024;
    static const QByteArray prefix = QByteArrayLiteral("data:text/html;charset=GBK,");
    if (html.isEmpty() || prefix.size() + html.toPercentEncoding().size() > kMaxAddress)
        return false;
    startLoad(fileUrl, html);
    return true;
}

void HtmlView::startLoad(const QUrl& url, const QByteArray& content)
{
    ++m_navSerial;
    m_documentWaits = 0;
    m_loading = true;
    m_url = url;
    if (!m_web) {
        m_pendingLoad = true;
        m_pendingContent = content;
        return;
    }
    if (m_configDirty) installScript();
    load(content);
}

void HtmlView::load(const QByteArray& content)
{
    const QUrl url = LocalPageScheme::fromFileUrl(m_url);
    if (content.isEmpty())
        m_web->page()->load(url);
    else
        m_web->page()->setContent(content, QStringLiteral("text/html;charset=GBK"), url);
}

QUrl HtmlView::url() const
{
    return m_url;
}

void HtmlView::onLoadStarted()
{
    // A navigation the page made itself (a link): writes wait for it too.
    if (!m_loading) {
        ++m_navSerial;
        m_loading = true;
    }
}

void HtmlView::onLoadFinished(bool ok)
{
    // Clicks the old document did not answer it never will.
    PendingClicks::answered(std::exchange(m_clicksOut, 0));
    if (!m_web->url().isEmpty()) m_url = LocalPageScheme::toFileUrl(m_web->url());
    if (ok) {
        sendWrites(m_navSerial, true);
        return;
    }
    // Nothing of the failed page takes values; the copy keeps what was written.
    for (auto it = m_queued.cbegin(); it != m_queued.cend(); ++it) {
        if (m_inFlight.value(it.key()) == it->seq) m_inFlight.remove(it.key());
    }
    m_queued.clear();
    m_loading = false;
    m_lastLoadOk = false;
    emit loadFinished(false);
}

// Hands the queued writes to the page shown now; the answer holds the page's
// document and all its bound values after the writes.
void HtmlView::sendWrites(quint64 serial, bool finishingLoad)
{
    QJsonArray writes;
    const QMap<QString, Write> sent = std::exchange(m_queued, {});
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        const Binding& b = m_bindings[it.key()];
        QJsonObject w{{"kind", kindName(b.kind)}, {"name", b.name}};
        w.insert("value", QJsonValue::fromVariant(it->value));
        writes.append(w);
    }
    const quint64 upTo = m_writeSeq;
    const QString script =
        QStringLiteral("window.__quillonView ? window.__quillonView.apply(%1) : null")
            .arg(toJson(writes));
    QPointer<HtmlView> self(this);
    m_web->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                 [self, serial, upTo, finishingLoad, sent](const QVariant& result) {
                                     if (self && !self->m_destroying)
                                         self->applied(serial, upTo, finishingLoad, result, sent);
                                 });
}

void HtmlView::applied(quint64 serial, quint64 upTo, bool finishingLoad, const QVariant& result,
                       const QMap<QString, Write>& sent)
{
    const QVariantMap answer = result.toMap();
    if (answer.isEmpty() && finishingLoad && serial == m_navSerial &&
        m_documentWaits < kDocumentWaits) {
        // The document of this load has no runtime yet: the writes go again,
        // unless newer ones for the same values came meanwhile.
        for (auto it = sent.cbegin(); it != sent.cend(); ++it)
            if (!m_queued.contains(it.key())) m_queued.insert(it.key(), *it);
        ++m_documentWaits;
        QTimer::singleShot(kDocumentWaitMs, this, [this, serial] {
            if (serial == m_navSerial && m_loading) sendWrites(serial, true);
        });
        return;
    }
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        if (*it <= upTo)
            it = m_inFlight.erase(it);
        else
            ++it;
    }
    if (!answer.isEmpty()) {
        m_token = answer.value(QStringLiteral("token")).toString();
        mergeValues(answer.value(QStringLiteral("values")).toMap());
    }
    if (!finishingLoad || serial != m_navSerial) return;
    m_loading = false;
    m_lastLoadOk = true;
    if (!m_queued.isEmpty()) sendWrites(m_navSerial, false);
    emit loadFinished(true);
}

void HtmlView::flushWrites()
{
    if (m_loading || !m_lastLoadOk || m_queued.isEmpty()) return;
    sendWrites(m_navSerial, false);
}

// ---- event map and bindings

void HtmlView::onClick(const QString& id, Handler handler)
{
    m_clickIds.insert(id, std::move(handler));
    configChanged();
}

void HtmlView::onClassClick(const QString& className, Handler handler)
{
    m_clickClasses.insert(className, std::move(handler));
    configChanged();
}

void HtmlView::onChange(const QString& id, Handler handler)
{
    m_changeIds.insert(id, std::move(handler));
    configChanged();
}

QString HtmlView::keyOf(Kind kind, const QString& name)
{
    return QLatin1String(kindName(kind)) + u':' + name;
}

void HtmlView::bind(Kind kind, const QString& name, QString* text, int* number)
{
    const QString key = keyOf(kind, name);
    if (!m_bindings.contains(key)) {
        m_bindingOrder.append(key);
        configChanged();
    }
    m_bindings.insert(key, Binding{kind, name, text, number});
}

void HtmlView::bindValue(const QString& id, QString* field)
{
    bind(Value, id, field, nullptr);
}

void HtmlView::bindInnerText(const QString& id, QString* field)
{
    bind(Text, id, field, nullptr);
}

void HtmlView::bindCheckBox(const QString& id, int* field)
{
    bind(Check, id, nullptr, field);
}

void HtmlView::bindRadio(const QString& name, int* field)
{
    bind(Radio, name, nullptr, field);
}

void HtmlView::updateData(bool fromPage)
{
    for (const QString& key : std::as_const(m_bindingOrder)) {
        const Binding b = m_bindings.value(key);
        if (fromPage) {
            const auto it = m_values.constFind(key);
            if (it == m_values.cend()) continue;
            if (b.text) *b.text = it->toString();
            if (b.number) *b.number = it->toInt();
        } else if (b.text) {
            write(b.kind, b.name, *b.text);
        } else if (b.number) {
            write(b.kind, b.name, *b.number);
        }
    }
    if (!fromPage) flushWrites();
}

QString HtmlView::value(const QString& id) const
{
    return m_values.value(keyOf(Value, id)).toString();
}

QString HtmlView::innerText(const QString& id) const
{
    return m_values.value(keyOf(Text, id)).toString();
}

int HtmlView::checkState(const QString& id) const
{
    return m_values.value(keyOf(Check, id), 0).toInt();
}

int HtmlView::radioIndex(const QString& name) const
{
    return m_values.value(keyOf(Radio, name), -1).toInt();
}

void HtmlView::setValue(const QString& id, const QString& value)
{
    write(Value, id, value);
    flushWrites();
}

void HtmlView::setInnerText(const QString& id, const QString& text)
{
    write(Text, id, text);
    flushWrites();
}

void HtmlView::setCheckState(const QString& id, int state)
{
    write(Check, id, state);
    flushWrites();
}

void HtmlView::setRadioIndex(const QString& name, int index)
{
    write(Radio, name, index);
    flushWrites();
}

void HtmlView::write(Kind kind, const QString& name, const QVariant& value)
{
    const QString key = keyOf(kind, name);
    if (!m_bindings.contains(key)) bind(kind, name, nullptr, nullptr);
    m_values.insert(key, value);
    const quint64 seq = ++m_writeSeq;
    m_queued.insert(key, Write{seq, value});
    m_inFlight.insert(key, seq);
}

void HtmlView::setFlatScrollBars(bool flat)
{
    if (m_flatScrollBars == flat) return;
    m_flatScrollBars = flat;
    configChanged();
}

QString HtmlView::configJson() const
{
    const auto names = [](const QHash<QString, Handler>& map) {
        QJsonObject o;
        for (auto it = map.cbegin(); it != map.cend(); ++it) o.insert(it.key(), true);
        return o;
    };
    QJsonArray values;
    for (const QString& key : m_bindingOrder) {
        const Binding& b = m_bindings[key];
        values.append(QJsonObject{{"kind", kindName(b.kind)}, {"name", b.name}});
    }
    const QJsonObject config{{"clickIds", names(m_clickIds)},
                             {"clickClasses", names(m_clickClasses)},
                             {"changeIds", names(m_changeIds)},
                             {"values", values},
                             {"flatScrollBars", m_flatScrollBars}};
    return toJson(config);
}

// Bindings usually come all at once when a page class is made; the new set goes
// to the documents to come and to the one shown, once per turn of the loop.
void HtmlView::configChanged()
{
    m_configDirty = true;
    if (m_configPosted) return;
    m_configPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_configPosted = false;
        // A view without its web view yet installs the set when it gets it.
        if (!m_configDirty || !m_web) return;
        installScript();
        m_web->page()->runJavaScript(
            QStringLiteral("window.__quillonView && window.__quillonView.configure(%1)")
                .arg(configJson()),
            QWebEngineScript::ApplicationWorld);
    });
}

void HtmlView::installScript()
{
    QWebEngineScriptCollection& scripts = m_web->page()->scripts();
    for (const QWebEngineScript& old : scripts.find(kScriptName)) scripts.remove(old);
    QWebEngineScript script;
    script.setName(kScriptName);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(runtimeSource() +
                         QStringLiteral("\n__quillonInstall(%1);\n").arg(configJson()));
    scripts.insert(script);
    m_configDirty = false;
}

// ---- reports from the page

void HtmlView::pageReady(const QString& token)
{
    // A document announcing itself after its load ended is an old one whose
    // message came late; the load's own answer named the current one.
    if (m_loading) m_token = token;
}

void HtmlView::pageEvent(const QString& token, const QVariantMap& event, const QVariantMap& values)
{
    if (token != m_token) return;
    mergeValues(values);
    // Handlers may navigate, show messages or delete the view: not inside the
    // channel's delivery.
    QTimer::singleShot(0, this, [this, event] { dispatch(event); });
}

void HtmlView::pageValues(const QString& token, const QVariantMap& values)
{
    if (token == m_token) mergeValues(values);
}

// Whatever document it reached: the click's own event, if any, was
// reported before and its handler is posted ahead of this.
void HtmlView::pageClickDone()
{
    QTimer::singleShot(0, this, [this] {
        if (m_clicksOut == 0) return;
        --m_clicksOut;
        PendingClicks::answered();
    });
}

// The page reports every bound value its document has; a value missing there
// has no element, and the copy forgets it, unless a write to it is on its way.
void HtmlView::mergeValues(const QVariantMap& values)
{
    for (const QString& key : std::as_const(m_bindingOrder)) {
        if (m_inFlight.contains(key)) continue;
        const auto it = values.constFind(key);
        if (it == values.cend()) {
            m_values.remove(key);
            continue;
        }
        const Kind kind = m_bindings[key].kind;
        if (kind == Value || kind == Text)
            m_values.insert(key, it->toString());
        else
            m_values.insert(key, it->toInt());
    }
}

void HtmlView::dispatch(const QVariantMap& event)
{
    const QString type = event.value(QStringLiteral("type")).toString();
    const QString key = event.value(QStringLiteral("key")).toString();
    const QHash<QString, Handler>& map =
        type == QLatin1String("change")
            ? m_changeIds
            : (event.value(QStringLiteral("binding")).toString() == QLatin1String("class")
                   ? m_clickClasses
                   : m_clickIds);
    const Handler handler = map.value(key);
    if (!handler) return;
    Event e;
    e.type = type;
    e.id = event.value(QStringLiteral("id")).toString();
    e.className = event.value(QStringLiteral("className")).toString();
    e.index = event.value(QStringLiteral("index")).toInt();
    handler(e);
}

// ---- keys

void HtmlView::setKeyHook(KeyHook hook)
{
    m_keyHook = std::move(hook);
    // The program's key routing leaves the hooked keys to this hook.
    if (m_web) KeyRouter::SetRoute(m_web, m_keyHook ? KeyRouter::BrowserHook : KeyRouter::None);
}

void HtmlView::hookInput(QObject* object)
{
    if (!object || m_hookedInputs.contains(object)) return;
    m_hookedInputs.insert(object);
    object->installEventFilter(this);
    connect(object, &QObject::destroyed, this,
            [this](QObject* gone) { m_hookedInputs.remove(gone); });
}

bool HtmlView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_web) {
        if (event->type() == QEvent::ChildAdded)
            hookInput(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    // The page answers each release of the last button held, click or not.
    if (event->type() == QEvent::MouseButtonRelease && m_hookedInputs.contains(watched) &&
        static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
        ++m_clicksOut;
        PendingClicks::sent();
    }
    if (!m_keyHook || !m_hookedInputs.contains(watched)) return false;

    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Claimed, so that no shortcut of the program takes the key first.
        auto* key = static_cast<QKeyEvent*>(event);
        if (!KeyRouter::IsBrowserHookKey(key->key(), key->modifiers())) return false;
        key->accept();
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!KeyRouter::IsBrowserHookKey(key->key(), key->modifiers())) return false;
        m_swallowedKeys.insert(key->key());
        if (const int vk = VirtualKey::FromQtKey(key->key(), key->modifiers())) {
            const KeyHook hook = m_keyHook;
            hook(vk);
        }
        return true;
    }
    case QEvent::KeyRelease:
        return m_swallowedKeys.remove(static_cast<QKeyEvent*>(event)->key());
    default:
        return false;
    }
}
