#pragma once

#include <QMargins>
#include <QPointer>

#include "platform/ui/Window.h"

class HtmlView;
class QEventLoop;

// A window whose client area is one web view: the base of every page of the
// front-end. It is made hidden, either as a child page of another window or as
// a window of its own, and initialises itself in OnInitDialog. Ending it
// (EndDialog) hides it; a window run with DoModal then returns.
class HtmlDialog : public Window {
    Q_OBJECT
public:
    enum Kind {
        ChildPage,       // a child of its parent window
        Popup,           // a window of its own without frame, above its parent
        CaptionedPopup,  // a window of its own with a caption and a close box
        TopLevel,        // a plain window of its own; it dresses itself
    };
    enum { IDOK = 1, IDCANCEL = 2 };

    // nIDD is the page's template number; the kind says what Create makes.
    HtmlDialog(int nIDD, Kind kind);
    ~HtmlDialog() override;

    int GetTemplate() const { return m_nIDD; }
    Kind GetKind() const { return m_kind; }
    void SetKind(Kind kind) { m_kind = kind; }

    // Makes the window hidden (a child page of pParent, or a window of its own
    // owned by pParent) and runs OnInitDialog once.
    bool Create(QWidget* pParent);
    bool IsCreated() const { return m_bCreated; }
    // The page's own set-up. Its result only tells whether the page would
    // take the focus itself, as pages answer; nothing depends on it.
    virtual bool OnInitDialog() { return true; }

    // Creates the window, shows it once the event loop runs and waits until it
    // ends; returns the result it ended with. Windows of their own block the
    // input of the others meanwhile.
    int DoModal();
    // Whether the window's modal run has started and not yet ended.
    bool IsRunning() const { return !m_pLoop.isNull(); }
    void EndDialog(int nResult);
    virtual void OnOK() { EndDialog(IDOK); }
    // Shows the window when its modal run starts.
    virtual void ShowModal() { show(); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    HtmlView* View() const { return m_pView; }
    // The area of the window below any caption of its own; the web view fills
    // it, and child pages are placed in it.
    QWidget* Client() const { return m_pClient; }
    void Navigate(const QString& target);
    // The page's minimal starting document (an empty blue page).
    void NavigateToBlankPage();
    // Page data exchange: true takes the page values into the bound fields.
    void UpdateData(bool bSaveAndValidate);

protected:
    // Clicks on these page elements end the dialog as accepted or cancelled.
    void BindEndButtons(const QString& okId, const QString& cancelId);
    // Room a window of its own keeps around its client area (caption, frame).
    void SetClientMargins(const QMargins& margins);
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void LayOut();

    int m_nIDD;
    Kind m_kind;
    bool m_bCreated = false;
    int m_nResult = 0;
    QWidget* m_pClient = nullptr;
    HtmlView* m_pView = nullptr;
    QMargins m_clientMargins;
    QPointer<QEventLoop> m_pLoop;
};
