#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

// The pictures of the simulated chrome (menus, toolbars, panels, start menu)
// and the finish panel, drawn for the common packs: every button as a pair of
// state pictures with its caption or symbol on the transparent key colour,
// every bar and panel as its background. The table follows the chrome's
// naming and layout; the chrome can add the names it builds through
// SetNameSource, and a name the table does not know gets a plain button.
// CChromePainter draws each entry.
class CChromePictures {
public:
    enum class Look { Title, MenuItem, ToolButton, Cell, Colour, Line, StartButton, StartItem };
    enum class PanelKind { Menu, Bar, Floating, Start, Finish };

    struct Button {
        QString stem;     // folder\btn_..., lower case
        QString caption;  // what the picture shows and hints name
        QString parent;   // stem of the button that opens its panel; empty for bars
        QString owner;    // chrome class
        QSize size;
        Look look = Look::ToolButton;
        QRgb colour = 0;     // swatch of a colour cell
        int shape = 0;       // figure of a gallery cell or line sample
        QString symbol;      // short text drawn in place of the caption
        bool opens = false;  // opens a further panel
        bool checked = false;
    };
    // The text a button's picture shows and where: the caption, a symbol or
    // its first character; none for swatches, line samples and figures.
    struct Label {
        QRect rect;
        QString text;
        int pixelSize = 12;
        int flags = 0x0084;  // centred
        bool bold = false;
    };
    struct Panel {
        QString name;  // folder\bk_....jpg
        QSize size;
        PanelKind kind = PanelKind::Menu;
        QString title;          // caption strip of a floating toolbar, text of the finish panel
        QList<int> separators;  // y of separator lines in a menu
    };

    static const CChromePictures& Get();

    // Names of further pictures the chrome builds (folder\file.jpg). Once set,
    // Names() includes them, so the packs always hold what the chrome asks for.
    using NameSource = std::function<QStringList()>;
    static void SetNameSource(NameSource source);

    // Every picture name of the common packs, lower case, sorted.
    QStringList Names() const;
    // The picture file of a name of Names().
    QByteArray Picture(const QString& name) const;

    const Button* FindButton(const QString& stem) const;
    Label LabelOf(const Button& b) const;
    const QList<Button>& Buttons() const { return m_buttons; }
    // How a learner reaches the button: captions from the menu bar or toolbar
    // down to it, quoted and joined by arrows.
    QString Path(const QString& stem) const;
    // The Chinese name of a toolbar class ("常用" for the standard toolbar).
    static QString ToolbarName(const QString& chromeClass);

private:
    CChromePictures();
    void Build();
    Button& Add(const QString& stem, const QString& caption, const QString& parent,
                const QString& owner, QSize size, Look look);
    void AddPanel(const QString& name, QSize size, PanelKind kind, const QString& title = {},
                  QList<int> separators = {});

    QList<Button> m_buttons;
    QList<Panel> m_panels;
    QHash<QString, int> m_buttonIndex;
    QHash<QString, int> m_panelIndex;
};
