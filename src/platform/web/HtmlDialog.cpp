#include "HtmlDialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>

#include "HtmlPage.h"
#include "HtmlView.h"

HtmlDialog::HtmlDialog(int nIDD, Kind kind) : m_nIDD(nIDD), m_kind(kind)
{
    m_pClient = new QWidget(this);
    m_pView = new HtmlView(m_pClient);
    setFocusProxy(m_pView);
    LayOut();
}

HtmlDialog::~HtmlDialog()
{
    if (m_pLoop) m_pLoop->exit(IDCANCEL);
}

bool HtmlDialog::Create(QWidget* pParent)
{
    if (m_bCreated) return true;
    hide();
    switch (m_kind) {
    case ChildPage:
        setParent(pParent, Qt::Widget);
        break;
    case Popup:
        setParent(pParent, Qt::Window | Qt::FramelessWindowHint);
        break;
    case CaptionedPopup: {
        setParent(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint);
        // The page keeps the keys it is given, Escape among them; a shortcut
        // is seen before the page, wherever the focus is in the window.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setContext(Qt::WindowShortcut);
        connect(escape, &QShortcut::activated, this, [this] {
            if (m_pLoop) OnCancel();
        });
        break;
    }
    case TopLevel:
        setParent(pParent, windowFlags() | Qt::Window);
        break;
    }
    hide();
    m_bCreated = true;
    // A window of its own is shown soon after it is made and may wait for its
    // page to show; only child pages wait until they are shown to load.
    if (m_kind != ChildPage) m_pView->webView();
    OnInitDialog();
    return true;
}

int HtmlDialog::DoModal()
{
    if (!Create(parentWidget())) return -1;
    if (m_kind != ChildPage && m_kind != TopLevel) setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    m_pLoop = &loop;
    m_nResult = IDCANCEL;
    // Shown when the loop first runs, as a dialog shows at its first idle moment.
    QTimer::singleShot(0, this, [this] { ShowModal(); });
    loop.exec(QEventLoop::DialogExec);
    return m_nResult;
}

void HtmlDialog::EndDialog(int nResult)
{
    m_nResult = nResult;
    hide();
    if (m_pLoop) m_pLoop->exit(nResult);
}

void HtmlDialog::Navigate(const QString& target)
{
    m_pView->navigate(target);
}

void HtmlDialog::NavigateToBlankPage()
{
    const QString html = QStringLiteral(
                             "<html><head>%1</head><body style=\"background-color:#1f5fa8\">"
                             "</body></html>")
                             .arg(HtmlPage::charsetMeta());
    m_pView->navigateUrl(QUrl(QStringLiteral("data:text/html;charset=gbk,") +
                              QString::fromLatin1(QUrl::toPercentEncoding(html))));
}

void HtmlDialog::UpdateData(bool bSaveAndValidate)
{
    m_pView->updateData(bSaveAndValidate);
}

void HtmlDialog::BindEndButtons(const QString& okId, const QString& cancelId)
{
    m_pView->onClick(okId, [this](const HtmlView::Event&) { OnOK(); });
    m_pView->onClick(cancelId, [this](const HtmlView::Event&) { OnCancel(); });
}

void HtmlDialog::SetClientMargins(const QMargins& margins)
{
    m_clientMargins = margins;
    LayOut();
}

void HtmlDialog::LayOut()
{
    m_pClient->setGeometry(rect().marginsRemoved(m_clientMargins));
    m_pView->setGeometry(m_pClient->rect());
}

void HtmlDialog::resizeEvent(QResizeEvent* e)
{
    Window::resizeEvent(e);
    LayOut();
}

void HtmlDialog::closeEvent(QCloseEvent* e)
{
    // Closing a window of its own cancels it; the object stays.
    e->ignore();
    OnCancel();
}

void HtmlDialog::keyPressEvent(QKeyEvent* e)
{
    // Escape cancels a captioned window run on its own; pages and panes never
    // end on a key.
    if (e->key() == Qt::Key_Escape && m_pLoop && m_kind == CaptionedPopup) {
        OnCancel();
        return;
    }
    Window::keyPressEvent(e);
}
