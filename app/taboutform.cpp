/*
 * Builds a fixed-size dialog with two tabs: one shows version, credit, homepage link and logo, the
 * other a read-only text about the libraries and tools of the build. The constructor makes both
 * tab pages first, as the two build functions lay their content into them, and connects the link
 * only once buildAboutTab has made it. An event filter on the white panel fits the link's width to
 * the panel at each resize.
 */
#include "app/taboutform.h"

#include "app/buildinfo.h"
#include "app/homepage.h"
#include "platform/desktop/handlerguard.h"
#include "platform/widgets/linklabel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int TabWidth = 50;
constexpr QSize LogoSize{218, 58};

class FixedWidthTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // The style still decides the height; only the width is fixed, so both tabs match whatever
    // their captions.
    QSize tabSizeHint(int index) const override { return {TabWidth, QTabBar::tabSizeHint(index).height()}; }

    // The style's padding would cut a caption short at this width, so the
    // caption is centred in the whole tab.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab option;
            initStyleOption(&option, i);
            // Only the tab's shape is left to the style; having it draw the whole tab would bring
            // back its padded caption.
            painter.drawControl(QStyle::CE_TabBarTabShape, option);
            painter.drawItemText(option.rect, Qt::AlignCenter, option.palette, isTabEnabled(i), option.text,
                                 QPalette::WindowText);
            if (option.state & QStyle::State_HasFocus) {
                QStyleOptionFocusRect focus;
                focus.QStyleOption::operator=(option);
                // Three pixels in on each side: a tab 50 wide gets a focus frame 44 wide.
                focus.rect = option.rect.adjusted(3, 3, -3, -3);
                painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
            }
        }
    }
};

// QTabWidget::setTabBar is protected, so replacing the bar takes a subclass. It has to happen
// before the first tab is added, hence in the constructor.
class PageControl : public QTabWidget {
public:
    explicit PageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new FixedWidthTabBar(this)); }
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QPoint& place)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Set before the caption, so that characters that look like markup are shown as they stand.
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->move(place);
    // The labels are in no layout, so nothing else would size them to their captions.
    label->adjustSize();
    return label;
}

// A widget that fills its tab edge to edge.
void FillTab(QWidget* tab, QWidget* content)
{
    // Adding the content to this layout also makes it a child of the tab, which is how Memo1 and
    // Panel1, made without a parent, get their owner.
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

// Holds the logo at 218 x 58 and at 436 x 116, and lets QIcon choose by the pixel ratio: at a
// ratio of 2 the larger file is used, still taking up 218 x 58 in the window.
QPixmap LogoPicture(qreal devicePixelRatio)
{
    QIcon logo;
    logo.addFile(QStringLiteral(":/korvalo/logo.png"), LogoSize);
    logo.addFile(QStringLiteral(":/korvalo/logo@2x.png"), LogoSize * 2);
    return logo.pixmap(LogoSize, devicePixelRatio);
}

QString TechText()
{
    // Keeps the first two parts of the version, so "1.2.3" would give "1.2". The macro names the
    // Qt compiled against, not the one loaded at run time.
    const QString qtVersion = QString::fromLatin1(QT_VERSION_STR).section(QLatin1Char('.'), 0, 1);
    return QStringList{
        QStringLiteral("Korvalo Uses:"),
        QString(),
        QStringLiteral("*Qt %1, gumbo %2 and libjpeg.").arg(QLatin1String(QT_VERSION_STR), QLatin1String(BuildGumboVersion)),
        QStringLiteral("*Playback by mpv's libmpv and FFmpeg:"),
        QStringLiteral("*https://mpv.io  https://ffmpeg.org"),
        QStringLiteral("*Built with %1 and CMake %2.").arg(QLatin1String(BuildCompiler), QLatin1String(BuildCMakeVersion)),
        QString(),
        QStringLiteral("Requires:"),
        QString(),
        QStringLiteral("*Qt %1 or Higher.").arg(qtVersion),
        QStringLiteral("*800x600 Screen Resolution or Larger."),
        QStringLiteral("*libmpv %1 or Higher.").arg(QLatin1String(BuildMpvVersion)),
    }.join(QLatin1Char('\n'));
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : FixedDialog(parent, 274, 259, "Arial", 12)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("Korvalo"));

    PageControl1 = new PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 8, 257, 209);
    // Made without a parent: addTab below hands both pages to the tab widget, which then deletes
    // them.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("About"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Tech"));
    PageControl1->setCurrentWidget(TabSheet1);

    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(216, 224, 49, 25);
    // Neither Return nor Escape presses it: only a click or Space.
    OkButton->setAutoDefault(false);
    OkButton->setDefault(false);

    buildTechTab();
    buildAboutTab();

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(URLLabel, &LinkLabel::clicked, this, Guarded(this, &TAboutForm::URLLabelClick));
}

void TAboutForm::buildTechTab()
{
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Has to follow setReadOnly, which sets the interaction flags itself and would undo this
    // choice.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setPlainText(TechText());
    FillTab(TabSheet2, Memo1);
}

void TAboutForm::buildAboutTab()
{
    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(white);
    // A plain child QWidget does not paint its own background, so without this the white set above
    // would not show.
    Panel1->setAutoFillBackground(true);
    FillTab(TabSheet1, Panel1);

    Label2 = MakeLabel(Panel1, "Label2", QStringLiteral("Version %1").arg(QLatin1String(KorvaloVersion)), {16, 88});
    Label4 = MakeLabel(Panel1, "Label4", QStringLiteral("© 2026 The Korvalo developers"), {16, 112});
    Label3 = MakeLabel(Panel1, "Label3", QStringLiteral("Home:"), {16, 136});

    URLLabel = new LinkLabel(Panel1);
    URLLabel->setObjectName(QStringLiteral("URLLabel"));
    URLLabel->setCursor(Qt::PointingHandCursor);
    URLLabel->setToolTip(QStringLiteral("Korvalo Homepage"));
    QPalette text = URLLabel->palette();
    text.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    URLLabel->setPalette(text);
    // Shown without its scheme, while a click opens the whole address.
    URLLabel->setFullText(WithoutScheme(HomepageAddress()));
    URLLabel->move(56, 136);
    URLLabel->resize(URLLabel->sizeHint());
    // The address ends where the panel does, less the logo's margin.
    Panel1->installEventFilter(this);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(LogoPicture(qApp->devicePixelRatio()));
    Image1->setGeometry(QRect(QPoint(16, 16), LogoSize));
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    // Relies on URLLabel being there already: the filter is installed only after the label is
    // made.
    if (watched == Panel1 && event->type() == QEvent::Resize) {
        // From the link's left edge to 16 pixels before the panel's right edge: a panel 250 wide
        // leaves 250 - 56 - 16 = 178.
        const int room = Panel1->width() - URLLabel->x() - 16;
        const QString& address = URLLabel->fullText();
        // As wide as the full address plus one pixel, but no wider than the room: with 178 free,
        // an address of 150 gets 151 and one of 200 gets 178.
        URLLabel->resize(qMin(room, URLLabel->fontMetrics().horizontalAdvance(address) + 1), URLLabel->height());
    }
    // The resize is only watched; passing it on lets the panel handle it as usual.
    return FixedDialog::eventFilter(watched, event);
}

void TAboutForm::URLLabelClick()
{
    QDesktopServices::openUrl(QUrl(HomepageAddress()));
}
