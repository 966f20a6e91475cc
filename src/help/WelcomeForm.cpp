/*
 * Builds the modal start-up dialog: a row of two painted logos, a bold version note, the
 * introduction lines, two clickable text links, and a bottom row with the "don't show again" check
 * box and the default Start button. The links are plain labels that StyleLink styles. The dialog
 * filters the links' events itself: it restyles a link on hover and turns a left-button release
 * into LabelUserGuideClick or LabelContactClick. Start ends the dialog with Accepted, and the
 * caller reads DontShowAgain afterwards to keep the user's choice.
 */
#include "help/WelcomeForm.h"

#include "analysis/LogoArt.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tillwise {

namespace {

const QColor kNavy(0x00, 0x00, 0x80);

// Every link stays underlined; hovering makes it bold and blue, and leaving restores plain navy.
// font() and palette() return copies, so each one is changed and then set back on the label.
void StyleLink(QLabel* label, bool hover) {
    QFont font = label->font();
    font.setUnderline(true);
    font.setBold(hover);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, hover ? QColor(Qt::blue) : kNavy);
    label->setPalette(palette);
}

// One of the program's logos, drawn at whatever size and scale the screen has.
class TLogoPicture final : public QWidget {
public:
    // The fixed 120 by 96 size keeps both logos the same size side by side in the picture row.
    explicit TLogoPicture(TLogoKind kind) : kind_(kind) { setFixedSize(120, 96); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 2-pixel inset on each side keeps antialiased edges from being cut off at the widget
        // border.
        PaintLogo(painter, QRectF(rect()).adjusted(2, 2, -2, -2), kind_);
    }

private:
    TLogoKind kind_;
};

} // namespace

QString TWelcomeForm::VersionNote() {
    return QStringLiteral(
        "Tillwise$ version 5.20 2020 Plenvar Crop Insurance\r\nPremiums & Payouts");
}

QStringList TWelcomeForm::IntroductionLines() {
    return {
        QStringLiteral("Tillwise$ is designed to help the province's crop producers identify, "),
        QStringLiteral("measure and manage risk. For more information, "),
        QStringLiteral("follow the links below. To go directly to "),
        QStringLiteral("Tillwise$, click the Start button.")};
}

QString TWelcomeForm::ContactText() {
    return QStringLiteral("For information about the most recent version of Tillwise$, contact "
                          "Tillwise$ Farm Decision Tools, www.tillwise.example.org.");
}

TWelcomeForm::TWelcomeForm(IDialogs& dialogs, std::function<void()> openUserGuide, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), openUserGuide_(std::move(openUserGuide)) {
    setObjectName(QStringLiteral("WelcomeForm"));
    // No close box: the screen is left through "Start".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto* pictures = new QHBoxLayout;
    pictures->addStretch();
    pictures->addWidget(new TLogoPicture(TLogoKind::Field));
    pictures->addSpacing(24);
    pictures->addWidget(new TLogoPicture(TLogoKind::Margin));
    pictures->addStretch();

    // The note's CRLF becomes a plain line break, so the label shows the note on two lines.
    auto* version = new QLabel(QString(VersionNote()).replace(QStringLiteral("\r\n"), "\n"));
    version->setObjectName(QStringLiteral("LabelVersion"));
    version->setAlignment(Qt::AlignCenter);
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);

    // The strings are joined with line breaks, so each string from IntroductionLines becomes one
    // line of the label.
    auto* introduction = new QLabel(IntroductionLines().join(QLatin1Char('\n')));
    introduction->setObjectName(QStringLiteral("LabelIntroduction"));

    // eventFilter compares incoming objects against these two pointers to tell which link was
    // used.
    labelUserGuide_ = makeLink(QStringLiteral("The User Guide"));
    labelContact_ = makeLink(QStringLiteral("Contact Us"));
    auto* links = new QHBoxLayout;
    links->addStretch();
    links->addWidget(labelUserGuide_);
    links->addSpacing(40);
    links->addWidget(labelContact_);
    links->addStretch();

    bitBtnStart_ = new QPushButton(QStringLiteral("&Start"));
    bitBtnStart_->setObjectName(QStringLiteral("BitBtnStart"));
    bitBtnStart_->setAccessibleName(QStringLiteral("Start"));
    // As the default button, Start is pressed by Enter.
    bitBtnStart_->setDefault(true);
    // exec() then returns QDialog::Accepted to the caller.
    connect(bitBtnStart_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    checkBox_ = new QCheckBox(QStringLiteral("Don't show this screen again"));
    checkBox_->setObjectName(QStringLiteral("CheckBoxDontShow"));
    checkBox_->setAccessibleName(checkBox_->text());
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(checkBox_);
    bottom->addStretch();
    bottom->addWidget(bitBtnStart_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 12);
    layout->setSpacing(10);
    layout->addLayout(pictures);
    layout->addWidget(version);
    layout->addWidget(introduction);
    layout->addLayout(links);
    layout->addLayout(bottom);
}

QLabel* TWelcomeForm::makeLink(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(text);
    label->setAccessibleName(text);
    label->setCursor(Qt::PointingHandCursor);
    StyleLink(label, false);
    // The dialog, not the label, handles hover and clicks for this link; see eventFilter.
    label->installEventFilter(this);
    return label;
}

bool TWelcomeForm::DontShowAgain() const {
    return checkBox_->isChecked();
}

void TWelcomeForm::SetDontShowAgain(bool dontShow) {
    checkBox_->setChecked(dontShow);
}

void TWelcomeForm::LabelUserGuideClick() {
    // An empty function leaves the link doing nothing when clicked.
    if (openUserGuide_)
        openUserGuide_();
}

void TWelcomeForm::LabelContactClick() {
    // ContactText is shown in an information box through the injected dialogs interface.
    dialogs_.Message(MessageKind::Information, "Contact Information!", ContactText().toStdString());
}

bool TWelcomeForm::eventFilter(QObject* watched, QEvent* event) {
    // qobject_cast gives null for anything that is not a label, and null matches neither link, so
    // all other objects and events go to the base class.
    auto* label = qobject_cast<QLabel*>(watched);
    if (label != labelUserGuide_ && label != labelContact_)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        StyleLink(label, true);
        break;
    case QEvent::Leave:
        StyleLink(label, false);
        break;
    // Only a left-button release counts as a click. It returns true so the label does not see it;
    // releases of other buttons fall through to the base class.
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (label == labelUserGuide_)
                LabelUserGuideClick();
            else
                LabelContactClick();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tillwise
