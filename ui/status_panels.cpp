/*
 * Lays out the status bar by hand: Arrange sets every label's geometry and runs whenever a text,
 * the obstacle or the size changes. ElidedLabel reports the width its whole text needs and paints
 * only the part that fits the width it is given; Arrange shares out the width using those full
 * widths, the link's sizeHint and the two gaps.
 */
#include "status_panels.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

namespace ui {
namespace {

// Between the archive's name and its summary, and between the panels.
constexpr int kNameGap = 4;
constexpr int kPanelGap = 12;

}  // namespace

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextFormat(Qt::PlainText);
}

QString ElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), mode_, contentsRect().width());
}

int ElidedLabel::FullWidth() const {
  // Zero rather than the margins, so an empty panel claims no room in Arrange.
  if (text().isEmpty()) return 0;
  const QMargins margins = contentsMargins();
  // One pixel to spare beyond the text and margins, e.g. an advance of 80 with margins 2 and 2
  // gives 85.
  return fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 1;
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Draws ShownText instead of QLabel's own painting, so the cut text shows while text() stays
  // whole.
  style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(),
                        isEnabled(), ShownText(), foregroundRole());
}

StatusPanels::StatusPanels(QWidget* parent)
    : QWidget(parent),
      name_(new ElidedLabel(Qt::ElideMiddle, this)),
      summary_(new ElidedLabel(Qt::ElideRight, this)),
      message_(new ElidedLabel(Qt::ElideRight, this)),
      link_(new QLabel(this)) {
  name_->setObjectName(QStringLiteral("ArchiveName"));
  summary_->setObjectName(QStringLiteral("ArchiveSummary"));
  message_->setObjectName(QStringLiteral("Message"));
  link_->setObjectName(QStringLiteral("Link"));
  name_->setAccessibleDescription(tr("Открытый архив"));
  message_->setAccessibleDescription(tr("Состояние"));
  link_->setTextFormat(Qt::RichText);
  link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  link_->hide();
  connect(link_, &QLabel::linkActivated, this, &StatusPanels::LinkActivated);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusPanels::SetArchive(const QString& name, const QString& path, const QString& summary) {
  name_->setText(name);
  name_->setToolTip(path);
  name_->setAccessibleName(name);
  // An empty summary leaves no dash, and ArchiveText joins name and summary with a single space.
  summary_->setText(summary.isEmpty() ? QString() : QStringLiteral("— ") + summary);
  summary_->setAccessibleName(summary);
  Arrange();
}

void StatusPanels::SetMessage(const QString& text, const QString& tip) {
  message_->setText(text);
  message_->setAccessibleName(text);
  // A message cut short shows whole as its tooltip.
  message_->setToolTip(tip.isEmpty() ? text : tip);
  Arrange();
}

void StatusPanels::SetLink(const QString& text, const QString& tip) {
  if (text.isEmpty()) {
    link_->clear();
    link_->hide();
  } else {
    // Escaped because the label reads rich text; the target "#" is not passed on, since
    // LinkActivated carries nothing.
    link_->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    link_->setAccessibleName(text);
    link_->setToolTip(tip);
    link_->show();
  }
  Arrange();
}

void StatusPanels::KeepClearOf(QWidget* obstacle) {
  obstacle_ = obstacle;
  Arrange();
}

QString StatusPanels::ArchiveText() const {
  if (name_->text().isEmpty()) return {};
  return name_->text() + u' ' + summary_->text();
}

QSize StatusPanels::sizeHint() const {
  return {name_->FullWidth() + summary_->FullWidth() + message_->FullWidth(),
          message_->sizeHint().height()};
}

QSize StatusPanels::minimumSizeHint() const { return {0, message_->minimumSizeHint().height()}; }

void StatusPanels::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

void StatusPanels::Arrange() {
  const int height = this->height();
  int reserved = 0;
  if (obstacle_ != nullptr) {
    const int right = mapTo(window(), QPoint(this->width(), 0)).x();
    // How far this widget's right edge lies past the obstacle's left edge, plus a gap, in window
    // coordinates; e.g. right edge 800 and obstacle at 650 keep 162 pixels free.
    reserved = std::max(0, right - obstacle_->mapTo(window(), QPoint()).x() + kPanelGap);
  }
  const int width = std::max(0, this->width() - reserved);
  const int link_width = link_->isVisible() ? link_->sizeHint().width() : 0;
  const int summary_need = summary_->FullWidth();
  const int archive_need =
      name_->text().isEmpty() ? 0 : name_->FullWidth() + kNameGap + summary_need;
  const int message_need = message_->FullWidth() + (link_width > 0 ? kPanelGap + link_width : 0);

  // The archive keeps at least half the width when the message would take
  // more; a short message leaves it the rest.
  int archive = std::min(archive_need, width);
  if (message_need > 0 && archive > 0) {
    const int available = width - kPanelGap;
    // E.g. width 600, archive_need 400, message_need 100: available 588, max(488, 294) leaves the
    // archive its 400; with message_need 500, max(88, 294) gives it 294.
    archive = std::min(archive_need, std::max(available - message_need, available / 2));
  }
  const int summary = std::min(summary_need, archive);
  // The summary is kept whole first and the name takes the rest after the gap, e.g. archive 294
  // and summary 120 leave the name 170.
  const int name = std::max(0, archive - summary - kNameGap);
  name_->setGeometry(0, 0, name, height);
  summary_->setGeometry(archive - summary, 0, summary, height);

  // With no archive shown the message starts at the left edge, with no gap.
  const int message_left = archive > 0 ? archive + kPanelGap : 0;
  const int message_room = std::max(0, width - message_left);
  const int shown_link = std::min(link_width, message_room);
  const int message = std::max(0, message_room - shown_link - (shown_link > 0 ? kPanelGap : 0));
  // The message is narrowed to its own full width, so the link follows its text rather than the
  // end of its room.
  message_->setGeometry(message_left, 0, std::min(message, message_->FullWidth()), height);
  link_->setGeometry(message_left + message_->width() + (message_->width() > 0 ? kPanelGap : 0), 0,
                     shown_link, height);
  update();
}

}  // namespace ui
